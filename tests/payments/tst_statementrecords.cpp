// A customer's invoices gathered for the payment window and the statement: order, cents,
// the open-items and age filters, the totals kept on the customer, the count of all the
// customer's invoices, and the one empty element when nothing is listed.
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/Customers.h"
#include "masterdata/MasterdataTestSupport.h"
#include "payments/StatementRecords.h"
#include "platform/AppInfo.h"
#include "platform/MessageService.h"
#include <QtTest>
#include <memory>

namespace {
// The customer every test lists; kCustomer + 1 is another customer whose invoices must stay out of
// the list, the count and the totals.
constexpr long kCustomer = 7;

// Inserts one invoice row with the figures exactly as given, parts of a cent included, and returns
// the new row's id; a null QVariant date leaves the invoice undated.
long addInvoice(long customer, double number, const QVariant& date, double sub, double tax, double grand,
                double payments)
{
    return long(CompanyDb->Insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, SubTotal, "
                                                 "TaxTotal, GrandTotal, TotalPayments) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                  {number, qlonglong(customer), date, sub, tax, grand, payments}, QStringLiteral("Invoices")));
}

// Gives the invoice numbers of the first count records in the order the call left them, so
// comparing with an expected list checks the order as well as which invoices are there.
QList<double> listedNumbers(int count)
{
    QList<double> out;
    for (int i = 0; i < count; ++i)
        out << StatementRecords.at(size_t(i)).InvoiceNumber;
    return out;
}

// Totals are sums of cent-rounded doubles, so they are compared within a tiny margin rather than
// exactly.
bool near(double a, double b) { return std::abs(a - b) < 1e-9; }
}

class TestStatementRecords : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    // Each test starts on a fresh company in its own temporary directory, and msgs records the
    // messages the code shows.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        // Left over from an earlier customer: must never show through.
        StatementRecords.assign(3, StatementRecord{99, 99, QDate(2000, 1, 1), 1, 1, 1, 1, 1});
        // The customer's totals are set to stale values too; each test expects the call to
        // overwrite them, with 0 when nothing is listed or the read fails.
        CurrentCustomer.TotalInvoiced = 123;
        CurrentCustomer.TotalPaid = 45;
    }

    // Closes the company before the temporary directory holding its file is removed.
    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void listing_data()
    {
        QTest::addColumn<bool>("openOnly");
        QTest::addColumn<QList<double>>("numbers");
        QTest::addColumn<double>("invoiced");
        QTest::addColumn<double>("paid");
        // Only customer 7's invoices are listed, highest number first. Totals use cent-rounded
        // figures: 110.01 + 50 + 100.00 + 20 - 16.50 = 263.51 invoiced, and 50 + 100.00 + 20.00 =
        // 170 paid. For open items only: 110.01 - 16.50 = 93.51.
        QTest::newRow("all invoices") << false << QList<double>{1004, 1003, 1002, 1001, 999} << 263.51 << 170.0;
        // 1002 and 999 differ from their payments only below a cent: they are paid.
        QTest::newRow("open items only") << true << QList<double>{1004, 1001} << 93.51 << 0.0;
    }

    void listing()
    {
        QFETCH(bool, openOnly);
        QFETCH(QList<double>, numbers);
        QFETCH(double, invoiced);
        QFETCH(double, paid);
        // Inserted out of number order, with another customer's open invoice among them.
        const long unpaid = addInvoice(kCustomer, 1001, QDate(2026, 1, 10), 100.004, 10.001, 110.005, 0);
        addInvoice(kCustomer, 1003, QDate(2026, 1, 12), 50, 0, 50, 50);
        addInvoice(kCustomer + 1, 1005, QDate(2026, 1, 14), 75, 0, 75, 0);
        addInvoice(kCustomer, 999, QDate(2026, 1, 8), 99.999, 0, 99.999, 100);
        addInvoice(kCustomer, 1002, QDate(2026, 1, 11), 20, 0, 20, 20.004);
        addInvoice(kCustomer, 1004, QDate(2026, 1, 13), -15, -1.5, -16.5, 0);

        // Both start at -1 so a call that never sets them cannot pass.
        int counter = -1;
        long all = -1;
        QVERIFY(StatementRecordsGet(kCustomer, openOnly, counter, std::nullopt, &all));
        QCOMPARE(counter, int(numbers.size()));
        QCOMPARE(StatementRecords.size(), size_t(counter));
        QCOMPARE(listedNumbers(counter), numbers);
        // The count takes in all five of customer 7's invoices whatever the open-items filter, and
        // leaves out the other customer's 1005.
        QCOMPARE(all, 5L);
        QVERIFY2(near(CurrentCustomer.TotalInvoiced, invoiced), qPrintable(QString::number(CurrentCustomer.TotalInvoiced)));
        QVERIFY2(near(CurrentCustomer.TotalPaid, paid), qPrintable(QString::number(CurrentCustomer.TotalPaid)));

        auto it = std::find_if(StatementRecords.begin(), StatementRecords.end(),
                               [](const StatementRecord& r) { return r.InvoiceNumber == 1001; });
        QVERIFY(it != StatementRecords.end());
        QCOMPARE(it->InvoiceId, unpaid);
        QCOMPARE(it->InvoiceDate, QDate(2026, 1, 10));
        // Each figure comes back rounded to the cent: 100.004 to 100.00, 10.001 to 10.00, 110.005
        // to 110.01.
        QCOMPARE(it->SubTotal, 100.0);
        QCOMPARE(it->TaxTotal, 10.0);
        QCOMPARE(it->GrandTotal, 110.01);
        QCOMPARE(it->TotalPayments, 0.0);
        QCOMPARE(it->AmountPaid, 0.0);
        QVERIFY(msgs->shown.isEmpty());
    }

    void ageing_data()
    {
        // Invoice numbers are 100 + days old, so the oldest comes first; number 1 has no date.
        QTest::addColumn<int>("ageing");  // -1: none given
        QTest::addColumn<QList<double>>("numbers");
        // With no ageing every invoice is listed, the undated one last.
        QTest::newRow("none") << -1 << QList<double>{160, 159, 130, 129, 107, 106, 100, 1};
        // An ageing keeps invoices at least that many days old: at 7 the six-day invoice goes and
        // the seven-day one stays. The undated one goes under every ageing that filters.
        QTest::newRow("7 days") << 7 << QList<double>{160, 159, 130, 129, 107};
        QTest::newRow("30 days") << 30 << QList<double>{160, 159, 130};
        QTest::newRow("60 days") << 60 << QList<double>{160};
        // Only 7, 30 and 60 filter; 14 and 0 list everything, as no ageing does.
        QTest::newRow("other value keeps all") << 14 << QList<double>{160, 159, 130, 129, 107, 106, 100, 1};
        QTest::newRow("0 keeps all") << 0 << QList<double>{160, 159, 130, 129, 107, 106, 100, 1};
    }

    void ageing()
    {
        QFETCH(int, ageing);
        QFETCH(QList<double>, numbers);
        const QDate today = QDate::currentDate();
        // One unpaid invoice of 10, dated exactly that many days ago, for each age.
        for (int days : {0, 6, 7, 29, 30, 59, 60})
            addInvoice(kCustomer, 100 + days, today.addDays(-days), 10, 0, 10, 0);
        addInvoice(kCustomer, 1, QVariant(), 10, 0, 10, 0);

        int counter = -1;
        long all = -1;
        const std::optional<int> age = ageing < 0 ? std::nullopt : std::optional<int>(ageing);
        QVERIFY(StatementRecordsGet(kCustomer, false, counter, age, &all));
        QCOMPARE(listedNumbers(counter), numbers);
        // The count takes in all eight invoices whatever the ageing, while TotalInvoiced adds only
        // the listed ones, 10 each.
        QCOMPARE(all, 8L);
        QCOMPARE(CurrentCustomer.TotalInvoiced, 10.0 * numbers.size());
    }

    void nothingListed_data()
    {
        QTest::addColumn<bool>("withPaidInvoices");
        QTest::newRow("no invoices") << false;
        QTest::newRow("all paid, open items only") << true;
    }

    void nothingListed()
    {
        QFETCH(bool, withPaidInvoices);
        // Another customer's open invoice, which must not make the list or the count.
        addInvoice(kCustomer + 1, 1, QDate(2026, 1, 1), 10, 0, 10, 0);
        if (withPaidInvoices) {
            addInvoice(kCustomer, 2, QDate(2026, 1, 1), 10, 0, 10, 10);
            // A credit note paid to its full negative amount counts as paid too, so open items
            // only lists nothing, yet the count is still 2.
            addInvoice(kCustomer, 3, QDate(2026, 1, 1), -5, 0, -5, -5);
        }
        int counter = -1;
        long all = -1;
        QVERIFY(StatementRecordsGet(kCustomer, true, counter, std::nullopt, &all));
        QCOMPARE(counter, 0);
        QCOMPARE(all, withPaidInvoices ? 2L : 0L);
        // Nothing listed still leaves exactly one element, all zeros with an invalid date, while
        // counter says 0.
        QCOMPARE(StatementRecords.size(), size_t(1));
        QCOMPARE(StatementRecords.front().InvoiceId, 0L);
        QCOMPARE(StatementRecords.front().InvoiceNumber, 0.0);
        QVERIFY(!StatementRecords.front().InvoiceDate.isValid());
        QCOMPARE(StatementRecords.front().GrandTotal, 0.0);
        QCOMPARE(CurrentCustomer.TotalInvoiced, 0.0);
        QCOMPARE(CurrentCustomer.TotalPaid, 0.0);
    }

    void failureIsReported()
    {
        addInvoice(kCustomer, 1, QDate(2026, 1, 1), 10, 0, 10, 0);
        // With the company closed the read cannot succeed.
        CompanyDatabase::closeAll();
        int counter = -1;
        long all = -1;
        // On failure the call returns false and leaves the same state as an empty listing: counter
        // and count 0, one empty element and zero totals.
        QVERIFY(!StatementRecordsGet(kCustomer, false, counter, std::nullopt, &all));
        QCOMPARE(counter, 0);
        QCOMPARE(all, 0L);
        QCOMPARE(StatementRecords.size(), size_t(1));
        QCOMPARE(StatementRecords.front().InvoiceId, 0L);
        QCOMPARE(CurrentCustomer.TotalInvoiced, 0.0);
        // Exactly one message is shown. It starts with the program's description, the fixed reason
        // text, a carriage return and the error number.
        QCOMPARE(msgs->shown.size(), 1);
        const QString prompt = msgs->last().prompt;
        QVERIFY2(prompt.startsWith(AppInfo::description()
                                   + QStringLiteral(" could not retrieve statement records for the following "
                                                    "reason : \r3420 ")),
                 qPrintable(prompt));
    }
};

TAVREL_TEST(TestStatementRecords)
#include "tst_statementrecords.moc"
