// The report queries: which rows each filter keeps, the six sort orders, and that nothing
// from a settings file or a text box becomes SQL text.
#include "ReportsTestSupport.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "platform/TextOrder.h"
#include "platform/AppError.h"
#include "reports/ReportQuery.h"
#include <QtTest>
#include <memory>

// Each test row starts from the same fixture: init opens a new company database in a new temporary
// directory, fills it through the support code and adds one payment, and cleanup closes the
// database before the directory goes.
class TestReportQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Ids of the customers and invoices created by ReportsTest::fill; the tests filter by
    // company.acme and attach a payment to company.inv1002.
    ReportsTest::Company company;

    // The invoice numbers (payment report: invoice number / payment amount) of the rows.
    QStringList rows(int type, long customer, const QDate& from, const QDate& to, const QString& sort)
    {
        // The query comes back as SQL text with a separate parameter list, and that list is handed
        // as is to OpenRecordset.
        const ReportQuery::Query q = ReportQuery::ReportSql(type, customer, from, to, sort);
        auto rs = CompanyDb->OpenRecordset(q.sql, dbOpenSnapshot, dbReadOnly, q.params);
        QStringList out;
        // Walks from the first row until Eof, so a query with no rows gives an empty list, as the
        // "invoices, nothing" row expects.
        for (; !rs->Eof(); rs->MoveNext()) {
            QString r = QString::number(rs->Field(QStringLiteral("InvoiceNumber")).toInt());
            // In the payment report (type 1) each row is a payment, so its amount is appended: the
            // 5 paid on invoice 1002 in init reads "1002/5".
            if (type == 1)
                r += QLatin1Char('/') + rs->Field(QStringLiteral("PaymentAmount")).toString();
            out << r;
        }
        return out;
    }

