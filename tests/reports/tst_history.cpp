// The history of changes: what each kind of action records, that a failed save records
// nothing, and that an undo puts every row back exactly, or is refused and writes nothing.
#include "ReportsTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/History.h"
#include "database/Recordset.h"
#include "database/Layout.h"
#include "database/PasswordVerifier.h"
#include "database/Schema.h"
#include "database/Workspace.h"
#include "database/company/CompanyDatabase.h"
#include "database/company/CompanyHistory.h"
#include "invoicing/InvoiceStore.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/Customers.h"
#include "payments/PaymentPosting.h"
#include "reports/PaidInvoicePurge.h"
#include <QtTest>
#include <functional>
#include <memory>

using MasterdataTest::insert;
using MasterdataTest::value;

namespace {

// Every row of every company table, each value written so that two differ when the values do
// (doubles with all their digits). The next invoice number moves on with every new invoice
// and is never given back, so it is left out.
QStringList tablesNow()
{
    QStringList lines;
    // History tables are skipped, so the sets and rows that an undo writes do not make two
    // snapshots differ.
    for (const QString& table : Schema::tables()) {
        if (Schema::historyTables().contains(table))
            continue;
        // ORDER BY 1 sorts each table by its first column. Two calls then list rows in the same
        // order, and comparing the two lists compares them row by row.
        auto rs = CompanyDb->OpenRecordset(QStringLiteral("SELECT * FROM [%1] ORDER BY 1").arg(table), dbOpenSnapshot,
                                           dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                if (rs->FieldName(i) == QLatin1String("NextInvoiceNumber"))
                    continue;
                const QVariant v = rs->Field(i);
                // With 17 significant digits, 0.1 + 0.2 prints as 0.30000000000000004 and 0.3 as
                // 0.29999999999999999. A value that is put back with any rounding therefore shows
                // up as a difference.
                values << (v.isNull() ? QStringLiteral("NULL")
                           : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                             : v.toString());
            }
            // Each line reads "table:value|value|…", one line per row.
            lines << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return lines;
}

// These count every change set and every change row in the history tables.
// failedSaveRecordsNothing and pruneBeforeADay compare them before and after.
long setCount() { return value(QStringLiteral("SELECT COUNT(*) FROM TavrelChangeSets")).toInt(); }
long rowCount() { return value(QStringLiteral("SELECT COUNT(*) FROM TavrelChangeRows")).toInt(); }

CompanyHistory::Entry newest()
{
    // An empty filter, start 0 and limit 1 return only the newest set. An empty history gives a
    // default Entry instead of failing on first().
    const QList<CompanyHistory::Entry> all = CompanyHistory::list(*CompanyDb, {}, 0, 1);
    return all.isEmpty() ? CompanyHistory::Entry() : all.first();
}

// Operation and table of each row of a set, in order: "I Invoices", "U Company Details".
QStringList shape(qint64 set)
{
    QStringList s;
    for (const CompanyHistory::RowChange& r : CompanyHistory::rows(*CompanyDb, set))
        s << r.operation + QLatin1Char(' ') + r.table;
    // Sorting makes the check independent of the order in which a set stores its rows. For
    // example, an invoice with three lines gives three "I Invoice Details" lines before "I
    // Invoices".
    s.sort();
    return s;
}

// This returns the id of the set that the undo itself writes; undoRestoresTheTables reads that
// set's entry by this id.
qint64 undoNewest() { return CompanyHistory::undo(*CompanyWorkspace, *CompanyDb, newest().id); }

}

// Each slot gets a new company in its own temporary directory from init, filled by
// ReportsTest::fill. cleanup closes the databases before the directory goes.
class TestHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The ids from fill that the slots use: the customers acme and beta, and the invoices inv1001
    // and inv1002.
    ReportsTest::Company c;

