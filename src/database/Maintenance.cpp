#include "Maintenance.h"
#include "Database.h"
#include "DbError.h"
#include "PasswordVerifier.h"
#include "Schema.h"
#include "SqliteSupport.h"
#include "Workspace.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// A word on locks. SQLite's locks are POSIX advisory locks, and POSIX drops every lock a
// process holds on a file as soon as the process closes *any* descriptor of that file. So
// while a connection here holds the company file locked, nothing in this file opens the
// company file by another route (QFile, open(2)): the backup and the damaged copy are read
// through the connection's own file handle, and renames and hard links work on names only.

namespace {

constexpr QFile::Permissions kAnyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;

QString connectFor(const QString& password) { return QStringLiteral(";pwd=") + password; }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A raw connection, closed however the scope is left.
class Connection
{
public:
    Connection(const QString& path, int flags)
    {
        const int rc = sqlite3_open_v2(native(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const DbError e = Sql::error(m_db, rc);
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw e;
        }
        sqlite3_busy_timeout(m_db, 0);
    }
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Holds a read lock on the file from construction to destruction, so no other program can
// change it in between: what is copied, counted and compacted is one consistent state.
// A program that wants the file to itself (Tavrel opens exclusively) is refused meanwhile.
class ReadLock
{
public:
    explicit ReadLock(const QString& path) : m_conn(path, SQLITE_OPEN_READONLY)
    {
        Sql::exec(m_conn.get(), "BEGIN");
        Sql::Statement(m_conn.get(), QStringLiteral("SELECT count(*) FROM sqlite_schema")).step();
    }
    ~ReadLock() { sqlite3_exec(m_conn.get(), "ROLLBACK", nullptr, nullptr, nullptr); }
    sqlite3* get() const { return m_conn.get(); }

private:
    Connection m_conn;
};

QString text(sqlite3_stmt* stmt, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                             sqlite3_column_bytes(stmt, col));
}

QStringList tablesOf(sqlite3* db)
{
    Sql::Statement stmt(db, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (stmt.step())
        names << text(stmt.get(), 0);
    return names;
}

qint64 rowCount(sqlite3* db, const QString& table)
{
    Sql::Statement stmt(db, QStringLiteral("SELECT count(*) FROM %1").arg(Sql::quoteIdentifier(table)));
    stmt.step();
    return sqlite3_column_int64(stmt.get(), 0);
}

// The integrity check's findings; empty when the file is sound. The quick check reads
// every page and row but does not match indexes against their tables: enough for a copy
// the engine has just written itself, at half the cost on a large file.
QStringList integrityProblems(sqlite3* db, bool quick = false)
{
    Sql::Statement stmt(db, quick ? QStringLiteral("PRAGMA quick_check") : QStringLiteral("PRAGMA integrity_check"));
    QStringList problems;
    while (stmt.step())
        problems << text(stmt.get(), 0);
    if (problems == QStringList{QStringLiteral("ok")})
        return {};
    return problems;
}

void requireWritableFolder(const QString& path, const QString& what)
{
    // As for a read-only file, a folder marked read-only is respected even by a user the
    // system would let write it anyway.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!(folder.permissions() & kAnyWrite) || !folder.isWritable())
        throw DbError(DbErr::ReadOnly, QStringLiteral("The folder '%1' is read-only, so %2 cannot be written there. "
                                                      "Nothing was changed.")
                                           .arg(QDir::toNativeSeparators(folder.filePath()), what));
}

// Copies the database file byte for byte through the connection's own file handle (see
// the note on locks at the top).
void copyThroughConnection(sqlite3* db, const QString& target)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        throw DbError(SQLITE_IOERR, QStringLiteral("The database file cannot be read for copying."));
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        throw DbError(SQLITE_IOERR, QStringLiteral("The size of the database file cannot be read."));

    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(SQLITE_CANTOPEN, QStringLiteral("Cannot write '%1': %2").arg(target, out.errorString()));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 at = 0; at < size;) {
        const int n = int(std::min<sqlite3_int64>(buffer.size(), size - at));
        const int rc = file->pMethods->xRead(file, buffer.data(), n, at);
        if (rc != SQLITE_OK)
            throw DbError(rc & 0xff, QStringLiteral("Reading the database file failed: %1")
                                         .arg(QString::fromUtf8(sqlite3_errstr(rc))));
        if (out.write(buffer.constData(), n) != n)
            throw DbError(SQLITE_FULL, QStringLiteral("Cannot write '%1': %2").arg(target, out.errorString()));
        at += n;
    }
    if (!out.flush())
        throw DbError(SQLITE_FULL, QStringLiteral("Cannot write '%1': %2").arg(target, out.errorString()));
}

// Flushes a file (or a folder's entries) to the disk, so a rename that follows cannot
// outlive the data it points at when the power fails. Never called on the company file
// itself while it is locked.
bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | (folder ? O_DIRECTORY : 0) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The replacement should look like the file it replaces to other users and programs.
void takeOverAttributes(const QString& from, const QString& to)
{
    struct stat st {};
    if (::stat(native(from).constData(), &st) != 0)
        return;
    ::chmod(native(to).constData(), st.st_mode & 07777);
    // Only root can give a file away; for others the owner is already right.
    [[maybe_unused]] const int ignored = ::chown(native(to).constData(), st.st_uid, st.st_gid);
}

// rename(2) replaces the target in one step: every reader sees the old file or the new
// one, never a missing or half-written one.
void replaceAtomically(const QString& source, const QString& target)
{
    if (::rename(native(source).constData(), native(target).constData()) != 0)
        throw DbError(SQLITE_CANTOPEN, QStringLiteral("Cannot replace '%1': %2").arg(target, errnoText()));
    syncPath(QFileInfo(target).absolutePath(), true);
}

void removeDatabaseFile(const QString& path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// A name beside `path` that nothing uses yet: "<name>.<tag>-<random>".
QString freeNameBeside(const QString& path, const QString& tag)
{
    for (;;) {
        const QString candidate = QStringLiteral("%1.%2-%3")
                                      .arg(path, tag)
                                      .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// ---- Compaction -------------------------------------------------------------------------

void checkCompacted(const QString& compacted, const QString& password, const QHash<QString, qint64>& counts)
{
    auto ws = Workspace::CreateWorkspace(QStringLiteral("check"), QStringLiteral("admin"), QString());
    auto db = ws->OpenDatabase(compacted, false, true, connectFor(password));
    const QStringList problems = integrityProblems(db->handle(), true);
    if (!problems.isEmpty())
        throw DbError(SQLITE_CORRUPT, QStringLiteral("the compacted copy failed the integrity check (%1)")
                                          .arg(problems.first()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const qint64 n = rowCount(db->handle(), it.key());
        if (n != it.value())
            throw DbError(SQLITE_CORRUPT, QStringLiteral("the compacted copy has %1 rows in %2 instead of %3")
                                              .arg(n)
                                              .arg(it.key())
                                              .arg(it.value()));
    }
}

// ---- Repair -----------------------------------------------------------------------------

// Failures that mean "this part of the file cannot be read" rather than "stop": the repair
// skips over them. Anything else (locked, out of memory) ends the repair.
bool isUnreadable(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_FORMAT:
        return true;
    default:
        return false;
    }
}

QStringList columnsOf(sqlite3* db, const QString& table)
{
    Sql::Statement stmt(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    stmt.bindAll({table});
    QStringList names;
    while (stmt.step())
        names << text(stmt.get(), 0);
    return names;
}

bool hasTable(sqlite3* db, const QString& table)
{
    Sql::Statement stmt(db, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"));
    stmt.bindAll({table});
    return stmt.step();
}

// Copies the rows of one table that can still be read, in rowid order, keeping their rowids
// (so invoice lines still point at their invoices). A damaged stretch is stepped over by
// looking for the first rowid past it that can be read again: widening steps find a point
// beyond the damage, halving steps then close in on where it ends. That finds the end of a
// damaged page or a single bad row exactly; when two damaged stretches lie close together,
// the good rows between them may be passed over with the damage.
// Returns the rows copied; `stretches` counts the damaged stretches met and the rows the
// rebuilt table refused.
long salvageRows(sqlite3* src, sqlite3* dst, const QString& table, const QStringList& columns, long& stretches)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << Sql::quoteIdentifier(c);
    const QString list = quoted.join(QStringLiteral(", "));
    const QString name = Sql::quoteIdentifier(table);
    const QString select = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ? ORDER BY rowid").arg(list, name);
    Sql::Statement scan(src, select);
    Sql::Statement probe(src, select + QStringLiteral(" LIMIT 1"));
    Sql::Statement insert(dst, QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (?%3)")
                                   .arg(name, list, QStringLiteral(", ?").repeated(int(columns.size()))));
    const int width = int(columns.size()) + 1;

    // True when reading from rowid `at` works (a row, or the end of the table).
    const auto readableFrom = [&](qint64 at) {
        sqlite3_reset(probe.get());
        sqlite3_bind_int64(probe.get(), 1, at);
        const int rc = sqlite3_step(probe.get());
        sqlite3_reset(probe.get());
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return true;
        if (isUnreadable(rc))
            return false;
        throw Sql::error(src, rc);
    };

    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    long saved = 0;
    qint64 from = std::numeric_limits<qint64>::min();
    for (;;) {
        sqlite3_reset(scan.get());
        sqlite3_bind_int64(scan.get(), 1, from);
        bool any = false;
        qint64 last = 0;
        int rc;
        while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
            insert.reset();
            for (int i = 0; i < width; ++i)
                sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(scan.get(), i));
            last = sqlite3_column_int64(scan.get(), 0);
            any = true;
            const int put = sqlite3_step(insert.get());
            if (put == SQLITE_DONE) {
                ++saved;
            } else if ((put & 0xff) == SQLITE_CONSTRAINT || (put & 0xff) == SQLITE_MISMATCH) {
                // A row read back from damage with values the table refuses: lost.
                ++stretches;
            } else {
                throw Sql::error(dst, put);
            }
        }
        sqlite3_reset(scan.get());
        if (rc == SQLITE_DONE)
            return saved;
        if (!isUnreadable(rc))
            throw Sql::error(src, rc);
        ++stretches;
        if (any && last == kMax)
            return saved;

        // Reading from `bad` fails; find the first rowid after it that reads again.
        const qint64 bad = any ? last + 1 : from;
        if (bad == kMax)
            return saved;
        // Distances are counted unsigned: the stretch may run from the lowest rowid to the
        // highest, which no signed difference holds.
        const quint64 room = quint64(kMax) - quint64(bad);
        qint64 lo = bad;
        qint64 hi = bad;
        for (quint64 step = 1;; step = step > room / 2 ? room : step * 2) {
            hi = qint64(quint64(bad) + std::min(step, room));
            if (readableFrom(hi))
                break;
            lo = hi;
            if (step >= room)
                return saved;  // nothing after the damage can be read
        }
        while (quint64(hi) - quint64(lo) > 1) {
            const qint64 mid = qint64(quint64(lo) + (quint64(hi) - quint64(lo)) / 2);
            (readableFrom(mid) ? hi : lo) = mid;
        }
        from = hi;
    }
}

// How many rows the damaged table held, as far as anything in the file still tells: the
// table's own count, or the count of any of its indexes, which list every row again.
// -1 when none of them can be read.
qint64 bestKnownCount(sqlite3* src, const QString& table)
{
    QStringList queries{QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(Sql::quoteIdentifier(table))};
    try {
        Sql::Statement indexes(
            src, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?"));
        indexes.bindAll({table});
        while (indexes.step())
            queries << QStringLiteral("SELECT count(*) FROM %1 INDEXED BY %2")
                           .arg(Sql::quoteIdentifier(table), Sql::quoteIdentifier(text(indexes.get(), 0)));
    } catch (const DbError&) {
    }
    qint64 best = -1;
    for (const QString& sql : queries) {
        try {
            Sql::Statement count(src, sql);
            if (count.step())
                best = std::max<qint64>(best, sqlite3_column_int64(count.get(), 0));
        } catch (const DbError&) {
        }
    }
    return best;
}

// True when the file carries the company format rows and `password` matches its verifier:
// the checks of an ordinary open, for a file too damaged to be opened the ordinary way.
bool isOurs(sqlite3* db, const QString& password)
{
    try {
        Sql::Statement rows(db, QStringLiteral("SELECT Name, Value FROM %1 WHERE Name IN (?, ?, ?)")
                                    .arg(Sql::quoteIdentifier(QLatin1String(Schema::kMetaTable))));
        rows.bindAll({QLatin1String(Schema::kFormatName), QLatin1String(Schema::kFormatVersionName),
                      QLatin1String(PasswordVerifier::kMetaName)});
        QHash<QString, QString> meta;
        while (rows.step())
            meta.insert(text(rows.get(), 0), text(rows.get(), 1));
        bool ok = false;
        const int version = meta.value(QLatin1String(Schema::kFormatVersionName)).toInt(&ok);
        if (meta.value(QLatin1String(Schema::kFormatName)) != QLatin1String(Schema::kFormatValue) || !ok
            || version < 1 || version > Schema::kFormatVersion)
            return false;
        const auto verifier = meta.constFind(QLatin1String(PasswordVerifier::kMetaName));
        return verifier == meta.constEnd() || PasswordVerifier::check(password, verifier.value());
    } catch (const DbError&) {
        return false;
    }
}

// Keeps the damaged original under `aside`. A hard link takes no room and no time and never
// opens the file; where links are not possible the bytes are copied.
void keepAside(sqlite3* src, const QString& path, const QString& aside)
{
    if (::link(native(path).constData(), native(aside).constData()) == 0)
        return;
    copyThroughConnection(src, aside);
    syncPath(aside, false);
}

QString damagedNameFor(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("%1.damaged-%2").arg(path, stamp);
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
    return name;
}

}

namespace Maintenance {

void CompactDatabase(const QString& path, const QString& backup, const QString& password)
{
    // Anything wrong at the open (missing, locked, not a company database, wrong password,
    // read-only) is the engine's own error, and nothing has been touched.
    auto ws = Workspace::CreateWorkspace(QStringLiteral("compact"), QStringLiteral("admin"), QString());
    std::shared_ptr<Database> source;
    try {
        source = ws->OpenDatabase(path, false, false, connectFor(password));
    } catch (const DbError& e) {
        if ((e.number() & 0xff) != SQLITE_CORRUPT)
            throw;
        throw DbError(e.number(), QStringLiteral("Compacting '%1' failed: %2. The database was not changed. The "
                                                 "database is damaged: repair it first.")
                                      .arg(path, e.description()));
    }
    if (QFileInfo(backup).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        throw DbError(SQLITE_MISUSE, QStringLiteral("The backup copy cannot be the database itself."));
    requireWritableFolder(path, QStringLiteral("the compacted copy"));
    {
        Sql::Statement mode(source->handle(), QStringLiteral("PRAGMA journal_mode"));
        // A write-ahead log beside the file would be taken for the new file's after the
        // rename; company databases never use one.
        if (mode.step() && text(mode.get(), 0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            throw DbError(DbErr::NotCompanyDatabase,
                          QStringLiteral("'%1' uses a write-ahead log and cannot be compacted here. Nothing was "
                                         "changed.")
                              .arg(path));
    }

    std::optional<ReadLock> lock;
    QString temp;
    bool backupMade = false;
    bool readingSource = true;  // a damaged-file error now is about the database itself
    const auto cleanUp = [&] {
        removeDatabaseFile(temp);
        // The database is as it was, so a copy of it is not needed.
        return backupMade && !QFile::remove(backup);
    };
    try {
        lock.emplace(path);
        QHash<QString, qint64> counts;
        for (const QString& table : tablesOf(source->handle()))
            counts.insert(table, rowCount(source->handle(), table));

        copyThroughConnection(source->handle(), backup);
        backupMade = true;
        {
            QTemporaryFile reserve(QFileInfo(path).absoluteFilePath() + QStringLiteral(".compacting-XXXXXX"));
            reserve.setAutoRemove(false);
            if (!reserve.open())
                throw DbError(SQLITE_CANTOPEN, QStringLiteral("cannot create a temporary file beside the database: %1")
                                                   .arg(reserve.errorString()));
            temp = reserve.fileName();
        }
        Sql::Statement vacuum(source->handle(), QStringLiteral("VACUUM INTO ?"));
        vacuum.bindAll({temp});
        vacuum.step();
        vacuum = Sql::Statement();
        readingSource = false;

        checkCompacted(temp, password, counts);
        takeOverAttributes(path, temp);
        if (!syncPath(temp, false))
            throw DbError(SQLITE_IOERR, QStringLiteral("the compacted copy could not be written to the disk"));
        replaceAtomically(temp, path);
        temp.clear();
    } catch (const AppError& e) {
        const bool kept = cleanUp();
        QString what = QStringLiteral("Compacting '%1' failed: %2").arg(path, e.description());
        if (!what.endsWith(QLatin1Char('.')))
            what += QLatin1Char('.');
        what += QStringLiteral(" The database was not changed.");
        if (backupMade)
            what += (kept ? QStringLiteral(" The backup copy '%1' was kept.") : QStringLiteral(" The backup copy '%1' was removed."))
                        .arg(backup);
        if (readingSource && (e.number() & 0xff) == SQLITE_CORRUPT)
            what += QStringLiteral(" The database is damaged: repair it first.");
        throw DbError(e.number(), what);
    } catch (...) {
        cleanUp();
        throw;
    }
    // The new file is in place; the old one goes away as the last handles on it close.
    lock.reset();
    source->Close();
    QFile::remove(backup);
}

RepairResult RepairDatabase(const QString& path, const QString& password)
{
    // A file marked read-only can still be checked; it can only not be rebuilt.
    const bool writable = QFileInfo(path).permissions() & kAnyWrite;
    auto ws = Workspace::CreateWorkspace(QStringLiteral("repair"), QStringLiteral("admin"), QString());
    std::shared_ptr<Database> source;
    std::optional<Connection> salvage;
    sqlite3* src = nullptr;
    try {
        source = ws->OpenDatabase(path, false, !writable, connectFor(password));
        src = source->handle();
    } catch (const DbError& e) {
        if ((e.number() & 0xff) != SQLITE_CORRUPT)
            throw;
        // SQLite refuses outright a file shorter than its header says (a copy cut off
        // part-way); read as much of it as there is.
        salvage.emplace(path, SQLITE_OPEN_READONLY);
        src = salvage->get();
        Sql::exec(src, "PRAGMA writable_schema = ON");
        if (!isOurs(src, password))
            throw;
    }
    // The same connection reads everything, inside one read transaction that keeps other
    // programs from changing the file until the rebuilt one is in place.
    Sql::exec(src, "BEGIN");

    RepairResult result;
    bool damaged = salvage.has_value();
    try {
        damaged = damaged || !integrityProblems(src).isEmpty();
    } catch (const DbError& e) {
        // So damaged that the check itself stops.
        if (!isUnreadable(int(e.number())))
            throw;
        damaged = true;
    }
    if (!damaged)
        return result;
    result.wasDamaged = true;

    if (!writable)
        throw DbError(DbErr::ReadOnly, QStringLiteral("'%1' is damaged, but it is marked read-only, so it cannot be "
                                                      "repaired. Nothing was changed.")
                                           .arg(path));
    requireWritableFolder(path, QStringLiteral("the repaired file"));

    QString rebuilt;
    QString aside;
    try {
        rebuilt = freeNameBeside(path, QStringLiteral("rebuilding"));
        Schema::create(rebuilt, password);
        {
            Connection dst(rebuilt, SQLITE_OPEN_READWRITE);
            // Invoice lines whose invoice was lost are kept all the same: they are data the
            // user may still want, and nothing else can bring them back.
            Sql::exec(dst.get(), "PRAGMA foreign_keys = OFF");
            Sql::exec(dst.get(), "BEGIN");
            for (const QString& table : Schema::tables()) {
                TableCount count;
                count.table = table;
                if (hasTable(src, table)) {
                    QStringList columns;
                    const QStringList have = columnsOf(src, table);
                    for (const QString& c : columnsOf(dst.get(), table))
                        if (have.contains(c, Qt::CaseInsensitive))
                            columns << c;
                    long stretches = 0;
                    count.saved = columns.isEmpty() ? 0 : salvageRows(src, dst.get(), table, columns, stretches);
                    // The lost rows are what the table or its indexes say it held, less what
                    // was saved; each damaged stretch lost at least one row even when no
                    // count can be read. An estimate, not a guarantee.
                    const qint64 known = bestKnownCount(src, table);
                    count.lost = std::max<long>(stretches, known >= 0 ? long(known) - count.saved : 0);
                }
                result.tables << count;
            }
            // Other bookkeeping rows come across; the file's identity rows are the new file's.
            try {
                Sql::Statement meta(src, QStringLiteral("SELECT Name, Value FROM %1 WHERE Name NOT IN (?, ?)")
                                             .arg(Sql::quoteIdentifier(QLatin1String(Schema::kMetaTable))));
                meta.bindAll({QLatin1String(Schema::kFormatName), QLatin1String(Schema::kFormatVersionName)});
                Sql::Statement put(dst.get(), QStringLiteral("INSERT OR REPLACE INTO %1 (Name, Value) VALUES (?, ?)")
                                                  .arg(Sql::quoteIdentifier(QLatin1String(Schema::kMetaTable))));
                while (meta.step()) {
                    put.reset();
                    sqlite3_bind_value(put.get(), 1, sqlite3_column_value(meta.get(), 0));
                    sqlite3_bind_value(put.get(), 2, sqlite3_column_value(meta.get(), 1));
                    put.step();
                }
            } catch (const DbError& e) {
                if (!isUnreadable(int(e.number())))
                    throw;
            }
            Sql::exec(dst.get(), "COMMIT");

            const QStringList problems = integrityProblems(dst.get());
            if (!problems.isEmpty())
                throw DbError(SQLITE_CORRUPT, QStringLiteral("the rebuilt file failed the integrity check (%1)")
                                                  .arg(problems.first()));
            for (const TableCount& t : std::as_const(result.tables))
                if (rowCount(dst.get(), t.table) != t.saved)
                    throw DbError(SQLITE_CORRUPT, QStringLiteral("the rebuilt file does not hold the rows saved in %1")
                                                      .arg(t.table));
        }
        // The rebuilt file must open as a company database with the same password.
        ws->OpenDatabase(rebuilt, false, true, connectFor(password))->Close();
        takeOverAttributes(path, rebuilt);
        if (!syncPath(rebuilt, false))
            throw DbError(SQLITE_IOERR, QStringLiteral("the rebuilt file could not be written to the disk"));

        aside = damagedNameFor(path);
        keepAside(src, path, aside);
        replaceAtomically(rebuilt, path);
        rebuilt.clear();
    } catch (const AppError& e) {
        removeDatabaseFile(rebuilt);
        if (!aside.isEmpty())
            QFile::remove(aside);
        QString what = QStringLiteral("Repairing '%1' failed: %2").arg(path, e.description());
        if (!what.endsWith(QLatin1Char('.')))
            what += QLatin1Char('.');
        throw DbError(e.number(), what + QStringLiteral(" The damaged file was left as it was."));
    }
    result.damagedCopy = aside;
    if (source)
        source->Close();
    return result;
}

}
