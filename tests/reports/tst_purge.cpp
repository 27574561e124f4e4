// The purge of paid invoices: which invoices count as paid, the deletion report with what
// goes with each invoice, the questions, the backup copy, and that a failure or No deletes
// nothing.
#include "ReportsTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/BackupRestore.h"
#include "database/company/CompanyBackups.h"
#include "database/company/CompanyDatabase.h"
#include "platform/AppError.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "reports/PaidInvoicePurge.h"
#include <QtTest>
#include <memory>

using MasterdataTest::value;
using ReportsTest::addInvoice;
using ReportsTest::addPayment;
using ReportsTest::insert;

namespace {
// Table names are bracketed because some contain a space, such as "Invoice Details". The result is
// a long so it compares with the L literals.
long count(const char* table)
{
    return value(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(QString::fromLatin1(table))).toInt();
}
}

// Each test opens a fresh company holding one customer and checks PaidInvoicePurge: the choice of
// paid invoices, the deletion report, the scripted answers to its questions, the backup copy, and
// the tables afterwards.
class TestPurge : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Used to find the company's backups and the folder beside the file.
    QString dbPath;
    qlonglong customer = 0;

    // Two paid invoices in March 2026 (on both ends of the month) with a line and a
    // payment each, one owing money, one paid in April.
    void fillMarch()
    {
        // Invoices 1 and 2 fall on the first and last day of March. Each has one line and one
        // payment of its full 100 on its own date.
        int number = 1;
        for (const char* date : {"2026-03-01", "2026-03-31"}) {
            const qlonglong id = addInvoice(customer, number++, QString::fromLatin1(date), 100, 0, 100, 100);
            insert(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice) "
                                  "VALUES (?, 'line', 1, 100)"),
                   {id});
            addPayment(id, QString::fromLatin1(date), 100, QStringLiteral("cash"));
        }
        // The last addInvoice argument is the amount paid: 50 of 100 leaves this invoice owing, so
        // it stays.
        addInvoice(customer, 3, QStringLiteral("2026-03-10"), 100, 0, 100, 50);
        // Fully paid, but dated after the range.
        addInvoice(customer, 4, QStringLiteral("2026-04-01"), 100, 0, 100, 100);
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        dbPath = MasterdataTest::openCompany(*dir);
        customer = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('ACME', 'Acme')"));
    }
    void cleanup()
    {
        CompanyDatabase::closeAll();
        dir.reset();
    }

    void paidInvoices_data()
    {
        QTest::addColumn<double>("grand");
        QTest::addColumn<QVariant>("paid");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("purged");
        // 100.004 against 100 paid is less than a cent apart, so it counts as paid.
        QTest::newRow("paid to the cent") << 100.004 << QVariant(100.0) << "2026-03-15" << true;
        // A full cent still owing keeps the invoice.
        QTest::newRow("a cent owing") << 100.01 << QVariant(100.0) << "2026-03-15" << false;
        // A negative total with an equal negative payment counts as paid.
        QTest::newRow("refunded credit note") << -50.0 << QVariant(-50.0) << "2026-03-15" << true;
        // A null paid amount is not taken as paid, even on a zero total.
        QTest::newRow("no payments recorded") << 0.0 << QVariant() << "2026-03-15" << false;
        // The first and last days are inside the range; the days just outside it are not.
        QTest::newRow("first day") << 10.0 << QVariant(10.0) << "2026-03-01" << true;
        QTest::newRow("last day") << 10.0 << QVariant(10.0) << "2026-03-31" << true;
        QTest::newRow("day before") << 10.0 << QVariant(10.0) << "2026-02-28" << false;
        QTest::newRow("day after") << 10.0 << QVariant(10.0) << "2026-04-01" << false;
    }
    void paidInvoices()
    {
        QFETCH(double, grand);
        QFETCH(QVariant, paid);
        QFETCH(QString, date);
        QFETCH(bool, purged);
        // The figures go in as net, GST 0, total and paid.
        addInvoice(customer, 7, date, grand, 0, grand, paid);
        const auto rows = PaidInvoicePurge::PaidInvoices(*CompanyDb, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(rows.size(), size_t(purged ? 1 : 0));
    }

    // Each invoice with its lines and payments, stored texts on one line each, payments of
    // other dates marked, and the counts.
    void deletionReport()
    {
        // A file may hold a reference longer than its column, which the report cuts; a
        // server holds none, so there it is as long as the column allows.
        const QString ref = Fixtures::onServer() ? QStringLiteral("A REFERENCE ") : QStringLiteral("A REFERENCE LONGER THAN 15");
        const qlonglong longRef =
            insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, 'Long')"), {ref});
        const qlonglong tabbed = insert(QStringLiteral(
            "INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('TAB\tREF', 'Tabbed')"));
        // 1,234,567.50 is fully paid. The line is 2.5 × 493,827 = 1,234,567.50, and the two
        // payments are 1,000,000 + 234,567.50.
        const qlonglong big = addInvoice(longRef, 1001, QStringLiteral("2026-03-02"), 1234567.5, 0, 1234567.5, 1234567.5);
        insert(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice) "
                              "VALUES (?, ?, 2.5, 493827)"),
               {big, QStringLiteral("Two\nlines")});
        // Dated before March, so this payment is starred as outside the chosen dates.
        addPayment(big, QStringLiteral("2026-02-27"), 1000000, QStringLiteral("advance"));
        // The tab in the payment text shows as a blank in the report.
        addPayment(big, QStringLiteral("2026-03-20"), 234567.5, QStringLiteral("cheque\t12"));
        // A credit note with no payments or lines adds one invoice to the count.
        addInvoice(tabbed, 1002, QStringLiteral("2026-03-03"), -50, 0, -50, -50);
        const QString path = dir->filePath(QStringLiteral("delete.txt"));
        // The third argument is the date printed on the report's first line.
        PaidInvoicePurge::ReportData(PaidInvoicePurge::PaidInvoices(*CompanyDb, QDate(2026, 3, 1), QDate(2026, 3, 31)),
                                     path, QDate(2026, 5, 1));
        QCOMPARE(ReportsTest::readAll(path),
                 ReportsTest::crlf({QStringLiteral("DELETE RECORDS AS AT:01-May-26"),
                                    QStringLiteral("1001           ") + ref.left(15).leftJustified(15)
                                        + QStringLiteral("02-Mar-26        $1,234,567.50  $1,234,567.50"),
                                    QStringLiteral("  Line                     2.5    $493,827.00 Two lines"),
                                    QStringLiteral("  Payment *    27-Feb-26        $1,000,000.00 advance"),
                                    QStringLiteral("  Payment      20-Mar-26          $234,567.50 cheque 12"),
                                    QStringLiteral("1002           TAB REF        03-Mar-26              -$50.00        -$50.00"),
                                    QStringLiteral("Invoices: 2   Invoice lines: 1   Payments: 2   Records in all: 5"),
                                    QStringLiteral("* Payments dated outside the chosen dates: 1"),
                                    QStringLiteral("END OF REPORT")}));
    }

    // Paid invoices take their payments of other months with them: the report lists them,
    // and the question counts every kind and says how many lie outside the chosen dates.
    void questionCountsWhatGoes()
    {
        // The invoice is in March, but its only payment is in February.
        const qlonglong early = addInvoice(customer, 1, QStringLiteral("2026-03-05"), 100, 0, 100, 100);
        insert(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice) "
                              "VALUES (?, 'line', 1, 100)"),
               {early});
        addPayment(early, QStringLiteral("2026-02-20"), 100, QStringLiteral("advance"));
        const qlonglong late = addInvoice(customer, 2, QStringLiteral("2026-03-25"), 100, 0, 100, 100);
        // Payments of 40 in March and 60 in April add up to the full 100, so the invoice is paid.
        addPayment(late, QStringLiteral("2026-03-30"), 40, QStringLiteral("first"));
        addPayment(late, QStringLiteral("2026-04-02"), 60, QStringLiteral("second"));
        ScopedScriptedMessages msgs;
        // The answers are No to printing and then No to deleting.
        msgs.answer(Msg::No);
        msgs.answer(Msg::No);
        PaidInvoicePurge::Purge(QStringLiteral("1-Mar-26"), QStringLiteral("31-Mar-26"),
                                dir->filePath(QStringLiteral("backup.tvl")));
        // The messages are the report notice, the question, and the closing notice.
        QCOMPARE(msgs.shown.size(), 3);
        const QString question = msgs.shown.at(1).prompt;
        // The totals are 2 invoices, 1 line and 3 payments, which makes 6. The February and April
        // payments are the 2 outside March.
        QVERIFY2(question.endsWith(QStringLiteral(
                     "A total of 6 records will be deleted: 2 invoices, 1 invoice line and 3 payments. \n"
                     "2 payments are dated outside the chosen dates, so the payment reports of those dates will "
                     "change too. \nDelete records now?")),
                 qPrintable(question));
        // The report goes to delete.txt in the program's writable folder, not beside the backup
        // path.
        const QByteArray report = ReportsTest::readAll(ProgramFolder::writableFile(QStringLiteral("delete.txt")));
        QCOMPARE(report.count("\r\n  Payment *    20-Feb-26"), qsizetype(1));
        QCOMPARE(report.count("\r\n  Payment *    02-Apr-26"), qsizetype(1));
        QCOMPARE(report.count("\r\n  Payment      30-Mar-26"), qsizetype(1));
    }

    void nothingToDelete()
    {
        ScopedScriptedMessages msgs;
        // An invoice that is still owing gives nothing to purge.
        addInvoice(customer, 1, QStringLiteral("2026-03-10"), 100, 0, 100, 50);
        PaidInvoicePurge::Purge(QStringLiteral("1-Mar-26"), QStringLiteral("31-Mar-26"));
        QCOMPARE(msgs.prompts(), QStringList{QStringLiteral("No records requiring deletion found.")});
        // The invoice is still there.
        QCOMPARE(count("Invoices"), 1L);
    }

    void yesDeletesWithLinesAndPayments()
    {
        fillMarch();
        ScopedScriptedMessages msgs;
        msgs.answer(Msg::No);    // no print
        msgs.answer(Msg::Yes);   // delete
        const QString backup = dir->filePath(QStringLiteral("company.before-purge.tvl"));
        PaidInvoicePurge::Purge(QStringLiteral("1-Mar-26"), QStringLiteral("31-Mar-26"), backup);

        QCOMPARE(msgs.shown.size(), 3);
        // The first message announces the spooled report, with No as its default.
        QVERIFY(msgs.shown.at(0).prompt.startsWith(QStringLiteral("A deletion report has been spooled to : ")));
        QCOMPARE(msgs.shown.at(0).defaultAnswer, int(Msg::No));
        const MessageRequest& question = msgs.shown.at(1);
        QVERIFY(question.prompt.contains(QStringLiteral("A total of 6 records will be deleted: 2 invoices, 2 invoice "
                                                        "lines and 2 payments. \nDelete records now?")));
        // The question names the backup path.
        QVERIFY(question.prompt.contains(backup));
        QCOMPARE(question.helpContext, 470L);
        QCOMPARE(question.defaultAnswer, int(Msg::No));
        // The 6 deleted records are 2 invoices, 2 lines and 2 payments.
        QCOMPARE(msgs.shown.at(2).prompt, QStringLiteral("6 records were deleted"));

        QCOMPARE(count("Invoices"), 2L);   // the one owing and April's
        QCOMPARE(count("Invoice Details"), 0L);
        QCOMPARE(count("Payments"), 0L);
        // The backup holds the database as it was before.
        CompanyDatabase::Opened copy = CompanyDatabase::open(backup);
        // The copy still holds all 4 invoices.
        QCOMPARE(copy.db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Invoices"), dbOpenSnapshot)->Field(0).toInt(), 4);
        // So does one among the company's own backups, which a server company does not take.
        CompanyBackups::waitUntilChecked();
        // Backups are listed by the company path.
        const QList<BackupRestore::Backup> backups = BackupRestore::list(dbPath);
        if (Fixtures::onServer()) {
            QVERIFY(backups.isEmpty());
        } else {
            QCOMPARE(backups.size(), 1);
            QCOMPARE(backups.at(0).reason, QStringLiteral("purge"));
            QCOMPARE(backups.at(0).invoices, 4);
            // The company's backup folder is removed so it is not left behind after the test.
            QDir(CompanyBackups::folderFor(dbPath)).removeRecursively();
        }
        QVERIFY(ReportsTest::readAll(ProgramFolder::writableFile(QStringLiteral("delete.txt"))).contains("END OF REPORT"));
    }

    // No to the final question keeps every record and leaves no backup copy behind.
    void noKeepsEverything()
    {
        fillMarch();
        const QString report = ProgramFolder::writableFile(QStringLiteral("delete.txt"));
        // Removing an older report first means the exists check below proves this run wrote one.
        QFile::remove(report);
        ScopedScriptedMessages msgs;
        // The answers are No to printing and No to deleting.
        msgs.answer(Msg::No);
        msgs.answer(Msg::No);
        PaidInvoicePurge::Purge(QStringLiteral("1-Mar-26"), QStringLiteral("31-Mar-26"));
        QCOMPARE(msgs.last().prompt, QStringLiteral("No records were deleted"));
        // All 4 invoices and both payments remain.
        QCOMPARE(count("Invoices"), 4L);
        QCOMPARE(count("Payments"), 2L);
        QVERIFY(QFileInfo::exists(report));
        // The copy would have gone beside the company file.
        QCOMPARE(QFileInfo(dbPath).dir().entryList({QStringLiteral("*.before-purge-*")}, QDir::Files), QStringList());
        // This waits on CompanyBackups before the list is read, as the Yes test does.
        CompanyBackups::waitUntilChecked();
        QVERIFY(BackupRestore::list(dbPath).isEmpty());
    }

    // A backup that cannot be written (after Yes) is said, and No to going on deletes nothing.
    void backupFailure_data()
    {
        QTest::addColumn<int>("goOn");
        QTest::addColumn<long>("left");
        // On stop, all 4 invoices remain. On go on, the 2 that are not paid or not in March
        // remain.
        QTest::newRow("stop") << int(Msg::No) << 4L;
        QTest::newRow("go on") << int(Msg::Yes) << 2L;
    }
    void backupFailure()
    {
        QFETCH(int, goOn);
        QFETCH(long, left);
        fillMarch();
        ScopedScriptedMessages msgs;
        // The answers are No to printing and Yes to deleting, then the row's answer to the
        // backup-failure question.
        msgs.answer(Msg::No);
        msgs.answer(Msg::Yes);
        msgs.answer(goOn);
        // The missing subfolder is never created, so the copy cannot be written there.
        const QString backup = dir->filePath(QStringLiteral("missing/backup.tvl"));
        PaidInvoicePurge::Purge(QStringLiteral("1-Mar-26"), QStringLiteral("31-Mar-26"), backup);
        QVERIFY(msgs.shown.at(1).prompt.endsWith(QStringLiteral("Delete records now?")));
        QVERIFY(msgs.shown.at(2).prompt.startsWith(QStringLiteral("The backup copy of your database could not be written")));
        QCOMPARE(count("Invoices"), left);
        QVERIFY(!QFileInfo::exists(backup));
    }

    // A failure in the middle of the deletion takes back what was already deleted.
    void failureRollsBack()
    {
        fillMarch();
        // Deleting the 31 March invoice is made to fail, which is the second of the two rows
        // found.
        Fixtures::refuseWrites(*CompanyDb, QStringLiteral("DELETE"), QStringLiteral("Invoices"),
                               QStringLiteral("OLD.InvoiceDate = '2026-03-31'"), QStringLiteral("refused"));
        const auto rows = PaidInvoicePurge::PaidInvoices(*CompanyDb, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(rows.size(), size_t(2));
        // The deletion throws AppError partway through.
        QVERIFY_THROWS_EXCEPTION(AppError, PaidInvoicePurge::deleteInvoices(*CompanyWorkspace, *CompanyDb, rows, 1));
        // No transaction is left open.
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        // Every table still has its rows, including those of the invoice that was deleted before
        // the failure.
        QCOMPARE(count("Invoices"), 4L);
        QCOMPARE(count("Invoice Details"), 2L);
        QCOMPARE(count("Payments"), 2L);
    }

    void backupNames()
    {
        // The copy is the file's base name, then ".before-purge-", the time as yyyyMMdd-hhmmss,
        // and the file's extension. Here 2026-03-04 05:06:07 becomes 20260304-050607.
        QCOMPARE(PaidInvoicePurge::backupPathFor(dir->filePath(QStringLiteral("My Co.tvl")), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
                 dir->filePath(QStringLiteral("My Co.before-purge-20260304-050607.tvl")));
        // A server company's copy is a file in the data folder, named after its database.
        const QString server = PaidInvoicePurge::backupPathFor(QStringLiteral("postgresql://ann@db.example:5433/acme"),
                                                               QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        // The name comes from the last part of the address ("acme"), and the folder is the app
        // data location.
        QCOMPARE(server, QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("acme.before-purge-20260304-050607.tvl")));
    }
};

TAVREL_TEST(TestPurge)
#include "tst_purge.moc"
