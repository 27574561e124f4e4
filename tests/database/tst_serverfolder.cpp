// A company on a server is opened for work without the checks of a file: its address names
// no folder to write, and it has no pages of a file to check.
#include "common/PgTestServer.h"
#include "common/TestRegistry.h"
#include "database/Database.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/Workspace.h"
#include "database/DbError.h"
#include "database/OpenCheck.h"
#include <QtTest>

class TestServerFolder : public QObject
{
    Q_OBJECT

private slots:
    void addressesNeedNoFolder_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("user, host and port") << "postgresql://tavrel@db1:5433/acme";
        QTest::newRow("socket folder") << "postgresql:///acme?host=%2Fvar%2Frun%2Fpostgresql";
        QTest::newRow("short scheme") << "postgres://db1/acme";
    }

    void addressesNeedNoFolder()
    {
        QFETCH(QString, address);
        int asked = 0;
        const auto noFolderWritable = [&asked](const QString&) {
            ++asked;
            return false;
        };
        OpenCheck::requireWritableFolder(address, noFolderWritable);
        QCOMPARE(asked, 0);
        // A file in such a folder is still refused.
        QVERIFY_THROWS_EXCEPTION(DbError, OpenCheck::requireWritableFolder(QStringLiteral("/srv/acme.tvl"), noFolderWritable));
    }

    // A sound company on a server passes the checks at open, and no check runs beside it.
    void serverCompanyPassesTheChecksAtOpen()
    {
        if (!PgTestServer::available())
            QSKIP(PgTestServer::skipReason());
        PgTestServer server;
        PgConnection::createCompany(server.uri(), QString(), PasswordVerifier::databasePassword());
        auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QString(), QString());
        auto db = ws->OpenDatabase(server.uri(), true, false, QStringLiteral(";pwd=") + PasswordVerifier::databasePassword());
        OpenCheck::requireSound(*db);
        QVERIFY(!db->checking());
        QVERIFY(!db->damaged());
    }
};

TAVREL_TEST(TestServerFolder)
#include "tst_serverfolder.moc"
