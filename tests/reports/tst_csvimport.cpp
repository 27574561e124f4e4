// Importing customers, products and open invoices from CSV: the dry run's report of every
// row it refuses, what the import writes (opening balances that add up, the next invoice
// number moved on), Cancel and bad files writing nothing, and the round trip of the sample
// company's data through CSV into a new company.
#include "ReportsTestSupport.h"
#include "database/DbError.h"
#include "database/company/CompanyHistory.h"
#include "common/TestRegistry.h"
#include "database/RowScan.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/Invoice.h"
#include "platform/Formats.h"
#include "reports/CsvImport.h"
#include "reports/DataExport.h"
#include "reports/ReportQuery.h"
#include <QFile>
#include <QtTest>
#include <memory>

using ImportFields::Kind;

namespace {
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    return Fixtures::writeFile(dir, name, bytes);
}

// The settings the wizard makes of a file on its own: what the file says, mapped by headings.
CsvImport::Settings settingsFor(Kind kind, const QString& path)
{
    // Builds the settings without asking anything, the way the wizard would. The file is sniffed,
    // and the encoding and separator are placed in s before s is previewed, so the headings come
    // from the file as sniffed. The decimal mark and the date order are left unset here;
    // readingSettled shows how they get settled.
    CsvImport::Settings s;
    s.kind = kind;
    s.path = path;
    const Csv::Sniffed sniffed = Csv::sniff(path);
    s.csv.encoding = sniffed.encoding;
    s.csv.separator = sniffed.separator;
    const CsvImport::Preview p = CsvImport::preview(s);
    // Fields are matched to columns by their headings alone. For the row
    // "Reference,Name,...,City", the mapping sends each column to the field its heading names.
    s.mapping = ImportFields::byHeadings(kind, p.headings);
    return s;
}

// Writes into the open company through its workspace. The default progress is empty.
// cancelWritesNothing passes a progress that returns false, and that return cancels the import
// part of the way through.
CsvImport::Outcome importFile(const CsvImport::Settings& s, const CsvImport::Progress& progress = {})
{
    return CsvImport::write(*CompanyDb, *CompanyWorkspace, s, progress);
}

// Each refusal becomes one "line|column|value|reason" text so that a data table can list the
// expected refusals as plain strings. The last three texts go in through one call, which fills %2,
// %3 and %4 in a single pass. That keeps a % inside an inserted text, as in the column "Discount
// %" or the reason "exceed %100", from being read as a placeholder.
QStringList refusals(const CsvImport::Outcome& o)
{
    QStringList out;
    for (const CsvImport::Refusal& r : o.refused)
        out << QStringLiteral("%1|%2|%3|%4").arg(r.line).arg(r.column, r.value, r.reason);
    return out;
}

// Rows of a query of `columns` columns on the open company as texts, numbers in cents as
// the one cents rule gives them.
QList<QStringList> rows(const QString& sql, int columns)
{
    // Each double is formatted by Formats::fixed and every other value goes through toString. This
    // makes a value read from two companies compare as the same text. For example, InvoiceNumber
    // 700 comes back as "700.00" in openingBalances, while a text or an integer such as taxable
    // comes back unchanged.
    QList<QStringList> out;
    RowScan scan(*CompanyDb, sql);
    while (scan.next()) {
        QStringList r;
        for (int c = 0; c < columns; ++c) {
            const QVariant v = scan.value(c);
            r << (v.typeId() == QMetaType::Double ? Formats::fixed(v.toDouble()) : v.toString());
        }
        out << r;
    }
    return out;
}
QList<QStringList> customerRows();
QList<QStringList> productRows();
QList<QStringList> openInvoiceRows();

// The table name is pasted straight into the SQL, and the callers pass only fixed table names. The
// result is a long, which the tests compare with literals such as 2L.
long count(const QString& table)
{
    return MasterdataTest::value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
}

