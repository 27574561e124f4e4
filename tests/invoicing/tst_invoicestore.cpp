// Invoices in the company database: writing new and existing ones with their lines, the
// next invoice number, the number check, rollback on failure, loading with the printed
// totals, and deleting.
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/Invoice.h"
#include "invoicing/InvoiceStore.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/MasterdataTestSupport.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include <QtTest>
#include <memory>

namespace {
using MasterdataTest::value;

// Grid rows as typed, "text|quantity|price|taxable" each.
std::vector<GridLine> gridOf(const QStringList& rowTexts)
{
    // A row with fewer than four fields gets empty strings for the missing ones, because
    // QStringList::value returns an empty string past the end. So "" becomes a row with every
    // field empty, which the tests use as a blank row.
    std::vector<GridLine> rows;
    for (const QString& s : rowTexts) {
        const QStringList f = s.split(QLatin1Char('|'));
        rows.push_back({f.value(0), f.value(1), f.value(2), f.value(3)});
    }
    return rows;
}

// The lines the window hands over for these grid rows.
std::vector<InvoiceLineInput> linesOf(const QStringList& rowTexts)
{
    // The rows go through LinesParse as the window would hand them over. Blank rows are dropped
    // and quantities, prices and the taxable flag are read here, so InvoiceWrite only ever
    // receives parsed lines.
    return LinesParse(gridOf(rowTexts));
}

// Fixed header values shared by every test. No grand total is passed, yet newInvoice finds 160
// stored, the SubTotal 150 plus the TaxTotal 10. Discount 5 and TaxRate 10 are stored as given and
// do not change the totals passed in.
InvoiceHeaderInput header(double number, long customer = 7)
{
    InvoiceHeaderInput h;
    h.InvoiceNumber = number;
    h.CustomerId = customer;
    h.InvoiceDate = QDate(2026, 3, 1);
    h.Discount = 5;
    h.TaxRate = 10;
    h.SubTotal = 150;
    h.TaxTotal = 10;
    return h;
}

// The stored lines of an invoice in the order they are read back, one
// "text|quantity|price|taxable" each, an empty quantity for Null.
QStringList storedLines(long id)
{
    // Ordering by InvoiceDetailId gives the lines in the order they were inserted, so a test can
    // check that the grid order is kept rather than sorted.
    auto rs = CompanyDb->OpenRecordset(
        QStringLiteral("SELECT InvoiceLine, Quantity, UnitPrice, taxable FROM [Invoice Details] "
                       "WHERE InvoiceId = ? ORDER BY InvoiceDetailId"),
        dbOpenSnapshot, dbReadOnly, {qlonglong(id)});
    QStringList out;
    for (; !rs->Eof(); rs->MoveNext()) {
        // A Null quantity is printed as an empty field while a stored 0 prints "0", so
        // "None||40|Y" and "Zero|0|40|N" stay distinguishable. QString::number gives 19.99 as
        // "19.99" and 1234.50 as "1234.5".
        const QVariant q = rs->Field(1);
        out << rs->Field(0).toString() + QLatin1Char('|') + (q.isNull() ? QString() : QString::number(q.toDouble()))
                + QLatin1Char('|') + QString::number(rs->Field(2).toDouble()) + QLatin1Char('|')
                + (rs->Field(3).toBool() ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    return out;
}

qlonglong countOf(const QString& table)
{
    // The table name is appended as is, so callers bracket names containing spaces, as in
    // "[Invoice Details]".
    return value(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
}

double storedNextNumber()
{
    // Read from the table rather than from CompanyDetails, so a test can check that the stored
    // counter and the in-memory one agree.
    return value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble();
}
}

// Every test gets a fresh company database in its own temporary directory from init, which cleanup
// closes and removes.
class TestInvoiceStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Collects the messages the code under test shows. Tests read them through shown and prompts()
    // to prove that nothing, or exactly one message, reached the user.
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    // The order matters: the directory must exist before the company is opened in it, and the
    // details are read and saved before InvoiceInitialize. NextInvoiceNumber is reset to 1001 so
    // every test starts numbering from the same value.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        QVERIFY(CompanyDetailsRead(*CompanyDb, CompanyDetails));
        CompanyDetails.NextInvoiceNumber = 1001;
        QVERIFY(SaveCompanyDetails());
        InvoiceInitialize();
    }

    void cleanup()
    {
        // gridRowsStoredAsTyped switches the default locale to de_DE. Without this reset, later
        // tests would read "19.99" with a decimal comma.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The databases are closed before the temporary directory holding their files is removed.
        CompanyDatabase::closeAll();
        MasterdataTest::clearSettings();
        msgs.reset();
        dir.reset();
    }

    // Both rows expect the counter to go from 1001 to 1002. The stored counter advances by one
    // whatever number is typed, whether or not the typed number is the proposed one.
    void newInvoice_data()
    {
        QTest::addColumn<double>("typed");
        QTest::newRow("the proposed number") << 1001.0;
        QTest::newRow("a number of the user's own") << 5000.0;
    }

    void newInvoice()
    {
        QFETCH(double, typed);
        // The save is one database commit: the settings file is not written at all.
        const QString settings = SettingsStore::filePath();
        // The settings file's time is set far back, so any write to it during the save would move
        // lastModified and fail the comparison further down.
        QVERIFY(QFile::exists(settings));
        const QDateTime old(QDate(2001, 1, 1), QTime(0, 0));
        {
            QFile f(settings);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // Four rows are passed. "|||Y" is blank and dropped, and "Credit" has an empty taxable
        // field, which is stored as N. The apostrophes and quotes check that the text arrives
        // unchanged in the database.
        const long id = InvoiceWrite(0, header(typed),
                                     linesOf({"O'Brien's \"special\" fee||40|Y", "|||Y", "Widget|3|19.99|N",
                                              "Credit|-1|12.5|"}));
        QVERIFY(id > 0);
        QCOMPARE(CompanyDetails.NextInvoiceNumber, 1002.0);
        QCOMPARE(storedNextNumber(), 1002.0);
        // A level of 0 means the save's transaction was closed, not left open.
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        QCOMPARE(QFileInfo(settings).lastModified(), old);

        // Appending '' to InvoiceDate reads the date back as text, so it can be compared with
        // "2026-03-01".
        auto rs = CompanyDb->OpenRecordset(
            QStringLiteral("SELECT InvoiceNumber, CustomerId, InvoiceDate || '', Discount, TaxRate, SubTotal, "
                           "TaxTotal, GrandTotal, TotalPayments FROM Invoices WHERE InvoiceId = ?"),
            dbOpenSnapshot, dbReadOnly, {qlonglong(id)});
        QVERIFY(!rs->Eof());
        QCOMPARE(rs->Field(0).toDouble(), typed);
        QCOMPARE(rs->Field(1).toLongLong(), 7);
        QCOMPARE(rs->Field(2).toString(), QStringLiteral("2026-03-01"));
        QCOMPARE(rs->Field(3).toDouble(), 5.0);
        QCOMPARE(rs->Field(4).toDouble(), 10.0);
        QCOMPARE(rs->Field(5).toDouble(), 150.0);
        QCOMPARE(rs->Field(6).toDouble(), 10.0);
        // The grand total is 150 + 10 = 160. The discount of 5 is not taken off again.
        QCOMPARE(rs->Field(7).toDouble(), 160.0);
        QCOMPARE(rs->Field(8).toDouble(), 0.0);
        QCOMPARE(storedLines(id), (QStringList{"O'Brien's \"special\" fee||40|Y", "Widget|3|19.99|N",
                                               "Credit|-1|12.5|N"}));

        // Straight after the save the invoice can be loaded, with its empty quantity intact.
        QVERIFY(InvoiceGet(id));
        QCOMPARE(CurrentInvoice.InvoiceNumber, typed);
        // Three lines, not four: the blank grid row was never stored.
        QCOMPARE(CurrentInvoice.LineCount, 3);
        QCOMPARE(InvoiceLines.at(0).InvoiceLine, QStringLiteral("O'Brien's \"special\" fee"));
        // The stored Null quantity loads as 0.0 in InvoiceLines.
        QCOMPARE(InvoiceLines.at(0).Quantity, 0.0);
        QVERIFY(msgs->shown.isEmpty());
    }

    void existingInvoiceReplacesLines()
    {
        const long id = InvoiceWrite(0, header(1001), linesOf({"First|1|10|Y", "Second|2|20|N", "Third|3|30|Y"}));
        const long other = InvoiceWrite(0, header(1002, 8), linesOf({"Other|1|1|N"}));
        // The payments total is set directly, to show that rewriting the invoice leaves it alone.
        CompanyDb->Execute(QStringLiteral("UPDATE Invoices SET TotalPayments = 25 WHERE InvoiceId = ?"), {qlonglong(id)});

        InvoiceHeaderInput h = header(1010, 9);
        h.InvoiceDate = QDate(2026, 4, 2);
        h.SubTotal = 70;
        h.TaxTotal = 7;
        // Writing with an existing id returns that same id. The "" row is dropped, and "Third" now
        // comes first.
        QCOMPARE(InvoiceWrite(id, h, linesOf({"Third|3|30|Y", "", "New|4|10|N", "First||10|Y"})), id);

        // The old three lines are replaced, not merged. "First" is now stored with a Null
        // quantity, and the order is the one given.
        QCOMPARE(storedLines(id), (QStringList{"Third|3|30|Y", "New|4|10|N", "First||10|Y"}));
        QCOMPARE(value(QStringLiteral("SELECT InvoiceNumber FROM Invoices WHERE InvoiceId = ?"), {qlonglong(id)}).toDouble(),
                 1010.0);
        QCOMPARE(value(QStringLiteral("SELECT CustomerId FROM Invoices WHERE InvoiceId = ?"), {qlonglong(id)}).toLongLong(), 9);
        // 77 is the new SubTotal 70 plus TaxTotal 7.
        QCOMPARE(value(QStringLiteral("SELECT GrandTotal FROM Invoices WHERE InvoiceId = ?"), {qlonglong(id)}).toDouble(),
                 77.0);
        QCOMPARE(value(QStringLiteral("SELECT TotalPayments FROM Invoices WHERE InvoiceId = ?"), {qlonglong(id)}).toDouble(),
                 25.0);
        // Only the rewritten invoice's lines were replaced; the other invoice keeps its own.
        QCOMPARE(storedLines(other), QStringList{"Other|1|1|N"});
        // Only new invoices take a number.
        QCOMPARE(CompanyDetails.NextInvoiceNumber, 1003.0);
        QCOMPARE(storedNextNumber(), 1003.0);
    }

    // The grid's rows are stored as typed: an empty quantity stays Null and a 0 stays 0 (both
    // charged as one unit), numbers are read as the user's region writes them, an empty price
    // is 0, only "Y" is taxable, and blank rows are left out. The loaded invoice comes to what
    // the window showed.
    void gridRowsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("stored");   // as storedLines gives them
        // In en_US "$1,234.50" is read with its currency sign and grouping as 1234.5, and "(2)" is
        // read as -2. The lowercase "y" is stored as not taxable.
        QTest::newRow("quantities") << "en_US"
                                    << QStringList{"None||40|Y", "Zero|0|40|N", "Half|0.5|$1,234.50|Y", "Credit|(2)|3|y"}
                                    << QStringList{"None||40|Y", "Zero|0|40|N", "Half|0.5|1234.5|Y", "Credit|-2|3|N"};
        // In de_DE "1.234,5" is 1234.5 and "0,10" is 0.1. "J" is not taxable, since only "Y" is.
        QTest::newRow("decimal comma") << "de_DE" << QStringList{"Teil|1.234,5|2,5|Y", "Frei||0,10|N", "Rabatt|-1|3|J"}
                                       << QStringList{"Teil|1234.5|2.5|Y", "Frei||0.1|N", "Rabatt|-1|3|N"};
        // "|||Y", "" and "|||N" are all blank whatever their taxable field says, and are left out.
        // An empty price becomes 0, and "B" keeps a Null quantity.
        QTest::newRow("blank rows and no price") << "en_US"
                                                 << QStringList{"|||Y", "A|2||N", "", "B||0.00|", "|||N"}
                                                 << QStringList{"A|2|0|N", "B||0|N"};
    }

    void gridRowsStoredAsTyped()
    {
        QFETCH(QString, region);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, stored);
        // Set before the rows are checked and parsed, so both read numbers in this region's
        // format. cleanup restores en_US.
        QLocale::setDefault(QLocale(region));
        const std::vector<GridLine> grid = gridOf(rows);
        QVERIFY(!RowsCheck(grid));

        const std::vector<InvoiceLineInput> lines = LinesParse(grid);
        QStringList typed;
        // Each parsed line is rebuilt in storedLines' format, with no quantity giving an empty
        // field. This compares the parse itself before anything is written.
        for (const InvoiceLineInput& line : lines)
            typed << line.text + QLatin1Char('|') + (line.quantity ? QString::number(*line.quantity) : QString())
                    + QLatin1Char('|') + QString::number(line.unitPrice) + QLatin1Char('|')
                    + (line.taxable ? QStringLiteral("Y") : QStringLiteral("N"));
        QCOMPARE(typed, stored);

        const InvoiceHeaderInput h = header(1001);
        // The totals the window would show are computed from the grid with the header's discount 5
        // and rate 10. After loading, they must match, not the SubTotal 150 and TaxTotal 10 passed
        // in the header.
        const GridTotals screen = TotalsCompute(grid, h.Discount, h.TaxRate);
        const long id = InvoiceWrite(0, h, lines);
        QCOMPARE(storedLines(id), stored);
        QVERIFY(InvoiceGet(id));
        QCOMPARE(CurrentInvoice.SubTotal, screen.SubTotal);
        QCOMPARE(CurrentInvoice.TaxTotal, screen.TaxTotal);
        QVERIFY(msgs->shown.isEmpty());
    }

