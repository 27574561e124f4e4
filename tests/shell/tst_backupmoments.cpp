// The company's backups taken as the program opens and closes companies: at the open (once a
// day), at the close after changes, and when another company takes its place.
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/BackupRestore.h"
#include "database/company/CompanyBackups.h"
#include "database/company/CompanyDatabase.h"
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// Gives the reasons of a company's backups; prepend reverses the order BackupRestore::list
// returns, which the rows of moments_data expect to be oldest first.
QStringList reasons(const QString& company)
{
    // Called before listing, so the list is read only after pending backup checks have finished.
    CompanyBackups::waitUntilChecked();
    QStringList list;
    for (const BackupRestore::Backup& b : BackupRestore::list(company))
        list.prepend(b.reason);
    return list;
}

// A single update to the company details is enough to count as a change, which the rows expect to
// add a "closed" backup.
void change() { CompanyDb->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyNumber = ?"), {QStringLiteral("Changed")}); }
}

class TestBackupMoments : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        CompanyBackups::setAutomatic(true);
        // With the clock fixed at 9:00 on one day, opening the same company again is always on the
        // same day, so a second "opened" backup must not appear.
        CompanyBackups::setClock([] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0)); });
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        // Closing may still lead to a backup, so the wait comes after closeAll and before
        // automatic backups are turned off and the clock is reset for later tests.
        CompanyBackups::waitUntilChecked();
        CompanyBackups::setAutomatic(false);
        CompanyBackups::setClock({});
        // The backup folder of each company path is found through folderFor and removed, so the
        // next row starts with no backups for either company.
        for (const QString& name : {QStringLiteral("company.tvl"), QStringLiteral("b/company.tvl")})
            QDir(CompanyBackups::folderFor(dir->filePath(name))).removeRecursively();
    }

    // What is done with company A, and the backups A and B have then, oldest first.
    void moments_data()
    {
        QTest::addColumn<QString>("steps");   // o: open A, c: change, x: close, b: open B
        QTest::addColumn<QStringList>("ofA");
        QTest::addColumn<QStringList>("ofB");
        const QString opened = QStringLiteral("opened"), closed = QStringLiteral("closed");
        QTest::newRow("opened") << "o" << QStringList{opened} << QStringList{};
        // Closing with nothing changed adds no backup.
        QTest::newRow("closed unchanged") << "ox" << QStringList{opened} << QStringList{};
        QTest::newRow("closed after a change") << "ocx" << QStringList{opened, closed} << QStringList{};
        QTest::newRow("opened again the same day") << "ocxo" << QStringList{opened, closed} << QStringList{};
        // Installing B while A has a change gives A a "closed" backup, just as an explicit close
        // would, and gives B its own "opened" one.
        QTest::newRow("another company after a change") << "ocb" << QStringList{opened, closed} << QStringList{opened};
        QTest::newRow("another company, nothing changed") << "ob" << QStringList{opened} << QStringList{opened};
    }

    void moments()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, ofA);
        QFETCH(QStringList, ofB);
        if (Fixtures::onServer())
            QSKIP("backups of a server company are the server's");
        // B lives in the subfolder "b", so the two companies share the file name company.tvl but
        // keep separate files and backups.
        QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("b")));
        const QString a = Fixtures::copyTo(Fixtures::templatePath(), *dir, QStringLiteral("company.tvl"));
        const QString b = Fixtures::copyTo(Fixtures::templatePath(), *dir, QStringLiteral("b/company.tvl"));
        for (const QChar step : steps) {
            switch (step.toLatin1()) {
            // install puts the opened company in place of the current one; for 'b' this is another
            // company taking A's place.
            case 'o': CompanyDatabase::install(CompanyDatabase::open(a)); break;
            case 'b': CompanyDatabase::install(CompanyDatabase::open(b)); break;
            case 'c': change(); break;
            case 'x': CompanyDatabase::closeAll(); break;
            }
        }
        QCOMPARE(reasons(a), ofA);
        QCOMPARE(reasons(b), ofB);
    }
};

TAVREL_TEST(TestBackupMoments)
#include "tst_backupmoments.moc"
