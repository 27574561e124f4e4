// Compaction and repair of company database files: what they keep, and that a failure
// never leaves the user with less than before.
#include "UtilityFixture.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/Maintenance.h"
#include "database/PasswordVerifier.h"
#include "database/Workspace.h"
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

using namespace UtilityFixture;

namespace {

// A VFS over the default one that, when told to, spoils writes to database files past
// their first pages: either the disk is full, or the bytes arrive damaged without any
// error. Reads and every other file pass through untouched.
namespace SpoilingVfs {
// Off lets every write through, DiskFull fails a spoiled write with SQLITE_FULL, and Garble writes
// filler bytes in place of the data while still reporting success. g_mode is read on each write,
// so install takes effect even for files that are already open.
enum class Mode { Off, DiskFull, Garble };
Mode g_mode = Mode::Off;
sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;
// A write starting below this offset always goes through unchanged, so the start of the database
// file is written correctly. A write at offset 8192 or beyond is spoiled; with 4096-byte pages,
// that is every page after the second.
constexpr sqlite3_int64 kSpareBytes = 8192;

// SQLite allocates szOsFile bytes per open file. This struct sits at the front of that block, and
// the base VFS's own file object follows it directly. base must be the first member so the
// sqlite3_file pointer SQLite passes can be cast back to File.
struct File
{
    sqlite3_file base;
    sqlite3_file* real;
    bool database;
};
sqlite3_io_methods g_methods;

// Returns the base VFS's file object, which every forwarding method below acts on.
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int xClose(sqlite3_file* f)
{
    // The inner file is closed only if the base open gave it methods.
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), buf, n, at); }
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at)
{
    // Only main database files are spoiled, as recorded at open. Journals, temporary files and
    // reads always pass through.
    if (reinterpret_cast<File*>(f)->database && at >= kSpareBytes) {
        if (g_mode == Mode::DiskFull)
            return SQLITE_FULL;
        if (g_mode == Mode::Garble) {
            // The filler has the same length as the real data, and the base write's result is
            // returned. SQLite therefore sees a successful write of damaged bytes, and nothing
            // reports an error until the data is read back.
            QByteArray spoilt(n, char(0x5A));
            return real(f)->pMethods->xWrite(real(f), spoilt.constData(), n, at);
        }
    }
    return real(f)->pMethods->xWrite(real(f), buf, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); }
int xUnlock(sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    // The file's own handle is wanted by whoever asks for it, not this wrapper.
    if (op == SQLITE_FCNTL_FILE_POINTER) {
        *static_cast<sqlite3_file**>(arg) = f;
        return SQLITE_OK;
    }
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

// The inner file is placed in the bytes right after File, which szOsFile reserves in install.
// pMethods is set only on success, because SQLite calls xClose on a file whose open set pMethods,
// even if the open failed.
int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = g_base->xOpen(g_base, name, file->real, flags, outFlags);
    file->base.pMethods = rc == SQLITE_OK ? &g_methods : nullptr;
    return rc;
}

// On the first call, this copies the current default VFS and changes only its name, per-file size
// and open method. Registering with makeDflt set makes the copy the default, so any connection
// opened without naming a VFS goes through it. Later calls only change the mode and register it
// again.
void install(Mode mode)
{
    if (!g_base) {
        g_base = sqlite3_vfs_find(nullptr);
        g_vfs = *g_base;
        g_vfs.zName = "spoiling";
        g_vfs.szOsFile = int(sizeof(File)) + g_base->szOsFile;
        g_vfs.xOpen = xOpen;
        // At version 1, SQLite does not consult the trailing null members, which belong to later
        // versions of the method table.
        g_methods = {1,     xClose,    xRead,       xWrite,       xTruncate,         xSync,
                     xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl, xSectorSize,
                     xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    }
    g_mode = mode;
    sqlite3_vfs_register(&g_vfs, 1);
}

void uninstall()
{
    // The mode is reset first, so a handle still open through the wrapper writes normally from now
    // on.
    g_mode = Mode::Off;
    // The base VFS is made the default again before the wrapper is unregistered, so new
    // connections never lack a default VFS.
    sqlite3_vfs_register(g_base, 1);
    sqlite3_vfs_unregister(&g_vfs);
}
}

// Builds the connect text that OpenDatabase takes: ";pwd=" followed by the default password.
QString connectText() { return QStringLiteral(";pwd=") + PasswordVerifier::defaultPassword(); }