    void numberExists()
    {
        const long a = InvoiceWrite(0, header(1001), linesOf({"A|1|1|N"}));
        const long b = InvoiceWrite(0, header(1002), linesOf({"B|1|1|N"}));
        // The second argument names an invoice to leave out of the count; -1 leaves none out.
        QVERIFY(InvoiceNumberExists(1001, -1));
        // 1001 belongs to invoice a itself, so it is not reported as taken when that same invoice
        // is checked.
        QVERIFY(!InvoiceNumberExists(1001, a));   // re-saving under its own number
        QVERIFY(InvoiceNumberExists(1001, b));
        QVERIFY(!InvoiceNumberExists(1003, -1));
        // Numbers are matched exactly: 1001.5 does not find 1001.
        QVERIFY(!InvoiceNumberExists(1001.5, -1));
        QVERIFY(msgs->shown.isEmpty());
        // Starts as true so the next call is seen to clear the flag when the count succeeds.
        bool failed = true;
        QVERIFY(!InvoiceNumberExists(1003, -1, &failed));
        QVERIFY(!failed);

        // A count that cannot be made is reported and flagged, never taken for a free number.
        CompanyDb->Execute(QStringLiteral("ALTER TABLE Invoices RENAME COLUMN InvoiceNumber TO Numero"));
        QVERIFY(!InvoiceNumberExists(1001, -1, &failed));
        QVERIFY(failed);
        QCOMPARE(msgs->shown.size(), 1);
    }

