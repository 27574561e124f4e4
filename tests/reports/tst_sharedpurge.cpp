// The purge of paid invoices in a server company another program has open: refused,
// naming who is in, with nothing deleted; once the other program has closed it, it works.
#include "ReportsTestSupport.h"
#include "common/PgTestServer.h"
#include "common/TestRegistry.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/company/CompanyDatabase.h"
#include "database/Engine.h"
#include "platform/MessageService.h"
#include "reports/PaidInvoicePurge.h"
#include <QSysInfo>
#include <QtTest>
#include <memory>

using MasterdataTest::value;

// Each test gets a fresh temporary folder in dir, which holds the path the purge is given for its
// backup; init makes it, and cleanup drops it after closing every company.
class TestSharedPurge : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init()
    {
        // A second session on the same company is possible only on a server, so the test is
        // skipped unless the fixtures run on one and a test server can be reached.
        if (!Fixtures::onServer() || !PgTestServer::available())
            QSKIP("Several users share a company on a server only; this run is on company files.");
        dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        dir.reset();
    }

    void refusedWhileAnotherIsIn()
    {
        const QString uri = MasterdataTest::openCompany(*dir);
        const qlonglong customer =
            ReportsTest::insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('ACME', 'Acme')"));
        // Invoice and payment are both dated in March, inside the purge range 1-Mar-26 to
        // 31-Mar-26, so without the other session both would be purged.
        const qlonglong paid = ReportsTest::addInvoice(customer, 1, QStringLiteral("2026-03-10"), 100, 0, 100, 100);
        ReportsTest::addPayment(paid, QStringLiteral("2026-03-11"), 100, QStringLiteral("cash"));
        // This second connection to the same company stands for the other program, and it stays
        // open through the first purge.
        auto other = PgConnection::open(uri, QString(), PasswordVerifier::databasePassword());
        // The user name the server gives this session; the refusal must name it together with this
        // machine's host name.
        const QString user = value(QStringLiteral("SELECT session_user")).toString();
        const QString backup = dir->filePath(QStringLiteral("company.before-purge.tvl"));
        {
            // No answer is queued, since the refusal is expected to be the only message the purge
            // shows.
            ScopedScriptedMessages msgs;
            PaidInvoicePurge::Purge(QStringLiteral("1-Mar-26"), QStringLiteral("31-Mar-26"), backup);
            QCOMPARE(msgs.shown.size(), 1);
            const QString said = msgs.last().prompt;
            QVERIFY2(said.startsWith(QStringLiteral("Cannot purge paid invoices while others have the company ")), qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("%1 on host %2 since ").arg(user, QSysInfo::machineHostName())),
                     qPrintable(said));
        }
        // Both rows are still there and no backup file was written, so the refusal comes before
        // the backup and before any delete.
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM Invoices")).toInt(), 1);
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM Payments")).toInt(), 1);
        QVERIFY(!QFile::exists(backup));

        // Dropping the other connection ends its session, but the server may lag, so QTRY_COMPARE
        // polls until only this program's session is listed.
        other.reset();
        QTRY_COMPARE(CompanyDb->Sessions().size(), 1);
        ScopedScriptedMessages msgs;
        // Queued answers are used in the order the purge asks: first whether to print, then
        // whether to delete.
        msgs.answer(Msg::No);    // no print
        msgs.answer(Msg::Yes);   // delete
        PaidInvoicePurge::Purge(QStringLiteral("1-Mar-26"), QStringLiteral("31-Mar-26"), backup);
        // Two records: the one invoice and its one payment.
        QCOMPARE(msgs.last().prompt, QStringLiteral("2 records were deleted"));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM Invoices")).toInt(), 0);
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM Payments")).toInt(), 0);
        // The company is no longer held alone: another program can open it again.
        QVERIFY(PgConnection::open(uri, QString(), PasswordVerifier::databasePassword()));
    }
};

TAVREL_TEST(TestSharedPurge)
#include "tst_sharedpurge.moc"