private slots:
    // Runs before every row of every test, so no row sees changes made by another.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        MasterdataTest::openCompany(*dir);
        company = ReportsTest::fill();
        // A payment late on the last day of March, stored with its time.
        ReportsTest::addPayment(company.inv1002, QStringLiteral("2026-03-31 17:30:00"), 5, QStringLiteral("late"));
    }
    void cleanup()
    {
        // Closes the database before the next line deletes the directory the company was opened
        // in.
        CompanyDatabase::closeAll();
        dir.reset();
    }

    void sortOrders_data()
    {
        QTest::addColumn<int>("type");
        // An index into the six entries sortOptions returns for the type, not SQL text; the test
        // turns it into that entry's OrderBy.
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("invoice date asc") << 0 << 0 << QStringList{"1001", "1002", "1003"};
        QTest::newRow("invoice date desc") << 0 << 1 << QStringList{"1003", "1002", "1001"};
        // 1002's customer has the reference "=BETA", which sorts before "ACME", the owner of 1001
        // and 1003 (see the one-customer filter rows).
        QTest::newRow("customer ref asc") << 0 << 2 << QStringList{"1002", "1001", "1003"};
        // Index 4 is invoice number descending and 5 ascending, for both report types.
        QTest::newRow("invoice number desc") << 0 << 4 << QStringList{"1003", "1002", "1001"};
        QTest::newRow("invoice number asc") << 0 << 5 << QStringList{"1001", "1002", "1003"};
        // 1001's 110 and 1002's 5, paid late on 31 March, are both in March; 1003's 60 comes
        // later, since it falls outside the March filter yet sorts after 31 March.
        QTest::newRow("payment date asc") << 1 << 0 << QStringList{"1001/110", "1002/5", "1003/60"};
        QTest::newRow("payment date desc") << 1 << 1 << QStringList{"1003/60", "1002/5", "1001/110"};
        // 1001 and 1003 share "ACME" and tie, and "=BETA" comes last; the test orders the tied
        // pair itself.
        QTest::newRow("customer ref desc") << 1 << 3 << QStringList{"1001/110", "1003/60", "1002/5"};
    }
    void sortOrders()
    {
        QFETCH(int, type);
        QFETCH(int, option);
        QFETCH(QStringList, expected);
        const QList<ReportQuery::SortOption> options = ReportQuery::sortOptions(type);
        QCOMPARE(options.size(), 6);
        // Customer 0 and null dates apply no filter, so every invoice or payment row comes back.
        QStringList got = rows(type, 0, QDate(), QDate(), options.at(option).OrderBy);
        // Rows that tie on the sort key come in either order.
        if (QByteArray(QTest::currentDataTag()) == "customer ref desc")
            std::sort(got.begin(), got.begin() + 2);
        QCOMPARE(got, expected);
    }

    // References sort as the lists sort them: case folded, "Ü" with "ü", not by their bytes
    // (which put "aardvark" and "ÜNÏ" after "Zulu", and "ÜNÏ" before "über").
    void customerRefsSortAsTheListsDo_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("descending");
        QTest::newRow("invoices, ascending") << 0 << false;
        QTest::newRow("invoices, descending") << 0 << true;
        QTest::newRow("payments, ascending") << 1 << false;
        QTest::newRow("payments, descending") << 1 << true;
    }
    void customerRefsSortAsTheListsDo()
    {
        QFETCH(int, type);
        QFETCH(bool, descending);
        // Numbers from 2001 on keep the new invoices apart from the fixture's 1001 to 1003.
        int number = 2001;
        for (const char* ref : {"Zulu", "aardvark", "ÜNÏ", "über"}) {
            const qlonglong id = MasterdataTest::insert(
                QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, 'x')"), {QString::fromUtf8(ref)});
            ReportsTest::addInvoice(id, number++, QStringLiteral("2026-03-01"), 1, 0, 1, 0);
        }
        const QString order = descending ? QStringLiteral("CustomerRef DESC") : QStringLiteral("CustomerRef ASC");
        const ReportQuery::Query q = ReportQuery::ReportSql(type, 0, QDate(), QDate(), order);
        auto rs = CompanyDb->OpenRecordset(q.sql, dbOpenSnapshot, dbReadOnly, q.params);
        QStringList refs;
        for (; !rs->Eof(); rs->MoveNext())
            refs << rs->Field(QStringLiteral("CustomerRef")).toString();

        // The fixture's three rows plus one per new customer, for both report types; case is
        // ignored, so "aardvark" comes before "ACME", "über" before "ÜNÏ", and both after "Zulu".
        QStringList expected = {"=BETA", "aardvark", "ACME", "ACME", "Zulu", "über", "ÜNÏ"};
        // Descending is the exact reverse; the two "ACME" rows are equal, so reversing them
        // changes nothing.
        if (descending)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(refs, expected);
        // The same order as a list's column of these references.
        std::vector<QStringView> views(expected.cbegin(), expected.cend());
        // TextOrder returns the indices of the input in ascending order; the query's order must
        // match it entry for entry.
        const std::vector<int> listed = TextOrder::ascending(views, TextOrder::Units::Folded);
        QStringList listOrder;
        for (int i : listed)
            listOrder << expected.at(i);
        if (descending)
            std::reverse(listOrder.begin(), listOrder.end());
        QCOMPARE(refs, listOrder);
    }

    void filters_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("oneCustomer");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected");
        // company.acme owns 1001 and 1003.
        QTest::newRow("invoices, one customer") << 0 << true << QDate() << QDate() << QStringList{"1001", "1003"};
        // Both ends of the range count.
        QTest::newRow("invoices, both ends") << 0 << false << QDate(2026, 3, 1) << QDate(2026, 3, 15)
                                             << QStringList{"1001", "1002"};
        // No invoice falls in 2025, which gives an empty list rather than an error.
        QTest::newRow("invoices, nothing") << 0 << false << QDate(2025, 1, 1) << QDate(2025, 12, 31) << QStringList{};
        // A range drops invoices without payments; a time of day on the last date still counts.
        QTest::newRow("payments, March") << 1 << false << QDate(2026, 3, 1) << QDate(2026, 3, 31)
                                         << QStringList{"1001/110", "1002/5"};
        QTest::newRow("payments, one customer") << 1 << true << QDate() << QDate() << QStringList{"1001/110", "1003/60"};
    }
    void filters()
    {
        QFETCH(int, type);
        QFETCH(bool, oneCustomer);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        // A fixed sort by invoice number leaves only the filter to decide the expected list.
        QCOMPARE(rows(type, oneCustomer ? company.acme : 0, from, to, QStringLiteral("InvoiceNumber ASC")), expected);
    }

    void storedSortOrders_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used");
        QTest::newRow("known") << "CustomerRef DESC" << "CustomerRef DESC";
        // "1" is kept as stored; it orders by the first column.
        QTest::newRow("placeholder used once") << "1" << "1";
        // "XXX" is both kept when stored and what every refused value in this table becomes.
        QTest::newRow("none") << "XXX" << "XXX";
        // Matching is case-sensitive: the lower-case form of a known order is refused.
        QTest::newRow("lower case") << "customerref desc" << "XXX";
        QTest::newRow("injection") << "1; DROP TABLE Invoices" << "XXX";
        QTest::newRow("subquery") << "(SELECT 1)" << "XXX";
        QTest::newRow("empty") << "" << "XXX";
    }
    void storedSortOrders()
    {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        // Each refused value in the table comes back as "XXX".
        const QString order = ReportQuery::sortOrderFromSetting(stored);
        QCOMPARE(order, used);
        // Whatever was stored, the query runs and lists every invoice.
        QCOMPARE(rows(0, 0, QDate(), QDate(), order).size(), 3);
    }

    void otherTypesAreRefused()
    {
        // Only types 0 and 1 have queries: type 2 throws AppError and has no sort options.
        QVERIFY_THROWS_EXCEPTION(AppError, ReportQuery::ReportSql(2, 0, QDate(), QDate(), QStringLiteral("1")));
        QVERIFY(ReportQuery::sortOptions(2).isEmpty());
    }
};

TAVREL_TEST(TestReportQuery)
#include "tst_reportquery.moc"
