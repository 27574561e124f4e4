// The invoice list keeps its kept record set's order (by customer, then by invoice id) after
// rows were changed: a server gives a changed row at the end of its table, so neither the
// customers nor the invoices come in id order then.
#include "MasterdataTestSupport.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/PickListData.h"
#include <QDate>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
using MasterdataTest::insert;

void run(const QString& sql, const QVariantList& params)
{
    CompanyDb->Execute(sql, params);
}
}

class TestPickListChanged : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        MasterdataTest::openCompany(*dir);
        run(QStringLiteral("DELETE FROM Invoices"), {});
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        dir.reset();
    }

    void invoicesKeepTheirOrderAfterChanges_data()
    {
        QTest::addColumn<bool>("customerGone");
        QTest::newRow("every customer there") << false;
        QTest::newRow("a customer gone") << true;
    }

    void invoicesKeepTheirOrderAfterChanges()
    {
        QFETCH(bool, customerGone);
        const QString customer = QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, ?)");
        const qlonglong a = insert(customer, {QStringLiteral("A1"), QStringLiteral("Alder")});
        const qlonglong b = insert(customer, {QStringLiteral("B1"), QStringLiteral("Birch")});
        const QString invoice = QStringLiteral(
            "INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, GrandTotal, TotalPayments) VALUES (?, ?, ?, ?, ?)");
        const QDate d(2026, 3, 1);
        const qlonglong b1 = insert(invoice, {1.0, b, d, 10.0, 0.0});
        const qlonglong a1 = insert(invoice, {2.0, a, d, 20.0, 0.0});
        const qlonglong a2 = insert(invoice, {3.0, a, d, 30.0, 0.0});
        const qlonglong b2 = insert(invoice, {4.0, b, d, 40.0, 0.0});
        // Changed after the rows that follow it, as a payment or an edit does.
        run(QStringLiteral("UPDATE Invoices SET TotalPayments = 5 WHERE InvoiceId = ?"), {a1});
        run(QStringLiteral("UPDATE Invoices SET TotalPayments = 5 WHERE InvoiceId = ?"), {b1});
        run(QStringLiteral("UPDATE Customers SET CustomerRef = ? WHERE CustomerId = ?"), {QStringLiteral("A2"), a});
        const QList<qint64> expected{a1, a2, b1, b2};
        if (customerGone) {
            run(QStringLiteral("DELETE FROM Customers WHERE CustomerId = ?"), {b});
            // Still after the customer of the lower id.
            run(QStringLiteral("UPDATE Customers SET CustomerRef = ? WHERE CustomerId = ?"), {QStringLiteral("A3"), a});
        }

        const PickListData::Table rows = PickListData::rows(1);
        QList<qint64> shown;
        for (int r : PickListData::Table(rows).takeShownOrder())
            shown << rows.id(r);
        QCOMPARE(shown, expected);
        // Each row still shows its own customer.
        for (int r = 0; r < rows.size(); ++r) {
            const bool ofA = rows.id(r) == a1 || rows.id(r) == a2;
            QCOMPARE(rows.cellText(r, 2), ofA ? (customerGone ? QStringLiteral("A3") : QStringLiteral("A2"))
                                              : customerGone ? QString() : QStringLiteral("B1"));
        }
    }
};

TAVREL_TEST(TestPickListChanged)
#include "tst_picklistchanged.moc"