// Runs f and returns the DbError it throws. If f returns normally, the result has number 0 and an
// empty description, which the tests read as no failure. Exceptions of any other type propagate.
template <typename F>
DbError errorOf(F&& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e;
    }
    return DbError(0, QString());
}
}

class TestMaintenance : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString sampleCopy(const QString& name = QStringLiteral("company.tvl"))
    {
        // Copies the sample company into this test's temporary folder under the given name and
        // returns its path.
        return Fixtures::copyTo(Fixtures::sampleDataPath(), *m_dir, name);
    }

    QString copyWithFreeSpace()
    {
        const QString path = sampleCopy();
        // Adding and then deleting rows leaves free pages in the file, which gives compaction
        // something to give back.
        addAndDeleteRows(path);
        return path;
    }

private slots:
    void init()
    {
        // Each test gets a new, empty folder. Replacing the pointer destroys the previous folder,
        // and with it the files of the previous test.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void compactionKeepsEveryRowAndGivesBackFreeSpace()
    {
        const QString path = copyWithFreeSpace();
        const auto before = dump(path);
        const qint64 oldSize = QFileInfo(path).size();
        QVERIFY(RawDb(path).number(QStringLiteral("PRAGMA freelist_count")) > 0);

        // The backup path is the database path with "--" appended. The folder check below shows
        // that a successful compaction leaves no backup behind.
        Maintenance::CompactDatabase(path, path + QStringLiteral("--"), PasswordVerifier::defaultPassword());

        QCOMPARE(dump(path), before);
        QVERIFY(QFileInfo(path).size() < oldSize);
        QCOMPARE(RawDb(path).number(QStringLiteral("PRAGMA freelist_count")), 0);
        QStringList ok;
        QVERIFY(RawDb(path).rows(QStringLiteral("PRAGMA integrity_check"), ok));
        QCOMPARE(ok, QStringList{QStringLiteral("t:ok")});
        // Only the compacted database is left: no backup, no temporary file.
        QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("company.tvl")});
        // It is still a company database with the same password.
        auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QStringLiteral("admin"), QString());
        QVERIFY(ws->OpenDatabase(path, true, false, connectText())->isOpen());
    }

    void compactionThatFailsHalfwayChangesNothing_data()
    {
        // The mode is carried as an int and cast back to SpoilingVfs::Mode before install.
        QTest::addColumn<int>("mode");
        QTest::newRow("disk full while writing") << int(SpoilingVfs::Mode::DiskFull);
        QTest::newRow("compacted copy comes out damaged") << int(SpoilingVfs::Mode::Garble);
    }

    void compactionThatFailsHalfwayChangesNothing()
    {
        QFETCH(int, mode);
        const QString path = copyWithFreeSpace();
        const QByteArray before = fileBytes(path);
        const QString backup = path + QStringLiteral("--");

        // The spoiling VFS is active only around the compaction. Every check afterwards, including
        // fileBytes, reads through the ordinary default VFS.
        SpoilingVfs::install(SpoilingVfs::Mode(mode));
        const DbError e = errorOf(
            [&] { Maintenance::CompactDatabase(path, backup, PasswordVerifier::defaultPassword()); });
        SpoilingVfs::uninstall();

        QVERIFY2(e.number() != 0, "the compaction reported no failure");
        // Whether the disk filled or the copy came out damaged, the original must be byte-for-byte
        // what it was before.
        QCOMPARE(fileBytes(path), before);
        QVERIFY2(e.description().contains(QLatin1String("was not changed")), qPrintable(e.description()));
        QVERIFY2(e.description().contains(QStringLiteral("backup copy '%1' was removed").arg(backup)),
                 qPrintable(e.description()));
        // The database itself is sound; only the copy went wrong.
        QVERIFY2(!e.description().contains(QLatin1String("repair")), qPrintable(e.description()));
        // Neither the backup nor any temporary copy may survive the failure.
        QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("company.tvl")});
    }

    void repairLeavesSoundFileAlone()
    {
        const QString path = sampleCopy();
        const QByteArray before = fileBytes(path);
        // A sound file must be reported as not damaged. No damaged copy is made, and the file is
        // untouched.
        const Maintenance::RepairResult r = Maintenance::RepairDatabase(path, PasswordVerifier::defaultPassword());
        QVERIFY(!r.wasDamaged);
        QVERIFY(r.damagedCopy.isEmpty());
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("company.tvl")});
    }

    void repairSavesEveryReadableRow()
    {
        const QString path = sampleCopy();
        const auto original = dump(path);
        // This finds a leaf page of the largest table that holds leaf.rows rows. Overwriting it
        // makes exactly those rows unreadable.
        const LeafPage leaf = firstLeafOfLargestTable(path);
        QVERIFY2(leaf.rows > 0, "the sample has no table spread over several pages");
        QVERIFY(overwritePage(path, leaf));
        // The damaged bytes are taken before repair, so the kept copy can be compared against
        // exactly what repair found.
        const QByteArray damaged = fileBytes(path);

        const Maintenance::RepairResult r = Maintenance::RepairDatabase(path, PasswordVerifier::defaultPassword());

        QVERIFY(r.wasDamaged);
        // The damaged original is kept, exactly as it was, beside the rebuilt file.
        QCOMPARE(QFileInfo(r.damagedCopy).absolutePath(), QFileInfo(path).absolutePath());
        QVERIFY(QFileInfo(r.damagedCopy).fileName().startsWith(QLatin1String("company.tvl.damaged-")));
        QCOMPARE(fileBytes(r.damagedCopy), damaged);
        QCOMPARE(folderEntries(m_dir->path()),
                 (QStringList{QStringLiteral("company.tvl"), QFileInfo(r.damagedCopy).fileName()}));

        const auto rebuilt = dump(path);
        // Repair reports one count per schema table, and each table's saved count must equal its
        // row count in the rebuilt file.
        QCOMPARE(r.tables.size(), Schema::tables().size());
        for (const Maintenance::TableCount& t : r.tables) {
            const QStringList& before = original.value(t.table);
            const QStringList& after = rebuilt.value(t.table);
            QCOMPARE(after.size(), qsizetype(t.saved));
            if (t.table == leaf.table) {
                // Only the damaged table loses rows, exactly those on the spoiled page. For
                // example, a table of 500 rows with 40 on that page must report 40 lost and 460
                // saved.
                QCOMPARE(t.lost, long(leaf.rows));
                QCOMPARE(t.saved, long(before.size() - leaf.rows));
            } else {
                QCOMPARE(t.lost, 0L);
                QCOMPARE(after, before);
            }
            // Whatever was saved is the original row, with its key.
            for (const QString& row : after)
                QVERIFY2(before.contains(row), qPrintable(t.table + QStringLiteral(": ") + row));
        }
        QStringList ok;
        QVERIFY(RawDb(path).rows(QStringLiteral("PRAGMA integrity_check"), ok));
        QCOMPARE(ok, QStringList{QStringLiteral("t:ok")});
        auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QStringLiteral("admin"), QString());
        QVERIFY(ws->OpenDatabase(path, true, false, connectText())->isOpen());
    }

    void repairRefusesWhatIsNoCompanyDatabase_data()
    {
        // Each case pairs file contents and a password with the error number repair must raise.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("password");
        QTest::addColumn<long>("number");
        const QByteArray sample = fileBytes(Fixtures::sampleDataPath());
        const QString good = PasswordVerifier::defaultPassword();
        QTest::newRow("empty") << QByteArray() << good << DbErr::NotCompanyDatabase;
        // A repeated text line of 23 bytes, 400 times over, gives a 9200-byte file that is not a
        // database.
        QTest::newRow("text") << QByteArray("Name,Amount\nAcme,12.50\n").repeated(400) << good
                              << DbErr::NotCompanyDatabase;
        // The first 100 bytes of the sample alone are expected to be reported as SQLITE_CORRUPT,
        // not as a foreign file.
        QTest::newRow("header only") << sample.left(100) << good << long(SQLITE_CORRUPT);
        QTest::newRow("wrong password") << sample << QStringLiteral("not the password") << DbErr::BadPassword;
    }

    void repairRefusesWhatIsNoCompanyDatabase()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, password);
        QFETCH(long, number);
        // Each case writes its bytes as the only file in the folder.
        const QString path = Fixtures::writeFile(*m_dir, QStringLiteral("company.tvl"), bytes);
        const DbError e = errorOf([&] { Maintenance::RepairDatabase(path, password); });
        QVERIFY2(e.number() == number, qPrintable(QStringLiteral("%1 %2").arg(e.number()).arg(e.description())));
        // A refused repair must leave the file's bytes unchanged and create no damaged copy or
        // other file beside it.
        QCOMPARE(fileBytes(path), bytes);
        QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("company.tvl")});
    }
};

TAVREL_TEST(TestMaintenance)
#include "tst_maintenance.moc"