    void failureRollsBackEverything_data()
    {
        QTest::addColumn<bool>("existing");
        // The event, table and condition describe when the database refuses a write. "third" fails
        // the third line insert after two lines are already in; the UPDATE row fails when the next
        // number is stored.
        QTest::addColumn<QString>("event");   // where the disk fills up
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("when");
        const QString lines = QStringLiteral("Invoice Details"), third = QStringLiteral("NEW.InvoiceLine = 'third'");
        QTest::newRow("new invoice") << false << "INSERT" << lines << third;
        QTest::newRow("existing invoice") << true << "INSERT" << lines << third;
        QTest::newRow("new invoice, next number") << false << "UPDATE" << "Company Details" << "";
    }

    void failureRollsBackEverything()
    {
        QFETCH(bool, existing);
        QFETCH(QString, event);
        QFETCH(QString, table);
        QFETCH(QString, when);
        // In the existing case, an invoice with one "Kept" line is written first and then
        // rewritten. Otherwise id 0 makes the failing write a new invoice.
        const long id = existing ? InvoiceWrite(0, header(1001), linesOf({"Kept|1|10|Y"})) : 0;
        const double next = CompanyDetails.NextInvoiceNumber;
        const qlonglong invoices = countOf(QStringLiteral("Invoices"));
        Fixtures::refuseWrites(*CompanyDb, event, table, when, QStringLiteral("database or disk is full"));
        // Clears whatever setup showed, so the check below sees only what the failing write shows.
        msgs->clear();

        // The cause reaches the caller, who reports it once; nothing is shown on the way.
        bool thrown = false;
        try {
            // The rewrite also changes the number to 2000 and the customer to 9. The checks below
            // prove none of that stays.
            InvoiceWrite(id, header(2000, 9), linesOf({"first|1|1|N", "second|1|2|N", "third|1|3|N"}));
        } catch (const DbError& e) {
            thrown = true;
            QVERIFY2(e.description().contains(QStringLiteral("disk is full")), qPrintable(e.description()));
        }
        QVERIFY(thrown);
        // No prompt was shown on the way; the DbError is left for the caller to report.
        QCOMPARE(msgs->prompts(), QStringList());
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        // The in-memory counter is back to its earlier value, not only the stored one.
        QCOMPARE(CompanyDetails.NextInvoiceNumber, next);
        QCOMPARE(storedNextNumber(), next);
        QCOMPARE(countOf(QStringLiteral("Invoices")), invoices);
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM Invoices WHERE InvoiceNumber = 2000")).toLongLong(), 0);
        // For an existing invoice, the lines deleted during the rewrite are back; storedLines(0)
        // is empty for a new one.
        QCOMPARE(storedLines(id), existing ? QStringList{"Kept|1|10|Y"} : QStringList{});
        QCOMPARE(countOf(QStringLiteral("[Invoice Details]")), existing ? 1 : 0);

        // The next save works as if the failed one had never been tried.
        Fixtures::allowWrites(*CompanyDb, table);
        // Number 2000 is free again after the rollback, and the counter now moves by one from its
        // old value.
        const long again = InvoiceWrite(0, header(2000), linesOf({"third|1|3|N"}));
        QCOMPARE(storedLines(again), QStringList{"third|1|3|N"});
        QCOMPARE(CompanyDetails.NextInvoiceNumber, next + 1);
    }

