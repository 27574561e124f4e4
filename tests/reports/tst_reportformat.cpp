// The two text reports byte for byte: heading block, columns, totals that add the row
// values in cents, open items, rows without payment, amounts too wide for their column.
#include "ReportsTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "database/RowScan.h"
#include "reports/ReportFormat.h"
#include "reports/ReportPrint.h"
#include "reports/ReportQuery.h"
#include <QBuffer>
#include <QtTest>
#include <memory>

using ReportsTest::spaces;

namespace {
// Expected texts are compared whole, so every space in these fixed rows counts.
const QString kInvoiceHeadings = QStringLiteral("   INVOICE NO  INV DATE    CUST REF         INV NET     INV GST   INV TOTAL  AMOUNT DUE");
const QString kPaymentHeadings = QStringLiteral("   INVOICE NO  CUST REF    PAY DATE      PAY AMOUNT TEXT                     ");
const QString kRow1001 = QStringLiteral("   1001        01-Mar-26   ACME             $100.00      $10.00     $110.00       $0.00");
// 1002 is unpaid, so its amount due equals its total.
const QString kRow1002 = QStringLiteral("   1002        15-Mar-26   =BETA       $1,000,000.00 $100,000.00 $1,100,000.00 $1,100,000.00");
// 1003 is overpaid by 5, so its amount due is negative.
const QString kRow1003 = QStringLiteral("   1003        02-Apr-26   ACME              $50.00       $5.00      $55.00      -$5.00");

// The block is two blank lines, the company, the title, a customer line only when one is given,
// the as-at date for 1 May 2026, two more blank lines, and then the column headings.
QStringList heading(const QString& title, const QString& headings, const QString& customer = QString())
{
    QStringList l = {QString(), QString(), QStringLiteral("   Test Company"), QStringLiteral("   ") + title};
    if (!customer.isEmpty())
        l << QStringLiteral("   Customer: ") + customer;
    l << QStringLiteral("   As at : Friday, May 1, 2026") << QString() << QString() << headings;
    return l;
}

// The block is a blank line, the totals, another blank line and the end marker.
QStringList end(const QString& totals)
{
    return {QString(), totals, QString(), QStringLiteral("   *** END OF REPORT ***")};
}
}