// All 25 columns are joined through their terms and addresses by value, never by id, so two
// companies with different ids can still compare. COALESCE turns a missing term or address into ''
// or 0, which equals what an import writes for an empty field. Ordering by CustomerRef lines the
// rows up one for one.
const QString kCustomerRows = QStringLiteral(
    "SELECT c.CustomerRef, c.CustomerName, COALESCE(c.CreditLimit, 0), COALESCE(c.Discount, 0), "
    "COALESCE(t.PaymentTerm, ''), "
    "COALESCE(b.contactname, ''), COALESCE(b.AddressLine1, ''), COALESCE(b.AddressLine2, ''), COALESCE(b.city, ''), "
    "COALESCE(b.state, ''), COALESCE(b.postcode, ''), COALESCE(b.country, ''), COALESCE(b.phonenumber, ''), "
    "COALESCE(b.faxnumber, ''), COALESCE(b.email, ''), "
    "COALESCE(d.contactname, ''), COALESCE(d.AddressLine1, ''), COALESCE(d.AddressLine2, ''), COALESCE(d.city, ''), "
    "COALESCE(d.state, ''), COALESCE(d.postcode, ''), COALESCE(d.country, ''), COALESCE(d.phonenumber, ''), "
    "COALESCE(d.faxnumber, ''), COALESCE(d.email, '') "
    "FROM Customers c LEFT JOIN PaymentTerms t ON t.PtermId = c.Ptermid "
    "LEFT JOIN Addresses b ON b.AddressID = c.BillingAddressId "
    "LEFT JOIN Addresses d ON d.AddressID = c.ShippingAddressId ORDER BY c.CustomerRef");
// taxable is read raw. productsCsv turns "1" or "true" into Y and any other value into N.
const QString kProductRows = QStringLiteral(
    "SELECT ProductRef, ProductName, COALESCE(UnitPrice, 0), taxable FROM Products ORDER BY ProductRef");
// Only invoices with at least half a cent open, in either direction, are counted, so credit notes
// are kept. An invoice of 110 paid 110 drops out, while one of 55 paid 60 stays with -5.
const QString kOpenInvoiceRows = QStringLiteral(
    "SELECT i.InvoiceNumber, i.InvoiceDate, c.CustomerRef, i.GrandTotal, i.GrandTotal - COALESCE(i.TotalPayments, 0) "
    "FROM Invoices i JOIN Customers c ON c.CustomerId = i.CustomerId "
    "WHERE ABS(i.GrandTotal - COALESCE(i.TotalPayments, 0)) >= 0.005 ORDER BY i.InvoiceNumber");
QList<QStringList> customerRows() { return rows(kCustomerRows, 25); }
QList<QStringList> productRows() { return rows(kProductRows, 4); }
QList<QStringList> openInvoiceRows() { return rows(kOpenInvoiceRows, 5); }

// The sample company's customers and products as a spreadsheet holds them: the usual
// English headings, text values written as our export writes them.
QByteArray customersCsv()
{
    // The headings are the 5 given here plus 2 prefixes times 10 parts, 25 in all. They come in
    // the same order as the 25 columns of kCustomerRows, so field i of each row falls under
    // heading i.
    QStringList headings = {"Reference", "Name", "Credit Limit", "Discount %", "Terms"};
    for (const QString& prefix : {QStringLiteral("Billing "), QStringLiteral("Delivery ")}) {
        for (const char* part : {"Contact", "Address Line 1", "Address Line 2", "City", "State", "Postcode", "Country",
                                 "Phone", "Fax", "Email"})
            headings << prefix + QString::fromLatin1(part);
    }
    QByteArray out = headings.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (const QStringList& r : customerRows()) {
        QStringList fields;
        // Credit limit and discount (indexes 2 and 3) are passed with false, and every other
        // column with true.
        for (int i = 0; i < r.size(); ++i)
            fields << DataExport::field(r.at(i), QStringLiteral(","), i != 2 && i != 3);
        out += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return out;
}

QByteArray productsCsv()
{
    // This file uses ';' as its separator and writes each price with a comma as its decimal mark,
    // so 12.50 becomes 12,50. Taxable is written as Y or N. The round trip therefore needs the
    // sniffer and the import's reading of numbers to recover both.
    QByteArray out = "Product Code;Description;Price;Taxable\r\n";
    for (const QStringList& r : productRows()) {
        out += (DataExport::field(r.at(0), QStringLiteral(";"), true) + QLatin1Char(';')
                + DataExport::field(r.at(1), QStringLiteral(";"), true) + QLatin1Char(';')
                + QString(r.at(2)).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char(';')
                + (r.at(3) == QLatin1String("1") || r.at(3) == QLatin1String("true") ? QStringLiteral("Y")
                                                                                   : QStringLiteral("N")))
                   .toUtf8()
               + "\r\n";
    }
    return out;
}
}

class CsvImportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    // The company every test starts from has one term, '30 days', the customers EXIST and ACME,
    // and a next invoice number of 100. Several data rows depend on these. "exist" updates EXIST,
    // "30 DAYS" matches the existing term, invoices go to ACME, and the next number is compared
    // with 100.
    void openTemplate()
    {
        MasterdataTest::openCompany(*dir);
        MasterdataTest::insert(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES ('30 days')"));
        MasterdataTest::insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('EXIST', 'Old name')"));
        MasterdataTest::insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('ACME', 'Acme Ltd')"));
        CompanyDb->Execute(QStringLiteral("UPDATE [Company Details] SET NextInvoiceNumber = 100"));
    }

private slots:
    void init()
    {
        // The expected messages hold figures in en_US form, such as 2,147,483,647 and
        // $99,999,999,999.99, so the default locale is set before each test.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // Every company database is closed before the temporary directory that holds its files is
        // removed.
        CompanyDatabase::closeAll();
        dir.reset();
    }

    // Every kind of bad row, each refused with its line, column, value and the window's reason.
    void dryRunReport_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QList<qint64>>("counts");   // added, updated, skipped
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("customers")
            << int(Kind::Customers)
            << QByteArray("Reference,Name,Credit Limit,Discount %,Terms,City\r\n"
                          "OK1,Fine Ltd,\"1,000.50\",5,30 Days,Leeds\r\n"
                          ",No Ref Ltd,,,,\r\n"
                          "NONAME,,,,,\r\n"
                          "LIMIT,Limit Ltd,abc,,,\r\n"
                          "NEG,Neg Ltd,-5,,,\r\n"
                          "BIG,Big Ltd,3000000000,,,\r\n"
                          "DISC,Disc Ltd,,101,,\r\n"
                          "LONGREFERENCE,Long Ltd,,,,\r\n"
                          "ok1,Again Ltd,,,,\r\n"
                          "SHORT,Short Ltd\r\n"
                          "GUARD,\"'=Formula Ltd\",,,,\r\n"
                          "exist,New name,,,,\r\n"
                          "TERMS,Terms Ltd,,,Net 60,\r\n"
                          "CITY,City Ltd,,,,A city name far longer than thirty letters\r\n")
            << QList<qint64>{3, 1, 0}
            << QStringList{"3|Reference||You must enter a unique Customer Reference",
                           "4|Name||You must enter a Customer Name",
                           "5|Credit Limit|abc|Value must be a numeric value",
                           "6|Credit Limit|-5|Value cannot be less than 0",
                           "7|Credit Limit|3000000000|Number cannot exceed 2,147,483,647",
                           "8|Discount %|101|Percentage value cannot exceed %100",
                           "9|Reference|LONGREFERENCE|The text is longer than the 12 characters \"Customer reference\" holds",
                           "10|Reference|ok1|Customer Reference must be a unique value (it is on line 2 too)",
                           "11|||The row has 2 values where the file has 6 columns",
                           "15|City|A city name far longer than thirty letters|"
                           "The text is longer than the 30 characters \"Billing city\" holds"};
        // This file is separated by tabs and ends its lines in bare LF. P1 and P4 are added, so
        // the count is 2. P4 is accepted with both price and taxable empty, while "maybe" is
        // refused as a taxable value.
        QTest::newRow("products")
            << int(Kind::Products)
            << QByteArray("Code\tName\tPrice\tTaxable\n"
                          "P1\tWidget\t12.50\tY\n"
                          "p1\tWidget again\t1\tN\n"
                          "P2\tGadget\t\tmaybe\n"
                          "P3\t\t1\tN\n"
                          "P4\tFree\t\t\n")
            << QList<qint64>{2, 0, 0}
            << QStringList{"3|Code|p1|Product Reference must be a unique value (it is on line 2 too)",
                           "4|Taxable|maybe|Taxable must be Y or N", "5|Name||You must enter a Product Name"};
        QTest::newRow("open invoices")
            << int(Kind::Invoices)
            << QByteArray("Invoice Number,Invoice Date,Customer,Total,Amount Paid,Payment Date\n"
                          "5001,2026-03-01,ACME,110,10,2026-03-05\n"
                          "x12,2026-03-01,ACME,10,,\n"
                          "5002,,ACME,10,,\n"
                          "5003,2026-02-30,ACME,10,,\n"
                          "5004,2026-03-01,NOBODY,10,,\n"
                          "5005,2026-03-01,ACME,,,\n"
                          "5001,2026-03-02,acme,10,,\n"
                          "5006,2026-03-01,ACME,10,10,\n"
                          "5007,2026-03-01,ACME,10,,2026-13-01\n"
                          "5008,2026-03-01,ACME,200000000000,,\n"
                          "5009,2026-03-01,EXIST,-20,,\n")
            << QList<qint64>{2, 0, 1}
            << QStringList{"3|Invoice Number|x12|Invoice number must be numeric",
                           "4|Invoice Date||You must enter an Invoice date",
                           "5|Invoice Date|2026-02-30|Invoice date is not a valid date format",
                           "6|Customer|NOBODY|No customer has this reference",
                           "7|Total||The invoice total is missing",
                           "8|Invoice Number|5001|The invoice number is on line 2 too",
                           "10|Payment Date|2026-13-01|Payment date is not a valid date format",
                           "11|Total|200000000000|The invoice total must lie between -$99,999,999,999.99 and "
                           "$99,999,999,999.99"};
    }
    void dryRunReport()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, csv);
        QFETCH(QList<qint64>, counts);
        QFETCH(QStringList, refused);
        openTemplate();
        const CsvImport::Settings s = settingsFor(Kind(kind), write(*dir, QStringLiteral("in.csv"), csv));
        // The three queries are snapshotted before the dry run, so the check after it can show
        // that the dry run wrote nothing.
        const QList<QStringList> before = customerRows() + productRows() + openInvoiceRows();
        const CsvImport::Outcome o = CsvImport::dryRun(*CompanyDb, s);
        QCOMPARE(o.fault, QString());
        QCOMPARE(refusals(o), refused);
        QCOMPARE((QList<qint64>{o.added, o.updated, o.skipped}), counts);
        QCOMPARE(customerRows() + productRows() + openInvoiceRows(), before);

        // The import does what the dry run counted, and refuses the same rows.
        const CsvImport::Outcome done = importFile(s);
        QCOMPARE(refusals(done), refused);
        QCOMPARE((QList<qint64>{done.added, done.updated, done.skipped}), counts);
    }

    // Customers with both addresses and terms; a known reference updates its customer.
    void customersWritten()
    {
        openTemplate();
        // "new1" is stored in capitals as NEW1. The doubled quotes inside the quoted name become
        // one each. The leading apostrophe of "'=Formula Ltd" is dropped when the name is stored.
        const QString path = write(*dir, QStringLiteral("c.csv"),
                                   "CustomerRef,CustomerName,Terms,Billing City,Delivery City,Delivery Email\n"
                                   "new1,\"Smith, \"\"Jo\"\"\",Net 60,Perth,Albany,jo@example.com\n"
                                   "NEW2,'=Formula Ltd,net 60,,,\n"
                                   "EXIST,Renamed,30 DAYS,Leeds,,\n");
        const CsvImport::Outcome o = importFile(settingsFor(Kind::Customers, path));
        QCOMPARE(refusals(o), QStringList());
        // "net 60" on the NEW2 line matches the term that the NEW1 line created, and "30 DAYS"
        // matches the existing "30 days". So only one new term is reported, and the table ends
        // with 2 terms.
        QCOMPARE(o.newTerms, QStringList{"Net 60"});
        const QList<QStringList> got = rows(QStringLiteral(
            "SELECT c.CustomerRef, c.CustomerName, t.PaymentTerm, COALESCE(b.city, '-'), COALESCE(d.city, '-'), "
            "COALESCE(d.email, '-') FROM Customers c LEFT JOIN PaymentTerms t ON t.PtermId = c.Ptermid "
            "LEFT JOIN Addresses b ON b.AddressID = c.BillingAddressId "
            "LEFT JOIN Addresses d ON d.AddressID = c.ShippingAddressId WHERE c.CustomerRef <> 'ACME' "
            "ORDER BY c.CustomerRef"),
            6);
        // NEW2 gives no address field, and EXIST gives no delivery field. Both get no delivery
        // address, which shows as '-', and NEW2 gets no billing address either.
        QCOMPARE(got, (QList<QStringList>{{"EXIST", "Renamed", "30 days", "Leeds", "-", "-"},
                                          {"NEW1", "Smith, \"Jo\"", "Net 60", "Perth", "Albany", "jo@example.com"},
                                          {"NEW2", "=Formula Ltd", "Net 60", "-", "-", "-"}}));
        QCOMPARE(count(QStringLiteral("PaymentTerms")), 2L);
    }

    // An open invoice keeps its number and date, adds up when loaded, carries its paid share
    // as a payment, and moves the company's next number past it.
    void openingBalances_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QStringList>("invoice");   // sub, tax, grand, payments
        QTest::addColumn<QStringList>("payment");   // amount, date, text (none when empty)
        // A paid amount with a date becomes one payment on that date, carrying the fixed text
        // "Opening balance payment".
        QTest::newRow("net and tax, paid on a date") << QByteArray("700,2026-01-31,ACME,100,10,110,25.5,2026-02-10")
                                                     << QStringList{"100.00", "10.00", "110.00", "25.50"}
                                                     << QStringList{"25.50", "2026-02-10", "Opening balance payment"};
        // With net and tax empty, the total becomes the net with 0 tax, and the payment takes the
        // invoice date because no payment date is given.
        QTest::newRow("total only, paid on the invoice date") << QByteArray("700,2026-01-31,ACME,,,99.99,9.99,")
                                                              << QStringList{"99.99", "0.00", "99.99", "9.99"}
                                                              << QStringList{"9.99", "2026-01-31", "Opening balance payment"};
        // Tax of 0.05 on a net of 0 is loaded as net 0.05 with 0 tax. That keeps the stored totals
        // equal to what the invoice window computes again at 647.
        QTest::newRow("tax that no rate gives back") << QByteArray("700,2026-01-31,ACME,0,0.05,0.05,,")
                                                     << QStringList{"0.05", "0.00", "0.05", "0.00"} << QStringList();
        QTest::newRow("credit note") << QByteArray("700,2026-01-31,ACME,,,-50,,") << QStringList{"-50.00", "0.00", "-50.00", "0.00"}
                                     << QStringList();
    }
    void openingBalances()
    {
        QFETCH(QByteArray, row);
        QFETCH(QStringList, invoice);
        QFETCH(QStringList, payment);
        openTemplate();
        const QString path = write(*dir, QStringLiteral("i.csv"),
                                   "Invoice No,Date,Cust Ref,Net,Tax,Total,Paid,Paid On\n" + row + "\n");
        const CsvImport::Outcome o = importFile(settingsFor(Kind::Invoices, path));
        QCOMPARE(refusals(o), QStringList());
        QCOMPARE(o.added, qint64(1));
        QCOMPARE(rows(QStringLiteral("SELECT InvoiceNumber, InvoiceDate, SubTotal, TaxTotal, GrandTotal, TotalPayments "
                                     "FROM Invoices"),
                      6),
                 (QList<QStringList>{QStringList{"700.00", "2026-01-31"} + invoice}));
        const QList<QStringList> payments =
            rows(QStringLiteral("SELECT PaymentAmount, PaymentDate, PaymentText FROM Payments"), 3);
        QCOMPARE(payments, payment.isEmpty() ? QList<QStringList>() : QList<QStringList>{payment});
        // The invoice window adds the lines up again: the same totals.
        const long id = MasterdataTest::value(QStringLiteral("SELECT InvoiceId FROM Invoices")).toLongLong();
        QVERIFY(InvoiceGet(id));
        QCOMPARE(QString::number(CurrentInvoice.GrandTotal, 'f', 2), invoice.at(2));
        QCOMPARE(QString::number(CurrentInvoice.TaxTotal, 'f', 2), invoice.at(1));
        // Number 700 is not below the next number of 100, so the next number moves to 700 + 1 =
        // 701.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble(), 701.0);
    }

    // The import is one change of the history, and its undo takes every row of it back,
    // the customers it updated included.
    void undoTakesTheImportBack()
    {
        openTemplate();
        const auto everything = [] {
            return rows(QStringLiteral("SELECT c.CustomerRef, c.CustomerName, COALESCE(c.Ptermid, 0), "
                                       "(SELECT COUNT(*) FROM Addresses), (SELECT COUNT(*) FROM PaymentTerms), "
                                       "(SELECT COUNT(*) FROM Invoices), (SELECT COUNT(*) FROM Payments) "
                                       "FROM Customers c ORDER BY c.CustomerRef"),
                        7);
        };
        const QList<QStringList> before = everything();
        const QString customers = write(*dir, QStringLiteral("c.csv"),
                                        "CustomerRef,CustomerName,Terms,Billing City\n"
                                        "NEW1,New One,Net 60,Perth\nEXIST,Renamed,30 DAYS,Leeds\n");
        // This one import adds NEW1 and updates EXIST. The invoice import that follows hangs
        // invoice 800, partly paid with 40, on NEW1.
        QCOMPARE(importFile(settingsFor(Kind::Customers, customers)).added, qint64(1));
        const QString invoices = write(*dir, QStringLiteral("i.csv"),
                                       "Invoice No,Date,Cust Ref,Total,Paid\n800,2026-01-31,NEW1,100,40\n");
        QCOMPARE(importFile(settingsFor(Kind::Invoices, invoices)).added, qint64(1));
        QVERIFY(everything() != before);

        // The two newest entries come back newest first, as the action texts show. Each import is
        // exactly one entry.
        const QList<CompanyHistory::Entry> changes = CompanyHistory::list(*CompanyDb, {}, 0, 5);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).action, QStringLiteral("Imported open invoices from i.csv: 1 added, 0 updated"));
        QCOMPARE(changes.at(1).action, QStringLiteral("Imported customers from c.csv: 1 added, 1 updated"));
        // The customers cannot go while the invoice of one of them is there; then they can.
        QVERIFY_THROWS_EXCEPTION(DbError, CompanyHistory::undo(*CompanyWorkspace, *CompanyDb, changes.at(1).id));
        CompanyHistory::undo(*CompanyWorkspace, *CompanyDb, changes.at(0).id);
        CompanyHistory::undo(*CompanyWorkspace, *CompanyDb, changes.at(1).id);
        QCOMPARE(everything(), before);
    }

    // Numbers below the next invoice number leave it alone.
    void nextNumberStaysWhenAbove()
    {
        openTemplate();
        // 42 is below the next number of 100, so the next number stays at 100.
        const QString path = write(*dir, QStringLiteral("i.csv"), "Invoice No,Date,Cust Ref,Total\n42,2026-01-31,ACME,5\n");
        QCOMPARE(importFile(settingsFor(Kind::Invoices, path)).added, qint64(1));
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble(), 100.0);
    }

    // The decimal mark and the date order come from the file where its values settle them;
    // otherwise the user is asked, and nothing is checked until then.
    void readingSettled_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<int>("order");
        // 13/04 can only be read with the day first, since 13 is no month, and that settles the
        // order for 03/04 too.
        QTest::newRow("day first") << QByteArray("1,13/04/2026,ACME,5\n2,03/04/2026,ACME,5\n") << "" << "."
                                   << int(ImportValues::DateOrder::DayMonthYear);
        QTest::newRow("month first") << QByteArray("1,04/13/2026,ACME,5\n") << "" << "."
                                     << int(ImportValues::DateOrder::MonthDayYear);
        QTest::newRow("either way")
            << QByteArray("1,2026-01-05,ACME,5\n2,03/04/2026,ACME,5\n")
            << "The dates of the file can be read day first or month first (line 3: 03/04/2026). Choose the date order."
            << "." << int(ImportValues::DateOrder::Unknown);
        // "12,50" has two digits after its comma, which cannot be thousands grouping, so the comma
        // is the decimal mark. The file's only date is ISO. The expected month-first order matches
        // the en_US default set in this test.
        QTest::newRow("decimal comma") << QByteArray("1,2026-01-05,ACME,\"12,50\"\n") << "" << ","
                                       << int(ImportValues::DateOrder::MonthDayYear);
        // "1,250" can be one thousand two hundred fifty or one and a quarter, so settling asks the
        // user.
        QTest::newRow("thousands or decimals")
            << QByteArray("1,2026-01-05,ACME,\"1,250\"\n")
            << "The numbers of the file can be read with a point or a comma as their decimal mark (line 2: 1,250). "
               "Choose the decimal mark."
            << "" << int(ImportValues::DateOrder::Unknown);
    }
    void readingSettled()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QString, question);
        QFETCH(QString, decimal);
        QFETCH(int, order);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        openTemplate();
        CsvImport::Settings s =
            settingsFor(Kind::Invoices, write(*dir, QStringLiteral("i.csv"), "Number,Date,Customer,Total\n" + rows));
        // A copy is kept before settle changes s. Importing the unsettled copy must fail with the
        // same question as its fault and write no invoice.
        const CsvImport::Settings asked = s;
        QCOMPARE(CsvImport::settle(s), question);
        if (!question.isEmpty()) {
            const CsvImport::Outcome o = importFile(asked);
            QCOMPARE(o.fault, question);
            QCOMPARE(count(QStringLiteral("Invoices")), 0L);
            return;
        }
        QCOMPARE(QString(s.decimal), decimal);
        QCOMPARE(int(s.dateOrder), order);
    }

    // Files that cannot be read get their message, and nothing is written.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fault");
        QTest::newRow("empty") << QByteArray() << "The file is empty.";
        // Besides its header bytes, this file holds 200 zero bytes. The reader refuses it as not
        // being a text file.
        QTest::newRow("binary") << QByteArray::fromHex("7f454c4602010100000000000000000003003e0001000000") + QByteArray(200, '\0')
                                << "The file is not a text file. Choose a CSV file.";
        QTest::newRow("headings only") << QByteArray("Reference,Name\r\n") << "The file holds no rows to import.";
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fault);
        openTemplate();
        CsvImport::Settings s;
        s.kind = Kind::Customers;
        s.path = write(*dir, QStringLiteral("bad.csv"), bytes);
        // The mapping is given directly, rather than through settingsFor's preview, so the fault
        // must come from dryRun and from write themselves.
        s.mapping = {0, 1};
        const long before = count(QStringLiteral("Customers"));
        QCOMPARE(CsvImport::dryRun(*CompanyDb, s).fault, fault);
        QCOMPARE(importFile(s).fault, fault);
        QCOMPARE(count(QStringLiteral("Customers")), before);
    }

    void cancelWritesNothing()
    {
        openTemplate();
        QByteArray csv = "Reference,Name\n";
        // 5000 rows make the import report its progress several times. The progress returns false
        // on its third call, which cancels the import.
        for (int i = 0; i < 5000; ++i)
            csv += "C" + QByteArray::number(i) + ",Customer " + QByteArray::number(i) + "\n";
        const CsvImport::Settings s = settingsFor(Kind::Customers, write(*dir, QStringLiteral("c.csv"), csv));
        int calls = 0;
        const CsvImport::Outcome o = importFile(s, [&](qint64, qint64) { return ++calls < 3; });
        QVERIFY(o.cancelled);
        // Only the two customers of openTemplate remain, and the transaction level is back at 0.
        // None of the rows written before the cancel are kept, and no transaction is left open.
        QCOMPARE(count(QStringLiteral("Customers")), 2L);
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        // A whole import afterwards goes through.
        QCOMPARE(importFile(s).added, qint64(5000));
    }

    // The refused rows saved as CSV read back with their reasons, ready to fix and import again.
    void refusedRowsSaved()
    {
        openTemplate();
        const CsvImport::Settings s = settingsFor(
            Kind::Customers, write(*dir, QStringLiteral("c.csv"), "Ref;Name\nA;Fine\n;\"=No, ref\"\nB;\n"));
        const CsvImport::Outcome o = CsvImport::dryRun(*CompanyDb, s);
        const QString saved = dir->filePath(QStringLiteral("refused.csv"));
        CsvImport::saveRefused(o, s, saved);
        Csv::Options options;
        options.separator = QLatin1Char(';');
        Csv::Reader reader(saved, options);
        QList<QStringList> back;
        for (Csv::Record r; reader.next(r);)
            back << r.values;
        // The saved file keeps the input's own headings and ';' separator. It adds one Reason
        // column that begins with the line and column, so it can be fixed and imported again.
        QCOMPARE(back, (QList<QStringList>{{"Ref", "Name", "Reason"},
                                           {"", "'=No, ref", "Line 3, Ref: You must enter a unique Customer Reference"},
                                           {"B", "", "Line 4, Name: You must enter a Customer Name"}}));
    }

    // A mapping kept under a name feeds the same fields from the next file, by heading.
    void savedMapping()
    {
        // The IMPORT section is cleared first so that names saved by earlier runs do not turn up
        // in savedNames.
        if (SettingsStore::HasSection(QStringLiteral("IMPORT")))
            SettingsStore::DeleteSetting(QStringLiteral("IMPORT"));
        const QStringList headings = {"Kunde", "Firma", "Ort"};
        ImportFields::save(Kind::Customers, QStringLiteral("From the old program"), headings,
                           {ImportFields::indexOf(Kind::Customers, QStringLiteral("CustomerRef")),
                            ImportFields::indexOf(Kind::Customers, QStringLiteral("CustomerName")),
                            ImportFields::indexOf(Kind::Customers, QStringLiteral("DeliveryCity"))});
        QVERIFY(ImportFields::savedNames(Kind::Customers).contains(QStringLiteral("From the old program")));
        QVERIFY(ImportFields::savedNames(Kind::Products).isEmpty());
        // Headings are matched regardless of case and order: "KUNDE" finds the field saved under
        // "Kunde". The heading "Extra" was never saved, so it maps to -1.
        const ImportFields::Mapping m =
            ImportFields::load(Kind::Customers, QStringLiteral("From the old program"), {"Ort", "Extra", "KUNDE", "Firma"}, true);
        QCOMPARE(m, (ImportFields::Mapping{ImportFields::indexOf(Kind::Customers, QStringLiteral("DeliveryCity")), -1,
                                           ImportFields::indexOf(Kind::Customers, QStringLiteral("CustomerRef")),
                                           ImportFields::indexOf(Kind::Customers, QStringLiteral("CustomerName"))}));
        SettingsStore::DeleteSetting(QStringLiteral("IMPORT"));
    }

    // The sample company's customers, products and open invoices go through CSV files into a
    // new company: the invoices by the Export Data of the invoice report, read back with no
    // mapping to do; nothing is refused and the new company holds the same.
    void roundTrip()
    {
        MasterdataTest::openCompany(*dir, Fixtures::sampleDataPath(), QStringLiteral("sample.tvl"));
        const QString customers = write(*dir, QStringLiteral("customers.csv"), customersCsv());
        const QString products = write(*dir, QStringLiteral("products.csv"), productsCsv());
        const QString invoices = dir->filePath(QStringLiteral("invoices.csv"));
        {
            const ReportQuery::Query q = ReportQuery::ReportSql(0, 0, QDate(), QDate(), QStringLiteral("InvoiceNumber ASC"));
            auto rs = CompanyDb->OpenRecordset(q.sql, dbOpenSnapshot, dbReadOnly, q.params);
            DataExport::DataExport(*rs, 0, invoices, true, QStringLiteral(","), QStringLiteral("GST"));
        }
        const QList<QStringList> wantCustomers = customerRows(), wantProducts = productRows(),
                                 wantInvoices = openInvoiceRows();
        // More than five rows of each kind are required, so the equal comparisons at the end
        // cannot pass on near-empty tables.
        QVERIFY(wantCustomers.size() > 5 && wantProducts.size() > 5 && wantInvoices.size() > 5);
        CompanyDatabase::closeAll();

        MasterdataTest::openCompany(*dir, Fixtures::templatePath(), QStringLiteral("new.tvl"));
        const double next = MasterdataTest::value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble();
        for (const auto& [kind, path] : {std::pair{Kind::Customers, customers}, std::pair{Kind::Products, products},
                                         std::pair{Kind::Invoices, invoices}}) {
            const CsvImport::Settings s = settingsFor(kind, path);
            // All three files must map completely by their headings alone, with no mapping done by
            // hand.
            QCOMPARE(ImportFields::mappingFault(kind, s.mapping), QString());
            const CsvImport::Outcome o = importFile(s);
            QCOMPARE(o.fault, QString());
            QCOMPARE(refusals(o), QStringList());
        }
        QCOMPARE(customerRows(), wantCustomers);
        QCOMPARE(productRows(), wantProducts);
        QCOMPARE(openInvoiceRows(), wantInvoices);
        // wantInvoices is sorted by number, so its last row holds the highest open invoice number.
        // The new company's next number must lie above both that number and its own starting next
        // number minus one.
        QVERIFY(MasterdataTest::value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble()
                > std::max(next - 1, wantInvoices.last().at(0).toDouble()));
    }
};

TAVREL_TEST(CsvImportTest)
#include "tst_csvimport.moc"