    // A line text past its column's 60 characters (set by a tool past the grid's limit) is
    // refused with the invoice whole; 60 are taken.
    void lineTextHeldToItsColumn()
    {
        const qlonglong invoices = countOf(QStringLiteral("Invoices"));
        // One character past the column's 60.
        const QString tooLong = QString(61, QLatin1Char('W'));
        long number = 0;
        try {
            // The first line fits and only the second is too long. The counts below prove the
            // first line and the invoice were rolled back as well.
            InvoiceWrite(0, header(2000), linesOf({QStringLiteral("first|1|1|N"), tooLong + "|1|2|N"}));
        } catch (const DbError& e) {
            number = e.number();
        }
        QCOMPARE(number, DbErr::FieldTooSmall);
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        QCOMPARE(countOf(QStringLiteral("Invoices")), invoices);
        QCOMPARE(countOf(QStringLiteral("[Invoice Details]")), qlonglong(0));

        // Exactly 60 characters is the largest text the column takes.
        const QString fits = QString(60, QLatin1Char('W'));
        const long id = InvoiceWrite(0, header(2000), linesOf({fits + "|1|2|N"}));
        QCOMPARE(storedLines(id), QStringList{fits + "|1|2|N"});
    }

    void goneInvoiceIsNotWritten()
    {
        const long id = InvoiceWrite(0, header(1001), linesOf({"A|1|1|N"}));
        // The invoice is removed behind the store's back, as another user could remove it.
        CompanyDb->Execute(QStringLiteral("DELETE FROM Invoices WHERE InvoiceId = ?"), {qlonglong(id)});
        const double next = CompanyDetails.NextInvoiceNumber;

        long number = 0;
        try {
            // Writing to the deleted id fails with RecordDeleted instead of creating the invoice
            // again under a new id.
            InvoiceWrite(id, header(1001), linesOf({"B|2|2|Y"}));
        } catch (const DbError& e) {
            number = e.number();
        }
        QCOMPARE(number, DbErr::RecordDeleted);
        QCOMPARE(countOf(QStringLiteral("Invoices")), 0);
        QCOMPARE(countOf(QStringLiteral("[Invoice Details]")), 0);
        // The failed write leaves the counter where it was.
        QCOMPARE(CompanyDetails.NextInvoiceNumber, next);
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
    }