    CustomerRecord customer(qlonglong id)
    {
        // CustomerGet loads the record into CurrentCustomer. A copy of it is returned, so editing
        // that copy changes nothing until saveCustomer.
        CustomerGet(long(id));
        return CurrentCustomer;
    }
    void saveCustomer(CustomerRecord record)
    {
        auto table = CompanyDb->OpenRecordset(QStringLiteral("SELECT * FROM Customers "), dbOpenDynaset);
        CompanyWorkspace->BeginTrans();
        try {
            // The last argument is true for a record that already has an id, so an existing
            // customer is written over instead of added.
            CustomerWrite(*table, record, record.CustomerId != 0);
            CompanyWorkspace->CommitTrans();
        } catch (...) {
            // Any exception rolls the transaction back and is rethrown. The caller sees the
            // failure, and no half-written customer stays behind.
            CompanyWorkspace->Rollback();
            throw;
        }
    }
    long newInvoice(double number, int lines)
    {
        InvoiceHeaderInput h;
        h.InvoiceNumber = number;
        h.CustomerId = long(c.acme);
        h.InvoiceDate = QDate(2026, 5, 4);
        std::vector<InvoiceLineInput> rows;
        for (int i = 0; i < lines; ++i)
            rows.push_back({QStringLiteral("Line %1").arg(i), 1.0 + i, 10.1 * (i + 1), i % 2 == 0});
        h.SubTotal = 0;
        for (const InvoiceLineInput& l : rows)
            h.SubTotal += *l.quantity * l.unitPrice;
        // An invoice id of 0 makes a new invoice. The returned id is the one that post and
        // InvoiceRowDelete take.
        return InvoiceWrite(0, h, rows);
    }
    void post(qlonglong invoice, double amount)
    {
        StatementRecord r;
        r.InvoiceId = long(invoice);
        // The grand total and the payments so far are read back from the invoice, so the posted
        // record matches what is stored.
        r.GrandTotal = value(QStringLiteral("SELECT GrandTotal FROM Invoices WHERE InvoiceId = ?"), {invoice}).toDouble();
        r.TotalPayments =
            value(QStringLiteral("SELECT TotalPayments FROM Invoices WHERE InvoiceId = ?"), {invoice}).toDouble();
        r.AmountPaid = amount;
        PaymentsPostWrite(QStringLiteral("cheque 7"), QDate(2026, 6, 1), {r});
    }
    void purgeMarch()
    {
        // Every invoice that PaidInvoices finds paid and dated in March 2026 is deleted in one
        // call.
        PaidInvoicePurge::deleteInvoices(*CompanyWorkspace, *CompanyDb,
                       PaidInvoicePurge::PaidInvoices(*CompanyDb, QDate(2026, 3, 1), QDate(2026, 3, 31)), 1);
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        MasterdataTest::openCompany(*dir);
        c = ReportsTest::fill();
        // This gives inv1001 a detail line that fill does not make.
        insert(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, taxable) "
                              "VALUES (?, 'Consulting', 1, 100, ?)"),
               {c.inv1001, true});
    }
    void cleanup()
    {
        // The company databases are closed before the directory is removed, so no open file is
        // left in it.
        CompanyDatabase::closeAll();
        dir.reset();
    }

    // Each kind of action writes one set, in words, with the rows it wrote.
    void eachActionRecordsItsRows()
    {
        CustomerRecord acme = customer(c.acme);
        acme.CustomerName = QStringLiteral("Acme & Sons");
        saveCustomer(acme);
        CompanyHistory::Entry e = newest();
        QCOMPARE(e.action, QStringLiteral("Saved customer ACME"));
        QCOMPARE(e.kind, QLatin1String(History::kCustomer));
        QVERIFY(!e.user.isEmpty());
        // The set must be stamped within two minutes of now.
        QVERIFY(qAbs(e.at.secsTo(QDateTime::currentDateTime())) < 120);
        const QList<CompanyHistory::RowChange> rows = CompanyHistory::rows(*CompanyDb, e.id);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].operation, QStringLiteral("U"));
        QCOMPARE(rows[0].record, QStringLiteral("Customer ACME"));
        QCOMPARE(rows[0].before.value(QLatin1String("CustomerName")).toString(), QStringLiteral("Acme Ltd"));
        QCOMPARE(rows[0].after.value(QLatin1String("CustomerName")).toString(), QStringLiteral("Acme & Sons"));
        // changedFields lists only the fields whose before and after values differ. CustomerName
        // is listed; CustomerRef, which stayed the same, is not.
        QVERIFY(CompanyHistory::changedFields(rows[0]).contains(QStringLiteral("CustomerName")));
        QVERIFY(!CompanyHistory::changedFields(rows[0]).contains(QStringLiteral("CustomerRef")));

        const long invoice = newInvoice(2001, 3);
        e = newest();
        QCOMPARE(e.action, QStringLiteral("Saved invoice 2001"));
        // Saving an invoice with three lines records five rows: one insert per detail line, the
        // invoice insert, and one update of Company Details.
        QCOMPARE(shape(e.id), (QStringList{QStringLiteral("I Invoice Details"), QStringLiteral("I Invoice Details"),
                                           QStringLiteral("I Invoice Details"), QStringLiteral("I Invoices"),
                                           QStringLiteral("U Company Details")}));

        post(invoice, 12.5);
        e = newest();
        // The action text shows the amount with two decimals and the customer name as it is at
        // posting time, "Acme & Sons" from the save above.
        QCOMPARE(e.action, QStringLiteral("Posted payment of $12.50 from Acme & Sons"));
        QCOMPARE(shape(e.id), (QStringList{QStringLiteral("I Payments"), QStringLiteral("U Invoices")}));

        QVERIFY(InvoiceRowDelete(long(c.inv1002), 1002, 0));
        e = newest();
        QCOMPARE(e.action, QStringLiteral("Deleted invoice 1002"));
        // Deleting inv1002 records a set with a single row for the invoice.
        QCOMPARE(shape(e.id), QStringList{QStringLiteral("D Invoices")});

        purgeMarch();
        e = newest();
        QCOMPARE(e.action, QStringLiteral("Deleted 1 paid invoice"));
        // A purge is a kind of its own. Its one set holds the deleted detail, invoice and payment
        // rows together.
        QCOMPARE(e.kind, QLatin1String(History::kPurge));
        QCOMPARE(shape(e.id), (QStringList{QStringLiteral("D Invoice Details"), QStringLiteral("D Invoices"),
                                           QStringLiteral("D Payments")}));
    }

    // A save that fails leaves no trace in the history either.
    void failedSaveRecordsNothing()
    {
        const long sets = setCount();
        const long rows = rowCount();
        // Every insert into Invoice Details now fails with "disk full", so the save throws partway
        // through.
        Fixtures::refuseWrites(*CompanyDb, QStringLiteral("INSERT"), QStringLiteral("Invoice Details"), QString(),
                               QStringLiteral("disk full"));
        QVERIFY_THROWS_EXCEPTION(DbError, newInvoice(2002, 2));
        // Writes are allowed again before anything else, so the counts below and the next save are
        // not affected by the refusal.
        Fixtures::allowWrites(*CompanyDb, QStringLiteral("Invoice Details"));
        // Equal counts show that neither a set nor any row of the failed save was kept.
        QCOMPARE(setCount(), sets);
        QCOMPARE(rowCount(), rows);
        // Nothing half-open stays behind: the next save is recorded as usual.
        newInvoice(2002, 2);
        QCOMPARE(newest().action, QStringLiteral("Saved invoice 2002"));
    }

    // Undo puts every table back exactly as it was, and is itself a change that says so.
    void undoRestoresTheTables_data()
    {
        // Each row's number picks one branch of the switch in undoRestoresTheTables.
        QTest::addColumn<int>("action");
        QTest::newRow("customer changed") << 0;
        QTest::newRow("customer deleted") << 1;
        QTest::newRow("invoice added") << 2;
        QTest::newRow("invoice changed") << 3;
        QTest::newRow("invoice deleted") << 4;
        QTest::newRow("payment posted") << 5;
        QTest::newRow("paid invoices purged") << 6;
    }
    void undoRestoresTheTables()
    {
        QFETCH(int, action);
        // The spare customer is added before the snapshot, so it is part of "before". Case 1
        // deletes it. Its credit limit of 0.1 also tests a double in the comparison.
        const qlonglong spare = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName, CreditLimit) "
                                                      "VALUES ('SPARE', 'Spare', 0.1)"));
        const QStringList before = tablesNow();
        switch (action) {
        case 0: {
            CustomerRecord acme = customer(c.acme);
            acme.CustomerName = QStringLiteral("Changed");
            // 1234567.891 here and 0.1 + 0.2 in case 3 are values whose 17-digit text would show
            // any rounding on the way back.
            acme.CreditLimit = 1234567.891;
            saveCustomer(acme);
            break;
        }
        case 1:
            CustomerRowDelete(long(spare), 0, QStringLiteral("SPARE"));
            break;
        case 2:
            newInvoice(3001, 4);
            break;
        case 3: {
            InvoiceHeaderInput h;
            h.InvoiceNumber = 1001;
            h.CustomerId = long(c.beta);
            h.InvoiceDate = QDate(2026, 3, 2);
            h.SubTotal = 0.1 + 0.2;
            // This rewrites inv1001 in place: it moves to beta with a new date and a single line
            // of 3 × 0.1.
            InvoiceWrite(long(c.inv1001), h, {{QStringLiteral("Other"), 3.0, 0.1, true}});
            break;
        }
        case 4:
            QVERIFY(InvoiceRowDelete(long(c.inv1002), 1002, 0));
            break;
        case 5:
            post(c.inv1002, 0.07);
            break;
        case 6:
            purgeMarch();
            break;
        }
        // The action must have changed some table. Otherwise the later check that the tables match
        // "before" would prove nothing.
        QVERIFY(tablesNow() != before);
        // The text and id are read before the undo, because the undo's own set then becomes the
        // newest.
        const QString done = newest().action;
        const qint64 undoneSet = newest().id;
        const qint64 undo = undoNewest();
        QCOMPARE(tablesNow(), before);
        const CompanyHistory::Entry e = CompanyHistory::entry(*CompanyDb, undo);
        QCOMPARE(e.action, QStringLiteral("Undid: ") + done);
        // The undone set now points to the set that undid it.
        QCOMPARE(CompanyHistory::entry(*CompanyDb, undoneSet).undoneBy, undo);
        // Undone once, it is not undone again; the undo itself can be.
        QVERIFY_THROWS_EXCEPTION(DbError, CompanyHistory::undo(*CompanyWorkspace, *CompanyDb, undoneSet));
        // Undoing the undo applies the change again, so the tables differ from "before" once more.
        CompanyHistory::undo(*CompanyWorkspace, *CompanyDb, undo);
        QVERIFY(tablesNow() != before);
    }

    // A row changed since cannot go back: refused, naming the record and the later change,
    // and nothing is written.
    void undoRefusedAfterALaterChange()
    {
        CustomerRecord acme = customer(c.acme);
        acme.CustomerName = QStringLiteral("First");
        saveCustomer(acme);
        // The first save's id is kept. The second save then changes the same row, so the first can
        // no longer be put back.
        const qint64 first = newest().id;
        acme = customer(c.acme);
        acme.CreditLimit = 99;
        saveCustomer(acme);
        const QStringList now = tablesNow();
        const long sets = setCount();
        try {
            CompanyHistory::undo(*CompanyWorkspace, *CompanyDb, first);
            QFAIL("the undo went through");
        } catch (const DbError& e) {
            // The error names the record and quotes the action of the set that is blocking it.
            QCOMPARE(e.number(), DbErr::RowChanged);
            QVERIFY2(e.description().contains(QStringLiteral("Customer ACME was changed since")), qPrintable(e.description()));
            QVERIFY2(e.description().contains(QStringLiteral("\"Saved customer ACME\"")), qPrintable(e.description()));
        }
        // Both the tables and the number of sets are unchanged, so a refused undo writes nothing,
        // not even a set of its own.
        QCOMPARE(tablesNow(), now);
        QCOMPARE(setCount(), sets);
    }

    // Putting a row back keeps the rules a save keeps.
    void undoKeepsTheRulesOfASave()
    {
        QVERIFY(InvoiceRowDelete(long(c.inv1002), 1002, 0));
        const qint64 deleted = newest().id;
        // Another invoice took its number meanwhile.
        newInvoice(1002, 1);
        try {
            CompanyHistory::undo(*CompanyWorkspace, *CompanyDb, deleted);
            QFAIL("the undo went through");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), DbErr::DuplicateValue);
            QVERIFY(e.description().contains(QStringLiteral("You must enter a unique invoice number")));
        }
        // Only the new invoice holds 1002.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvoiceNumber = 1002")).toInt(), 1);

        // Its customer was deleted meanwhile.
        const long added = newInvoice(6001, 2);
        QVERIFY(InvoiceRowDelete(added, 6001, 0));
        const qint64 invoiceGone = newest().id;
        // ACME's payments are removed before its invoices, since payments refer to invoices by
        // InvoiceId. This clears the way for deleting the customer.
        CompanyDb->Execute(QStringLiteral("DELETE FROM Payments WHERE InvoiceId IN (SELECT InvoiceId FROM Invoices "
                                          "WHERE CustomerId = ?)"),
                           {c.acme});
        CompanyDb->Execute(QStringLiteral("DELETE FROM Invoices WHERE CustomerId = ?"), {c.acme});
        CustomerRowDelete(long(c.acme), 0, QStringLiteral("ACME"));
        try {
            // The undo is refused because the invoice's customer is gone. The error names the
            // later "Deleted customer ACME" set.
            CompanyHistory::undo(*CompanyWorkspace, *CompanyDb, invoiceGone);
            QFAIL("the undo went through");
        } catch (const DbError& e) {
            QVERIFY2(e.description().contains(QStringLiteral("customer of Invoice 6001 was deleted")),
                     qPrintable(e.description()));
            QVERIFY2(e.description().contains(QStringLiteral("Deleted customer ACME")), qPrintable(e.description()));
        }
        QVERIFY(value(QStringLiteral("SELECT InvoiceId FROM Invoices WHERE InvoiceNumber = 6001")).isNull());
    }

    // A company file made before the history opens as it is, gets the history's tables at its
    // first recorded change, and still opens after.
    void olderFileGetsItsHistory()
    {
        // This test edits the company file directly, so it does not run against a server.
        if (Fixtures::onServer())
            QSKIP("a company file's own layout");
        const QString path = CompanyDb->path();
        CompanyDatabase::closeAll();
        {
            // A bare workspace opens the file and drops both history tables. The block ends before
            // the company is opened again.
            auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QString(), QString());
            auto db = ws->OpenDatabase(path, true, false, QStringLiteral(";pwd=") + PasswordVerifier::defaultPassword());
            db->Execute(QStringLiteral("DROP TABLE TavrelChangeRows; DROP TABLE TavrelChangeSets"));
        }
        CompanyDatabase::install(CompanyDatabase::open(path));
        // A file without the history tables opens with no layout problems and a history that is
        // empty.
        QCOMPARE(Layout::problems(CompanyDb->handle()), QStringList());
        QCOMPARE(History::size(*CompanyDb), (QPair<qint64, qint64>(0, 0)));
        newInvoice(7001, 2);
        CompanyDatabase::closeAll();
        CompanyDatabase::install(CompanyDatabase::open(path));
        QCOMPARE(Layout::problems(CompanyDb->handle()), QStringList());
        QCOMPARE(newest().action, QStringLiteral("Saved invoice 7001"));
        // The first recorded save creates the tables. Invoice 7001 with two lines gives 4 rows:
        // two detail inserts, the invoice insert and the Company Details update.
        QCOMPARE(History::size(*CompanyDb).second, 4);
    }

    // The list: newest first, filtered by words, kind, record and dates, a page at a time.
    void listFilters()
    {
        CustomerRecord beta = customer(c.beta);
        // A name containing '%' gives the '%' search below something to find if it were taken as a
        // wildcard.
        beta.CustomerName = QStringLiteral("Beta 100% sure");
        saveCustomer(beta);
        newInvoice(4001, 1);
        newInvoice(4002, 1);
        // Lists the action text of each set that the filter lets through, newest first, up to the
        // limit.
        const auto actions = [](const CompanyHistory::Filter& f, int limit = 50) {
            QStringList a;
            for (const CompanyHistory::Entry& e : CompanyHistory::list(*CompanyDb, f, 0, limit))
                a << e.action;
            return a;
        };
        QCOMPARE(actions({}), (QStringList{QStringLiteral("Saved invoice 4002"), QStringLiteral("Saved invoice 4001"),
                                         QStringLiteral("Saved customer =BETA")}));
        CompanyHistory::Filter f;
        f.search = QStringLiteral("4001");
        QCOMPARE(actions(f), QStringList{QStringLiteral("Saved invoice 4001")});
        f.search = QStringLiteral("%");   // a wildcard is a character like any other
        // '%' matches none of the three actions, so it is not treated as "match anything".
        QCOMPARE(actions(f), QStringList());
        f = {};
        f.kind = QLatin1String(History::kCustomer);
        QCOMPARE(actions(f), QStringList{QStringLiteral("Saved customer =BETA")});
        f = {};
        f.table = QStringLiteral("Customers");
        // Table and key together keep only the sets that touch that one record.
        f.key = c.beta;
        QCOMPARE(actions(f), QStringList{QStringLiteral("Saved customer =BETA")});
        f = {};
        // A start date of tomorrow leaves nothing. A range from today to today holds all three
        // sets, so the end date covers the whole day.
        f.from = QDate::currentDate().addDays(1);
        QCOMPARE(actions(f), QStringList());
        f.from = QDate::currentDate();
        f.to = QDate::currentDate();
        QCOMPARE(actions(f).size(), 3);
        // The next page starts after the last set shown.
        const QList<CompanyHistory::Entry> page = CompanyHistory::list(*CompanyDb, {}, 0, 2);
        // The second argument is the id to continue after. The page of two leaves one set, the
        // oldest.
        const QList<CompanyHistory::Entry> next = CompanyHistory::list(*CompanyDb, {}, page.last().id, 2);
        QCOMPARE(next.size(), 1);
        QCOMPARE(next.first().action, QStringLiteral("Saved customer =BETA"));
    }

    // Pruning takes the sets made before the day, with their rows.
    void pruneBeforeADay()
    {
        newInvoice(5001, 2);
        newInvoice(5002, 2);
        const qint64 old = CompanyHistory::list(*CompanyDb, {}, 0, 2).last().id;
        // The older set is stamped one second before the day used below, so only it falls before 2
        // February 2025.
        CompanyDb->Execute(QStringLiteral("UPDATE TavrelChangeSets SET ChangedAt = ? WHERE ChangeSetId = ?"),
                           {QStringLiteral("2025-01-31 23:59:59"), old});
        // pruneBefore returns the number of sets removed, 1 here. The set's rows go with it, and
        // the newer set and its rows stay.
        QCOMPARE(History::pruneBefore(*CompanyWorkspace, *CompanyDb, QDate(2025, 2, 1)), 1L);
        QCOMPARE(setCount(), 1L);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TavrelChangeRows WHERE ChangeSetId = ?"), {old}).toInt(), 0);
        QVERIFY(rowCount() > 0);
    }
};

TAVREL_TEST(TestHistory)
#include "tst_history.moc"