// Each test opens a fresh company filled by ReportsTest::fill and writes the invoice or payment
// report into memory. It then compares the bytes, including CRLF line ends.
class TestReportFormat : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Holds the ids that fill returned, such as customers and invoice 1002, for the tests to use.
    ReportsTest::Company company;

    QByteArray spool(int type, long customer, const QDate& from, const QDate& to, bool openItems,
                     const QString& customerCaption = QString(), const QString& companyName = QStringLiteral("Test Company"))
    {
        // Type 0 selects the invoice report, and any other type selects the payment report. With
        // customer 0 the tests get every customer's rows.
        const ReportQuery::Query q = ReportQuery::ReportSql(type, customer, from, to, QStringLiteral("InvoiceNumber ASC"));
        RowScan rows(*CompanyDb, q.sql, q.params);
        // The heading's as-at date is fixed at 1 May 2026, matching the line that heading()
        // builds.
        ReportFormat::Heading h{companyName, QStringLiteral("gst"), ReportFormat::dateCaption(from, to), customerCaption,
                                QDate(2026, 5, 1)};
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString shown;
        if (type == 0)
            ReportFormat::InvoicesSpool(rows, h, openItems, out, &shown);
        else
            ReportFormat::PaymentsSpool(rows, h, out, &shown);
        // The window shows what the file holds, without reading it back.
        [&] { QCOMPARE(shown.toUtf8(), QByteArray(out.data()).replace("\r\n", "\n")); }();
        return out.data();
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        MasterdataTest::openCompany(*dir);
        company = ReportsTest::fill();
    }
    void cleanup()
    {
        // The locale is restored because wideAmountsStayApart changes it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        CompanyDatabase::closeAll();
        dir.reset();
    }

    void invoiceReport_data()
    {
        QTest::addColumn<bool>("openItems");
        QTest::addColumn<QByteArray>("expected");
        const QString title = QStringLiteral("Invoices: ");
        QTest::newRow("all invoices") << false
            << ReportsTest::crlf(heading(title, kInvoiceHeadings) + QStringList{kRow1001, kRow1002, kRow1003}
                                 + end(spaces(39) + QStringLiteral("   Totals:   $100,015.00 $1,100,165.00 $1,099,995.00")));
        // The paid invoice goes; the overpaid one stays, and so do its figures in the totals.
        QTest::newRow("open items only") << true
            << ReportsTest::crlf(heading(title, kInvoiceHeadings) + QStringList{kRow1002, kRow1003}
                                 + end(spaces(39) + QStringLiteral("   Totals:   $100,005.00 $1,100,055.00 $1,099,995.00")));
    }
    void invoiceReport()
    {
        QFETCH(bool, openItems);
        QFETCH(QByteArray, expected);
        QCOMPARE(spool(0, 0, QDate(), QDate(), openItems), expected);
    }

    void paymentReport()
    {
        const QStringList rows = {
            QStringLiteral("   1001        ACME        05-Mar-26        $110.00 Cheque 12, \"Smith\"; ok   "),
            QStringLiteral("   1002        =BETA       ") + spaces(50),
            QStringLiteral("   1003        ACME        03-Apr-26         $60.00 =SUM(A1)                 ")};
        QCOMPARE(spool(1, 0, QDate(), QDate(), false),
                 ReportsTest::crlf(heading(QStringLiteral("Payments: "), kPaymentHeadings) + rows
                                   + end(spaces(27) + QStringLiteral("   Totals:       $170.00"))));
    }

    // One customer over a period: the caption lines, and the invoice without payments drops
    // out once there is a date filter.
    void paymentReportForOneCustomerAndPeriod()
    {
        const QStringList rows = {
            QStringLiteral("   1001        ACME        05-Mar-26        $110.00 Cheque 12, \"Smith\"; ok   ")};
        // 1003's payment is in April, outside the period, so only 1001 is left.
        QCOMPARE(spool(1, company.acme, QDate(2026, 3, 1), QDate(2026, 3, 31), false, QStringLiteral("Acme Ltd")),
                 ReportsTest::crlf(heading(QStringLiteral("Payments:  From: 3/1/26 To: 3/31/26"), kPaymentHeadings,
                                           QStringLiteral("Acme Ltd"))
                                   + rows + end(spaces(27) + QStringLiteral("   Totals:       $110.00"))));
    }

    void emptyResult()
    {
        // A 2020 range has no rows, so only the heading and zero totals are written.
        QCOMPARE(spool(0, 0, QDate(2020, 1, 1), QDate(2020, 1, 31), false),
                 ReportsTest::crlf(heading(QStringLiteral("Invoices:  From: 1/1/20 To: 1/31/20"), kInvoiceHeadings)
                                   + end(spaces(39) + QStringLiteral("   Totals:         $0.00       $0.00       $0.00"))));
    }

    // Text fields keep their widths; a long payment text is cut to 25.
    void longTextsAreCut()
    {
        if (Fixtures::onServer())
            QSKIP("A server keeps no text longer than its column, so no company there holds one.");
        // This adds a 0.10 payment to 1002 whose text is longer than 25 characters.
        ReportsTest::addPayment(company.inv1002, QStringLiteral("2026-03-20"), 0.1,
                                QStringLiteral("A payment text longer than twenty-five"));
        const QByteArray text = spool(1, company.beta, QDate(), QDate(), false);
        // The text is cut after 25 characters.
        QVERIFY(text.contains("   1002        =BETA       20-Mar-26          $0.10 A payment text longer tha\r\n"));
    }

    // Amounts wider than their column, on the rows and on the totals lines, are written
    // whole with a blank before the next field; the later columns move right by what the
    // wide one took. Read back from the file as the printer reads it.
    void wideAmountsStayApart_data()
    {
        QTest::addColumn<QLocale>("region");
        QTest::addColumn<QStringList>("invoiceLines");
        QTest::addColumn<QStringList>("paymentLines");
        // The 4-letter payment texts are padded to the column width of 25.
        const QString pad = spaces(21);
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
            << QStringList{
                   QStringLiteral("   2001        15-Mar-26   WIDE        $11,223,344.46 $1,122,334.45 $12,345,678.91 $12,345,678.91"),
                   QStringLiteral("   2002        16-Mar-26   WIDE         $100,000.00  $10,000.00 $110,000.00 -$999,999.99"),
                   spaces(39) + QStringLiteral("   Totals:  $1,132,334.45 $12,455,678.91 $11,345,678.92")}
            << QStringList{
                   QStringLiteral("   2001        WIDE        20-Mar-26   $1,122,334.45 Part") + pad,
                   QStringLiteral("   2002        WIDE        21-Mar-26    $100,000.00 Over") + pad,
                   spaces(27) + QStringLiteral("   Totals:  $1,222,334.45")};
        // From "100.000,00 €" on an amount fills its column; it still stands apart.
        const QString e = QStringLiteral("\u00a0\u20ac");
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
            << QStringList{
                   QStringLiteral("   2001        15-Mar-26   WIDE        11.223.344,46%1 1.122.334,45%1 12.345.678,91%1 12.345.678,91%1").arg(e),
                   QStringLiteral("   2002        16-Mar-26   WIDE        100.000,00%1 10.000,00%1 110.000,00%1 -999.999,99%1").arg(e),
                   spaces(39) + QStringLiteral("   Totals:  1.132.334,45%1 12.455.678,91%1 11.345.678,92%1").arg(e)}
            << QStringList{
                   QStringLiteral("   2001        WIDE        20-Mar-26   1.122.334,45%1 Part").arg(e) + pad,
                   QStringLiteral("   2002        WIDE        21-Mar-26   100.000,00%1 Over").arg(e) + pad,
                   spaces(27) + QStringLiteral("   Totals:  1.222.334,45%1").arg(e)};
    }
    void wideAmountsStayApart()
    {
        QFETCH(QLocale, region);
        QFETCH(QStringList, invoiceLines);
        QFETCH(QStringList, paymentLines);
        // The row's locale stays in force until cleanup.
        QLocale::setDefault(region);
        const qlonglong wide = MasterdataTest::insert(
            QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('WIDE', 'Wide Ltd')"));
        // Nothing is paid, so the amount due is 12,345,678.91.
        const qlonglong first = ReportsTest::addInvoice(wide, 2001, QStringLiteral("2026-03-15"), 11223344.46,
                                                        1122334.45, 12345678.91, 0);
        // 1,109,999.99 paid on 110,000 leaves −999,999.99 due.
        const qlonglong second = ReportsTest::addInvoice(wide, 2002, QStringLiteral("2026-03-16"), 100000, 10000,
                                                         110000, 1109999.99);
        ReportsTest::addPayment(first, QStringLiteral("2026-03-20"), 1122334.45, QStringLiteral("Part"));
        ReportsTest::addPayment(second, QStringLiteral("2026-03-21"), 100000, QStringLiteral("Over"));

        for (int type : {0, 1}) {
            const QString path = dir->filePath(type == 0 ? QStringLiteral("invoicess.txt") : QStringLiteral("payments.txt"));
            // The report is written to a file and read back line by line, as the printer reads it.
            ReportFormat::writeFileSafely(path, [&](QIODevice& out) { out.write(spool(type, wide, QDate(), QDate(), false)); });
            const QStringList lines = ReportPrinting::readLines(path);
            for (const QString& expected : type == 0 ? invoiceLines : paymentLines)
                QVERIFY2(lines.contains(expected), qPrintable(lines.join(QLatin1Char('\n'))));
        }
    }

    // A line feed, carriage return or tab in a stored name, reference or payment text shows
    // as a blank: each row stays one line and its columns stay where they belong.
    void controlCharactersShowAsBlanks()
    {
        const qlonglong odd = MasterdataTest::insert(
            QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, ?)"),
            {QStringLiteral("TAB\tREF"), QStringLiteral("Line\nFeed Ltd")});
        const qlonglong invoice = ReportsTest::addInvoice(odd, 3001, QStringLiteral("2026-03-15"), 10, 2, 12, 12);
        // CR and LF each become a blank, giving "Cheque  12 A", which is padded to 25.
        ReportsTest::addPayment(invoice, QStringLiteral("2026-03-20"), 12, QStringLiteral("Cheque\r\n12\tA"));
        const QStringList rows = {QStringLiteral("   3001        TAB REF     20-Mar-26         $12.00 Cheque  12 A") + spaces(13)};
        // The tab in the company name is expected to show as a blank, matching the heading's "Test
        // Company".
        QCOMPARE(spool(1, odd, QDate(), QDate(), false, QStringLiteral("Line\nFeed Ltd"), QStringLiteral("Test\tCompany")),
                 ReportsTest::crlf(heading(QStringLiteral("Payments: "), kPaymentHeadings, QStringLiteral("Line Feed Ltd"))
                                   + rows + end(spaces(27) + QStringLiteral("   Totals:        $12.00"))));
        // The invoice report's reference column likewise.
        QVERIFY(spool(0, odd, QDate(), QDate(), false).contains(
            "   3001        15-Mar-26   TAB REF           $10.00       $2.00      $12.00       $0.00\r\n"));
    }

    // Many small amounts: the total is the sum of the cents, not of binary fractions.
    void totalsAddCents()
    {
        // Ten payments of 0.1 added as binary doubles do not make exactly 1.0. Summing cents gives
        // $1.00.
        for (int i = 0; i < 10; ++i)
            ReportsTest::addPayment(company.inv1002, QStringLiteral("2026-03-20"), 0.1, QStringLiteral("x"));
        const QByteArray text = spool(1, company.beta, QDate(), QDate(), false);
        QVERIFY(text.contains(QString(spaces(27) + QStringLiteral("   Totals:         $1.00\r\n")).toUtf8()));
    }
};

TAVREL_TEST(TestReportFormat)
#include "tst_reportformat.moc"