    void invoiceGetComputesPrintedTotals()
    {
        // Stored totals that disagree with the lines, a Null payments total, and lines
        // written in an order that is neither alphabetical nor by amount.
        CompanyDb->Execute(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, Discount, "
                                          "TaxRate, SubTotal, TaxTotal, GrandTotal, TotalPayments) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {1234.0, 7, QDate(2026, 1, 31), 10.0, 7.25, 999.0, 99.0, 1098.0, QVariant()});
        // The invoice just inserted has the largest id.
        const long id = long(value(QStringLiteral("SELECT max(InvoiceId) FROM Invoices")).toLongLong());
        const QString insert = QStringLiteral(
            "INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, taxable) VALUES (?, ?, ?, ?, ?)");
        // The lines are inserted as Zeta (Null quantity, taxable), Alpha (3 at 19.99, untaxed) and
        // Mid (quantity 0, taxable). Load order should follow insertion, not name or amount.
        CompanyDb->Execute(insert, {qlonglong(id), QStringLiteral("Zeta"), QVariant(), 40.0, true});
        CompanyDb->Execute(insert, {qlonglong(id), QStringLiteral("Alpha"), 3.0, 19.99, false});
        CompanyDb->Execute(insert, {qlonglong(id), QStringLiteral("Mid"), 0.0, 10.0, true});
        // Requeried so InvoiceGet can find the invoice inserted by SQL.
        InvoicesView->Requery();

        QVERIFY(InvoiceGet(id));
        const InvoiceRecord& inv = CurrentInvoice;
        QCOMPARE(inv.InvoiceId, id);
        QCOMPARE(inv.InvoiceNumber, 1234.0);
        QCOMPARE(inv.CustomerId, 7L);
        QCOMPARE(inv.InvoiceDate, QDate(2026, 1, 31));
        // A Null TotalPayments is loaded as 0.
        QCOMPARE(inv.TotalPayments, 0.0);
        QCOMPARE(inv.LineCount, 3);
        QCOMPARE(int(InvoiceLines.size()), 3);
        const char* texts[] = {"Zeta", "Alpha", "Mid"};
        const double quantities[] = {0, 3, 0};
        // Zeta: 1 × 40 less 10% = 36. Alpha: 3 × 19.99 = 59.97, less 10% = 53.973, shown as 53.97.
        // Mid: 1 × 10 less 10% = 9.
        const double totals[] = {36, 53.97, 9};   // Null and 0 count one unit; 10% off each, in cents
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(InvoiceLines[i].InvoiceLine, QString::fromLatin1(texts[i]));
            QCOMPARE(InvoiceLines[i].Quantity, quantities[i]);
            QVERIFY(std::abs(InvoiceLines[i].LineTotal - totals[i]) < 1e-9);
        }
        QVERIFY(InvoiceLines[0].Taxable && !InvoiceLines[1].Taxable);
        // 36 + 53.97 + 9 = 98.97, computed from the lines. The stored 999 is ignored.
        QCOMPARE(inv.SubTotal, 98.97);
        // 45 taxable at 7.25% is 3.2625: the printed invoice charges 3.26.
        QCOMPARE(inv.TaxTotal, 3.26);
        // 98.97 + 3.26 = 102.23; the stored 1098 is ignored.
        QCOMPARE(inv.GrandTotal, 102.23);
        QVERIFY(msgs->shown.isEmpty());
    }

