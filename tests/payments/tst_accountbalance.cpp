// A customer's account balance from their invoices: totals less payments, each rounded
// to cents, missing figures as 0, other customers' invoices left out.
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/MasterdataTestSupport.h"
#include "payments/AccountBalance.h"
#include "platform/MessageService.h"
#include <QtTest>
#include <memory>

namespace {
// The customer whose balance every row asks for; init gives kCustomer + 1 its own invoices so that
// any leak of another customer's figures would change the result.
constexpr long kCustomer = 7;

// Each invoice holds only a customer, a grand total and a total of payments, and either figure is
// passed through unchanged, so the null QVariant rows in balance_data store a missing figure.
void addInvoice(long customer, const QVariant& grandTotal, const QVariant& payments)
{
    CompanyDb->Execute(QStringLiteral("INSERT INTO Invoices (CustomerId, GrandTotal, TotalPayments) VALUES (?, ?, ?)"),
                       {qlonglong(customer), grandTotal, payments});
}
}

class TestAccountBalance : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    // Each test function gets a new temporary directory and a new company in it, so every data row
    // starts with only the two invoices added here.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        // Someone else's invoices, which must never count.
        addInvoice(kCustomer + 1, 1000.0, 0.0);
        addInvoice(kCustomer + 1, 55.55, QVariant());
    }

    // The databases are closed before the temporary directory that holds their files is removed.
    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void balance_data()
    {
        // Each invoice: {GrandTotal, TotalPayments}, a null QVariant for a missing figure.
        QTest::addColumn<QVariantList>("invoices");
        QTest::addColumn<double>("balance");
        const QVariant none;
        QTest::newRow("no invoices") << QVariantList{} << 0.0;
        QTest::newRow("part paid and unpaid") << QVariantList{QVariantList{160.0, 60.0}, QVariantList{100.0, 0.0}}
                                              << 200.0;
        QTest::newRow("fully paid") << QVariantList{QVariantList{49.99, 49.99}} << 0.0;
        QTest::newRow("overpaid") << QVariantList{QVariantList{10.0, 12.5}} << -2.5;
        QTest::newRow("missing total") << QVariantList{QVariantList{none, 50.0}} << -50.0;
        QTest::newRow("missing payments") << QVariantList{QVariantList{10.0, none}} << 10.0;
        QTest::newRow("both missing") << QVariantList{QVariantList{none, none}} << 0.0;
        // Rounding happens per invoice: three invoices of 0.333 each give 0.33, which sums to
        // 0.99, whereas summing first would give 0.999 and round to 1.00.
        QTest::newRow("each invoice rounded")
            << QVariantList{QVariantList{0.333, 0.0}, QVariantList{0.333, 0.0}, QVariantList{0.333, 0.0}} << 0.99;
        // The total and the payments are rounded on their own, 10.005 to 10.01 and 0.004 to 0.00,
        // giving 10.01; rounding their difference of 10.001 would give 10.00.
        QTest::newRow("total and payments rounded apart") << QVariantList{QVariantList{10.005, 0.004}} << 10.01;
        QTest::newRow("credit note") << QVariantList{QVariantList{-16.5, 0.0}, QVariantList{160.0, 0.0}} << 143.5;
    }

    void balance()
    {
        QFETCH(QVariantList, invoices);
        QFETCH(double, balance);
        for (const QVariant& inv : invoices) {
            const QVariantList figures = inv.toList();
            addInvoice(kCustomer, figures.at(0), figures.at(1));
        }
        const double got = AccountBalanceGet(kCustomer);
        QVERIFY2(std::abs(got - balance) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
        QVERIFY(msgs->shown.isEmpty());
    }

    // Closing every database makes the read fail; the balance comes back as 0 instead of an
    // exception, and exactly one message is shown, its prompt starting with PAY011-.
    void failureIsReportedAsZero()
    {
        addInvoice(kCustomer, 10.0, 0.0);
        CompanyDatabase::closeAll();
        QCOMPARE(AccountBalanceGet(kCustomer), 0.0);
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY2(msgs->last().prompt.startsWith(QStringLiteral("PAY011-")), qPrintable(msgs->last().prompt));
    }
};

TAVREL_TEST(TestAccountBalance)
#include "tst_accountbalance.moc"
