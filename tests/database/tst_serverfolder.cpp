// A company on a server is opened for work without looking for a folder to write: its
// address names no folder, and none need exist where the program runs.
#include "common/TestRegistry.h"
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
};

TAVREL_TEST(TestServerFolder)
#include "tst_serverfolder.moc"