    void invoiceGetMessages()
    {
        // An id that was never stored fails with one message titled from InvoiceGet, and
        // CurrentInvoice's id reads 0 afterwards.
        QVERIFY(!InvoiceGet(4242));
        QCOMPARE(msgs->prompts(), QStringList{"No Invoice record found for Invoice: 4242"});
        QVERIFY(msgs->last().title.endsWith(QStringLiteral(" InvoiceGet")));
        QCOMPARE(CurrentInvoice.InvoiceId, 0L);

        // The header says SubTotal 500 but the invoice has no lines at all.
        CompanyDb->Execute(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, SubTotal, TaxRate) "
                                          "VALUES (77, 7, 500, 10)"));
        const long id = long(value(QStringLiteral("SELECT max(InvoiceId) FROM Invoices")).toLongLong());
        InvoicesView->Requery();
        msgs->clear();
        // The invoice itself is found, so InvoiceGet succeeds, but the missing lines raise a
        // message from InvoiceLoad. The totals come out 0 from the empty lines, not the stored
        // 500.
        QVERIFY(InvoiceGet(id));
        QCOMPARE(msgs->prompts(), QStringList{"no Invoices detail records found for Invoice: " + QString::number(id)});
        QVERIFY(msgs->last().title.endsWith(QStringLiteral(" InvoiceLoad")));
        QCOMPARE(CurrentInvoice.InvoiceId, id);
        QCOMPARE(CurrentInvoice.LineCount, 0);
        QCOMPARE(CurrentInvoice.SubTotal, 0.0);
        QCOMPARE(CurrentInvoice.GrandTotal, 0.0);
    }

    void deleteTakesLinesButNeverAPayment()
    {
        const long id = InvoiceWrite(0, header(1001), linesOf({"A|1|1|N", "B|2|2|Y"}));
        const long kept = InvoiceWrite(0, header(1002), linesOf({"C|1|1|N"}));
        // Payments that add up to nothing are payments all the same.
        const long reversed = InvoiceWrite(0, header(1003), linesOf({"D|1|50|N"}));
        // +50 then -50: the payments total 0, but two payment rows exist.
        for (double amount : {50.0, -50.0})
            CompanyDb->Execute(QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentAmount) VALUES (?, ?)"),
                               {qlonglong(reversed), amount});

        // Both as read before anyone else changed them.
        QVERIFY(!InvoiceRowDelete(reversed, 1003, 0));
        QCOMPARE(storedLines(reversed), QStringList{"D|1|50|N"});
        QCOMPARE(countOf(QStringLiteral("Payments")), 2);

        // An invoice without payments is deleted along with its lines.
        QVERIFY(InvoiceRowDelete(id, 1001, 0));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM Invoices WHERE InvoiceId = ?"), {qlonglong(id)}).toLongLong(), 0);
        QCOMPARE(storedLines(id), QStringList{});
        // The delete reaches only the given invoice's lines.
        QCOMPARE(storedLines(kept), QStringList{"C|1|1|N"});
        QVERIFY(!InvoiceGet(id));   // the kept list no longer offers it
        // Deleting never touches Payments; both rows of the refused invoice remain.
        QCOMPARE(countOf(QStringLiteral("Payments")), 2);
    }
};

// Registers the test class with the registry from common/TestRegistry.h.
TAVREL_TEST(TestInvoiceStore)
#include "tst_invoicestore.moc"
