// Brimlet backs a company file up before it compacts or repairs it: the backup holds the
// file as it was. A damaged file gets none and no word of it (the repair keeps it aside).
#include "UtilityFixture.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/BackupRestore.h"
#include "database/company/CompanyBackups.h"
#include "utilities/DatabaseTasks.h"
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Each data row compacts or repairs a fresh copy of the sample company, then checks the backups
// that BackupRestore lists for that path and the messages passed to the teller.
class TestBackupsBefore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Collects every message CompanyBackups hands to the teller installed in init; every row
    // expects it to stay empty.
    QStringList told;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        told.clear();
        CompanyBackups::setTeller([this](const QString& m) { told << m; });
        // The teller and the told state are both reset before each row, so a message from an
        // earlier row cannot be seen here.
        CompanyBackups::resetTold();
    }

    void cleanup()
    {
        // The backup folder is found from the company path by folderFor and removed on its own, so
        // one row's backup is not counted in the next row, which expects exactly one.
        QDir(CompanyBackups::folderFor(dir->filePath(QStringLiteral("company.tvl")))).removeRecursively();
        CompanyBackups::setTeller({});
        CompanyBackups::resetTold();
    }

    void before_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("compact") << "compact" << false;
        QTest::newRow("repair") << "repair" << false;
        QTest::newRow("repair of a damaged file") << "repair" << true;
    }

    void before()
    {
        QFETCH(QString, work);
        QFETCH(bool, damaged);
        if (Fixtures::onServer())
            QSKIP("backups of a server company are the server's");
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("company.tvl"));
        // The invoice count is read from the copy read-only, before any work, so the backup's
        // recorded count can be compared with the file as it was.
        qlonglong invoices = 0;
        {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Invoices", -1, &st, nullptr);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            invoices = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
        if (damaged) {
            QFile f(path);
            // Damage lands at the middle of the file: for a 1,000,000-byte file, 8192 bytes of
            // 0xA5 go to offsets 500,000 to 508,191.
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(f.size() / 2));
            f.write(QByteArray(8192, char(0xA5)));
        }
        // Compact is given the file's current size as its second argument.
        const DatabaseTasks::Outcome outcome = work == QLatin1String("compact")
            ? DatabaseTasks::Compact(path, QFileInfo(path).size())
            : DatabaseTasks::Repair(path);
        // Even the damaged row must report success; only the backup differs.
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        const QList<BackupRestore::Backup> backups = BackupRestore::list(path);
        QVERIFY(told.isEmpty());
        if (damaged) {
            QVERIFY(backups.isEmpty());
            return;
        }
        // A sound file gets exactly one backup, tagged with the work's name and holding the
        // invoice count taken before the work.
        QCOMPARE(backups.size(), 1);
        QCOMPARE(backups.at(0).reason, work);
        QCOMPARE(backups.at(0).invoices, invoices);
    }
};

TAVREL_TEST(TestBackupsBefore)
#include "tst_backupsbefore.moc"
