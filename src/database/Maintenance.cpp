#include "Maintenance.h"
#include "Database.h"
#include "DbError.h"
#include "Layout.h"
#include "OpenCheck.h"
#include "PasswordVerifier.h"
#include "Schema.h"
#include "SqliteSupport.h"
#include "Workspace.h"
#include "platform/ProgramFolder.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
        // Whatever a file's own schema names (functions in views and triggers) stays unrun.
        sqlite3_exec(m_db, "PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);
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

// The integrity check's findings; empty when the file is sound.
QStringList integrityProblems(sqlite3* db)
{
    Sql::Statement stmt(db, QStringLiteral("PRAGMA integrity_check"));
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

// The schema as the file states it, in a fixed order.
QStringList schemaOf(sqlite3* db)
{
    QStringList out;
    Sql::Statement stmt(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name"));
    while (stmt.step())
        out << text(stmt.get(), 0) + QLatin1Char('|') + text(stmt.get(), 1) + QLatin1Char('|') + text(stmt.get(), 2)
                   + QLatin1Char('|') + text(stmt.get(), 3);
    return out;
}

// The copy the engine has just written is checked for what a compaction could lose: the
// same schema, and in every table the same number of rows, counted once through the
// table itself (every page of it read) and once through its smallest index. A whole
// integrity check of the copy would read and parse every page again and more than double
// the time of a compaction of a large file.
void checkCompacted(const QString& compacted, const QString& password, const QStringList& schema,
                    const QHash<QString, qint64>& counts)
{
    auto ws = Workspace::CreateWorkspace(QStringLiteral("check"), QStringLiteral("admin"), QString());
    auto db = ws->OpenDatabase(compacted, false, true, connectFor(password));
    if (schemaOf(db->handle()) != schema)
        throw DbError(SQLITE_CORRUPT, QStringLiteral("the compacted copy does not have the database's tables and indexes"));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        for (const QString& how : {QStringLiteral(" NOT INDEXED"), QString()}) {
            Sql::Statement count(db->handle(),
                                 QStringLiteral("SELECT count(*) FROM %1%2").arg(Sql::quoteIdentifier(it.key()), how));
            const qint64 n = count.step() ? sqlite3_column_int64(count.get(), 0) : -1;
            if (n != it.value())
                throw DbError(SQLITE_CORRUPT, QStringLiteral("the compacted copy has %1 rows in %2 instead of %3")
                                                  .arg(n)
                                                  .arg(it.key())
                                                  .arg(it.value()));
        }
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
    case SQLITE_ERROR:  // a damaged schema: "no such collation sequence", "malformed"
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

// One value of a row, copied out of the statement that read it.
struct OwnedValue
{
    explicit OwnedValue(sqlite3_value* v) : value(sqlite3_value_dup(v)) {}
    ~OwnedValue() { sqlite3_value_free(value); }
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
    sqlite3_value* value;
};
using Row = std::vector<std::unique_ptr<OwnedValue>>;

Row rowOf(sqlite3_stmt* stmt, int first, int count)
{
    Row row;
    for (int i = 0; i < count; ++i)
        row.push_back(std::make_unique<OwnedValue>(sqlite3_column_value(stmt, first + i)));
    return row;
}

// Tells two rows apart by their values and types (not by what they look like as text).
quint64 fingerprint(const Row& row)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto& v : row) {
        const int type = sqlite3_value_type(v->value);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&type), sizeof type));
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 i = sqlite3_value_int64(v->value);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&i), sizeof i));
        } else if (type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v->value);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&d), sizeof d));
        } else if (type != SQLITE_NULL) {
            const int n = sqlite3_value_bytes(v->value);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n));
            hash.addData(QByteArrayView(static_cast<const char*>(sqlite3_value_blob(v->value)), n));
        }
    }
    quint64 h = 0;
    std::memcpy(&h, hash.result().constData(), sizeof h);
    return h;
}

// The row as a JSON object of column = value, for the table of rows kept aside.
QString jsonOf(const QStringList& columns, const Row& row)
{
    QJsonObject object;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        sqlite3_value* v = row.at(size_t(i))->value;
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: object.insert(columns.at(i), qint64(sqlite3_value_int64(v))); break;
        case SQLITE_FLOAT: object.insert(columns.at(i), sqlite3_value_double(v)); break;
        case SQLITE_TEXT:
            object.insert(columns.at(i), QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                                           sqlite3_value_bytes(v)));
            break;
        case SQLITE_BLOB:
            object.insert(columns.at(i), QStringLiteral("x'%1'").arg(QString::fromLatin1(
                                             QByteArray(static_cast<const char*>(sqlite3_value_blob(v)),
                                                        sqlite3_value_bytes(v))
                                                 .toHex())));
            break;
        default: object.insert(columns.at(i), QJsonValue::Null); break;
        }
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Copies the rows of one table that can still be read into the rebuilt file, keeping their
// rowids (so invoice lines still point at their invoices).
//
// First a plain scan, in the order the rows lie in the file. A row whose values cannot be
// read stops it, but its key still can be: the scan is taken up again just past that row
// (the engine skips rows by count without reading their values), and the row's readable
// values are kept aside. Only damage to the pages themselves ends the plain scan; then rows
// past the damage are looked for in rowid order: a damaged stretch is stepped over by
// looking for the first rowid past it that can be read again (widening steps, then halving
// ones). Every restart passes at least one more row or ends the table, and the number of
// restarts is capped by the file's size, so the work stays proportional to the file however
// its pages are scrambled. Last, every key the table's indexes still list and no scan
// reached is looked up on its own.
//
// A damaged key may repeat the key of a sound row. Of two rows under one key, the one the
// table's indexes list under that key keeps the place (the first one read when they cannot
// tell); the other is kept aside with the rows the table refuses, never dropped.
class Salvage
{
public:
    // `picked` are the positions, among the source table's columns `srcColumns`, of the
    // values that go into `dstColumns` of the rebuilt table. Columns are read by position, so
    // a name garbled beyond reading does not keep its values from being saved.
    Salvage(sqlite3* src, sqlite3* dst, const QString& table, const QStringList& srcColumns, const QList<int>& picked,
            const QStringList& dstColumns, qint64 restartLimit)
        : m_src(src), m_dst(dst), m_table(table), m_srcColumns(srcColumns), m_picked(picked),
          m_dstColumns(dstColumns), m_restartLimit(restartLimit)
    {
        QStringList quotedDst;
        for (const QString& c : dstColumns)
            quotedDst << Sql::quoteIdentifier(c);
        m_select = QStringLiteral("SELECT rowid, * FROM %1 NOT INDEXED").arg(Sql::quoteIdentifier(table));
        const QString name = Sql::quoteIdentifier(table);
        const QString list = quotedDst.join(QStringLiteral(", "));
        const QString marks = QStringLiteral(", ?").repeated(int(dstColumns.size()));
        m_insert = Sql::Statement(dst, QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (?%3)").arg(name, list, marks));
        m_replace = Sql::Statement(
            dst, QStringLiteral("INSERT OR REPLACE INTO %1 (rowid, %2) VALUES (?%3)").arg(name, list, marks));
        m_readBack = Sql::Statement(dst, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(list, name));
        Sql::Statement null(dst, QStringLiteral("SELECT NULL"));
        null.step();
        m_null = std::make_unique<OwnedValue>(sqlite3_column_value(null.get(), 0));
    }

    void run()
    {
        if (plainScan())
            return;
        orderedScan();
        lookUpIndexedKeys();
    }

    long saved() const { return long(m_placed.size()); }
    long aside() const { return long(m_aside.size()); }
    long stretches() const { return m_stretches; }

private:
    // True when the scan reached the end of the table.
    bool plainScan()
    {
        Sql::Statement scan(m_src, m_select + QStringLiteral(" LIMIT -1 OFFSET ?"));
        const QString at = QStringLiteral("NOT INDEXED LIMIT 1 OFFSET ?");
        qint64 passed = 0;  // rows of the scan behind it
        for (qint64 restarts = 0; restarts < m_restartLimit; ++restarts) {
            sqlite3_reset(scan.get());
            sqlite3_bind_int64(scan.get(), 1, passed);
            int rc;
            while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
                take(scan.get());
                ++passed;
            }
            sqlite3_reset(scan.get());
            if (rc == SQLITE_DONE)
                return true;
            if (!isUnreadable(rc))
                throw Sql::error(m_src, rc);
            const std::optional<qint64> key = keyOf(at, passed);
            if (!key) {
                ++m_stretches;  // the page itself is damaged
                return false;
            }
            if (!takeWhatReads(*key, at, passed))
                ++m_stretches;
            ++passed;
        }
        ++m_stretches;
        return false;
    }

    // The key of the row that `where` (bound to `value`) finds, when it can be read.
    std::optional<qint64> keyOf(const QString& where, qint64 value)
    {
        try {
            Sql::Statement key(m_src, QStringLiteral("SELECT rowid FROM %1 %2").arg(Sql::quoteIdentifier(m_table), where));
            sqlite3_bind_int64(key.get(), 1, value);
            if (key.step())
                return sqlite3_column_int64(key.get(), 0);
        } catch (const DbError& e) {
            if (!isUnreadable(int(e.number())))
                throw;
        }
        return std::nullopt;
    }

    // A row that cannot be read whole: each of its values that still reads is kept, with
    // the key, among the salvaged rows (those that do not read are left empty there), so
    // the row is never put in its place with values nobody wrote. False when none reads.
    bool takeWhatReads(qint64 rowid, const QString& where, qint64 value)
    {
        Row row;
        bool any = false;
        for (int at : std::as_const(m_picked)) {
            sqlite3_value* read = nullptr;
            Sql::Statement one;
            try {
                one = Sql::Statement(m_src, QStringLiteral("SELECT %1 FROM %2 %3")
                                                .arg(Sql::quoteIdentifier(m_srcColumns.at(at)),
                                                     Sql::quoteIdentifier(m_table), where));
                sqlite3_bind_int64(one.get(), 1, value);
                if (one.step())
                    read = sqlite3_column_value(one.get(), 0);
            } catch (const DbError& e) {
                if (!isUnreadable(int(e.number())))
                    throw;
            }
            any = any || read;
            row.push_back(std::make_unique<OwnedValue>(read ? read : m_null->value));
        }
        if (!any)
            return false;
        keepAside(rowid, row);
        return true;
    }

    // Keys the table's indexes list that no scan reached, each read on its own.
    void lookUpIndexedKeys()
    {
        QList<qint64> keys;
        for (const QString& index : indexes()) {
            try {
                Sql::Statement list(m_src, QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2")
                                               .arg(Sql::quoteIdentifier(m_table), Sql::quoteIdentifier(index)));
                int rc;
                while ((rc = sqlite3_step(list.get())) == SQLITE_ROW)
                    keys << sqlite3_column_int64(list.get(), 0);
            } catch (const DbError& e) {
                if (!isUnreadable(int(e.number())))
                    throw;
            }
        }
        const QString at = QStringLiteral("WHERE rowid = ?");
        Sql::Statement lookup(m_src, m_select + QLatin1Char(' ') + at);
        QSet<qint64> tried;
        for (qint64 key : std::as_const(keys)) {
            if (m_placed.contains(key) || m_asideKeys.contains(key) || tried.contains(key))
                continue;
            tried.insert(key);
            sqlite3_reset(lookup.get());
            sqlite3_bind_int64(lookup.get(), 1, key);
            int rc;
            while ((rc = sqlite3_step(lookup.get())) == SQLITE_ROW)
                take(lookup.get());
            sqlite3_reset(lookup.get());
            if (rc != SQLITE_DONE && !isUnreadable(rc))
                throw Sql::error(m_src, rc);
            if (rc != SQLITE_DONE && keyOf(at, key))
                takeWhatReads(key, at, key);
        }
    }

    void orderedScan()
    {
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        const QString sql = m_select + QStringLiteral(" WHERE rowid >= ? ORDER BY rowid");
        Sql::Statement scan(m_src, sql);
        Sql::Statement probe(m_src, sql);

        // True when a scan from `at` reaches a row at or past `at`, or the end, unharmed. A
        // damaged tree may hand back rows below `at` first; they do not count.
        const auto readableFrom = [&](qint64 at) {
            sqlite3_reset(probe.get());
            sqlite3_bind_int64(probe.get(), 1, at);
            int rc;
            while ((rc = sqlite3_step(probe.get())) == SQLITE_ROW)
                if (sqlite3_column_int64(probe.get(), 0) >= at)
                    break;
            sqlite3_reset(probe.get());
            if (rc == SQLITE_ROW || rc == SQLITE_DONE)
                return true;
            if (isUnreadable(rc))
                return false;
            throw Sql::error(m_src, rc);
        };

        qint64 from = kMin;
        for (qint64 restarts = 0; restarts < m_restartLimit; ++restarts) {
            sqlite3_reset(scan.get());
            sqlite3_bind_int64(scan.get(), 1, from);
            std::optional<qint64> last;
            int rc;
            while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
                const qint64 rowid = sqlite3_column_int64(scan.get(), 0);
                take(scan.get());
                // Where the scan stood when the damage stopped it: the row read last, not
                // the highest key read, which may be a damaged key far ahead of the rows
                // still to come.
                if (rowid >= from)
                    last = rowid;
            }
            sqlite3_reset(scan.get());
            if (rc == SQLITE_DONE)
                return;
            if (!isUnreadable(rc))
                throw Sql::error(m_src, rc);
            ++m_stretches;
            if (last && *last == kMax)
                return;
            // Reading on from `bad` fails; find the first rowid from it on that reads again.
            // `bad` is past `from`, or `from` itself when nothing at or past it was read.
            const qint64 bad = last ? *last + 1 : from;
            if (last && readableFrom(bad)) {
                from = bad;
                continue;
            }
            if (bad == kMax)
                return;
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
                    return;  // nothing after the damage can be read
            }
            while (quint64(hi) - quint64(lo) > 1) {
                const qint64 mid = qint64(quint64(lo) + (quint64(hi) - quint64(lo)) / 2);
                (readableFrom(mid) ? hi : lo) = mid;
            }
            from = hi;
        }
    }

    // One row read from the damaged file: into its place, or aside.
    void take(sqlite3_stmt* stmt)
    {
        const qint64 rowid = sqlite3_column_int64(stmt, 0);
        Row row;
        for (int at : std::as_const(m_picked))
            row.push_back(std::make_unique<OwnedValue>(sqlite3_column_value(stmt, 1 + at)));
        const quint64 print = fingerprint(row);
        const auto placed = m_placed.constFind(rowid);
        if (placed != m_placed.cend()) {
            if (placed.value() == print)
                return;  // read again after a restart
            Row holder = readBack(rowid);
            if (indexVotes(rowid, row) > indexVotes(rowid, holder)) {
                if (put(m_replace, rowid, row) != SQLITE_DONE)
                    throw Sql::error(m_dst);
                m_placed.insert(rowid, print);
                keepAside(rowid, holder);
            } else {
                keepAside(rowid, row);
            }
            return;
        }
        const int rc = put(m_insert, rowid, row);
        if (rc == SQLITE_DONE)
            m_placed.insert(rowid, print);
        else if ((rc & 0xff) == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_MISMATCH)
            keepAside(rowid, row);  // values the table refuses
        else
            throw Sql::error(m_dst, rc);
    }

    int put(Sql::Statement& stmt, qint64 rowid, const Row& row)
    {
        stmt.reset();
        sqlite3_bind_int64(stmt.get(), 1, rowid);
        for (size_t i = 0; i < row.size(); ++i)
            sqlite3_bind_value(stmt.get(), int(i) + 2, row[i]->value);
        const int rc = sqlite3_step(stmt.get());
        stmt.reset();
        return rc;
    }

    Row readBack(qint64 rowid)
    {
        m_readBack.reset();
        sqlite3_bind_int64(m_readBack.get(), 1, rowid);
        if (!m_readBack.step())
            throw DbError(SQLITE_INTERNAL, QStringLiteral("a row saved in %1 cannot be read back").arg(m_table));
        Row row = rowOf(m_readBack.get(), 0, int(m_dstColumns.size()));
        m_readBack.reset();
        return row;
    }

    void keepAside(qint64 rowid, const Row& row)
    {
        const quint64 print = fingerprint(row);
        if (m_aside.contains({rowid, print}))
            return;
        if (!m_putAside) {
            Sql::Statement exists(m_dst, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = ?"));
            exists.bindAll({QLatin1String(Layout::kSalvageTable)});
            if (!exists.step())
                Sql::exec(m_dst, Layout::salvageTableSql().toUtf8().constData());
            m_putAside = Sql::Statement(m_dst, QStringLiteral("INSERT INTO %1 (TableName, RowKey, RowValues) VALUES (?, ?, ?)")
                                                   .arg(Sql::quoteIdentifier(QLatin1String(Layout::kSalvageTable))));
        }
        m_putAside.reset();
        m_putAside.bindAll({m_table, rowid, jsonOf(m_dstColumns, row)});
        m_putAside.step();
        m_aside.insert({rowid, print});
        m_asideKeys.insert(rowid);
    }

    const QStringList& indexes()
    {
        if (!m_indexesRead) {
            m_indexesRead = true;
            try {
                Sql::Statement list(m_src, QStringLiteral("SELECT name FROM pragma_index_list(?)"));
                list.bindAll({m_table});
                while (list.step())
                    m_indexes << text(list.get(), 0);
            } catch (const DbError&) {
            }
        }
        return m_indexes;
    }

    // How many of the table's indexes list this row under this rowid. A damaged key read
    // with another row's values is listed by none of them.
    int indexVotes(qint64 rowid, const Row& row)
    {
        int votes = 0;
        for (const QString& index : indexes()) {
            try {
                Sql::Statement info(m_src, QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 "
                                                          "ORDER BY seqno"));
                info.bindAll({index});
                QStringList terms;
                QList<int> values;
                bool usable = true;
                while (info.step()) {
                    const QString column = text(info.get(), 0);
                    const qsizetype at = m_picked.indexOf(int(m_srcColumns.indexOf(column)));
                    if (column.isEmpty() || m_srcColumns.indexOf(column) < 0 || at < 0) {
                        usable = false;  // an expression, or a column not read
                        break;
                    }
                    if (sqlite3_value_type(row.at(size_t(at))->value) == SQLITE_NULL) {
                        terms << QStringLiteral("%1 IS NULL").arg(Sql::quoteIdentifier(column));
                    } else {
                        terms << QStringLiteral("%1 = ? COLLATE %2")
                                     .arg(Sql::quoteIdentifier(column), Sql::quoteIdentifier(text(info.get(), 1)));
                        values << int(at);
                    }
                }
                if (!usable || terms.isEmpty())
                    continue;
                Sql::Statement look(m_src, QStringLiteral("SELECT 1 FROM %1 INDEXED BY %2 WHERE %3 AND rowid = ?")
                                               .arg(Sql::quoteIdentifier(m_table), Sql::quoteIdentifier(index),
                                                    terms.join(QStringLiteral(" AND "))));
                for (qsizetype i = 0; i < values.size(); ++i)
                    sqlite3_bind_value(look.get(), int(i) + 1, row.at(size_t(values.at(i)))->value);
                sqlite3_bind_int64(look.get(), int(values.size()) + 1, rowid);
                if (look.step())
                    ++votes;
            } catch (const DbError&) {
                // An index that cannot be read has no say.
            }
        }
        return votes;
    }

    sqlite3* m_src;
    sqlite3* m_dst;
    QString m_table;
    QStringList m_srcColumns;
    QList<int> m_picked;
    QStringList m_dstColumns;
    qint64 m_restartLimit;
    QString m_select;
    Sql::Statement m_insert, m_replace, m_readBack, m_putAside;
    QHash<qint64, quint64> m_placed;
    QSet<QPair<qint64, quint64>> m_aside;
    QSet<qint64> m_asideKeys;
    std::unique_ptr<OwnedValue> m_null;  // an SQL NULL, for a value that does not read
    QStringList m_indexes;
    bool m_indexesRead = false;
    long m_stretches = 0;
};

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

// A file the repair cannot start on, told as an open tells it; but where an open would say
// to use Brimlet's Repair, the repair says what it met instead.
DbError refused(const DbError& e, const QString& path)
{
    const DbError told = OpenCheck::explain(e, path);
    if (!told.description().contains(QLatin1String("Brimlet's Repair")))
        return told;
    return DbError(e.number(), QStringLiteral("Brimlet could not repair '%1': the file is damaged where it begins, "
                                              "before any of the company's records, so nothing in it can be read. "
                                              "Nothing was changed. If you have a backup copy of this company, put "
                                              "it in the place of this file.")
                                   .arg(path));
}

// True when the file carries the company format rows and `password` matches its verifier:
// the checks of an ordinary open, for a file too damaged to be opened the ordinary way.
bool isOurs(sqlite3* db, const QString& password)
{
    try {
        Sql::Statement rows(db, QStringLiteral("SELECT Name, Value FROM %1 NOT INDEXED WHERE Name IN (?, ?, ?)")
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


// ---- Damaged table definitions ----------------------------------------------------------
//
// A table whose CREATE statement damage has garbled (so that the engine reads the table
// under another name or shape, or not at all) still has its rows where its root page says.
// They are read from a copy of the file in which the company tables' definitions are put
// back as the program writes them; the damaged original itself is never written.

struct SchemaRow
{
    qint64 rowid = 0;
    QString type, name, table, sql;
    int rootPage = 0;
};

struct DamagedDefinition
{
    qint64 rowid = 0;      // of the file's row in sqlite_schema; -1 when the file lists none
    QString table;         // the company table it defines
    QString definition;    // as the program writes it
    int rootPage = 0;
};

// True when page `page` of the file starts a table's tree (a leaf or an interior page of
// rows), read through the connection's own file handle.
bool isTablePage(sqlite3* db, int page)
{
    sqlite3_file* file = nullptr;
    if (page < 2 || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return false;
    Sql::Statement size(db, QStringLiteral("PRAGMA page_size"));
    if (!size.step())
        return false;
    unsigned char kind = 0;
    if (file->pMethods->xRead(file, &kind, 1, sqlite3_int64(page - 1) * sqlite3_column_int64(size.get(), 0)) != SQLITE_OK)
        return false;
    return kind == 0x0D || kind == 0x05;
}

// How far a damaged definition is from the program's: the characters that differ, for
// texts of one length (a flipped byte changes no length); otherwise out of reach.
int distance(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<int>::max();
    int d = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        d += a.at(i) != b.at(i);
    return d;
}

// For each company table whose definition in the file is not the program's, the file's
// row for it (found by its name, else its table's name, else the definition nearest the
// program's) and the program's definition.
QList<DamagedDefinition> damagedDefinitions(sqlite3* db, QList<QPair<Layout::TableDefinition, int>>* roots = nullptr)
{
    // As much of the file's list of tables as reads: damage may cut it short.
    QList<SchemaRow> rows;
    try {
        Sql::Statement list(db, QStringLiteral("SELECT rowid, type, name, tbl_name, sql, rootpage FROM sqlite_schema"));
        while (list.step())
            rows.append({sqlite3_column_int64(list.get(), 0), text(list.get(), 1), text(list.get(), 2),
                         text(list.get(), 3), text(list.get(), 4), sqlite3_column_int(list.get(), 5)});
    } catch (const DbError& e) {
        if (!isUnreadable(int(e.number())))
            throw;
    }
    QSet<int> claimed;
    for (const SchemaRow& r : std::as_const(rows))
        claimed.insert(r.rootPage);
    QSet<qint64> used;
    QList<DamagedDefinition> damaged;
    for (const Layout::TableDefinition& table : Layout::tableDefinitions()) {
        const QString& name = table.name;
        const QString& definition = table.sql;
        const SchemaRow* found = nullptr;
        const auto named = [&](QString SchemaRow::*field) {
            for (const SchemaRow& r : std::as_const(rows))
                if (!used.contains(r.rowid) && (r.*field).compare(name, Qt::CaseInsensitive) == 0)
                    return &r;
            return static_cast<const SchemaRow*>(nullptr);
        };
        found = named(&SchemaRow::name);
        if (!found)
            found = named(&SchemaRow::table);
        if (!found) {
            int best = 16;  // a few flipped bytes, not another statement
            for (const SchemaRow& r : std::as_const(rows)) {
                const int d = distance(r.sql, definition);
                if (!used.contains(r.rowid) && d < best) {
                    best = d;
                    found = &r;
                }
            }
        }
        if (!found) {
            // Not listed at all: its rows are looked for where a company file keeps them,
            // on a page no listed object starts on.
            for (int page : table.rootPages) {
                if (!claimed.contains(page) && isTablePage(db, page)) {
                    claimed.insert(page);
                    damaged.append({-1, name, definition, page});
                    if (roots)
                        roots->append({table, page});
                    break;
                }
            }
            continue;
        }
        used.insert(found->rowid);
        if (roots)
            roots->append({table, found->rootPage});
        bool readable = false;
        try {
            readable = !columnsOf(db, name).isEmpty();
        } catch (const DbError& e) {
            if (!isUnreadable(int(e.number())))
                throw;
        }
        if (found->type != QLatin1String("table") || found->name != name || found->table != name
            || found->sql != definition || !readable)
            damaged.append({found->rowid, name, definition, found->rootPage});
    }
    return damaged;
}

// A copy of the file beside it with the program's definitions in the place of the damaged
// ones. Throws DbError.
QString copyWithDefinitions(sqlite3* src, const QString& path, const QList<DamagedDefinition>& damaged)
{
    const QString copy = freeNameBeside(path, QStringLiteral("rebuilding"));
    try {
        copyThroughConnection(src, copy);
        Connection fix(copy, SQLITE_OPEN_READWRITE);
        Sql::exec(fix.get(), "PRAGMA writable_schema = ON");
        Sql::exec(fix.get(), "BEGIN");
        Sql::Statement put(fix.get(), QStringLiteral("UPDATE sqlite_schema SET type = 'table', name = ?, tbl_name = ?, "
                                                     "sql = ? WHERE rowid = ?"));
        Sql::Statement add(fix.get(), QStringLiteral("INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql) "
                                                     "VALUES ('table', ?, ?, ?, ?)"));
        for (const DamagedDefinition& d : damaged) {
            Sql::Statement& statement = d.rowid < 0 ? add : put;
            statement.reset();
            statement.bindAll(d.rowid < 0 ? QVariantList{d.table, d.table, d.rootPage, d.definition}
                                          : QVariantList{d.table, d.table, d.definition, d.rowid});
            try {
                statement.step();
            } catch (const DbError& e) {
                // The list itself may be too damaged to take this change; the others
                // still help.
                if (!isUnreadable(int(e.number())))
                    throw;
            }
        }
        put = Sql::Statement();
        add = Sql::Statement();
        Sql::exec(fix.get(), "COMMIT");
    } catch (...) {
        removeDatabaseFile(copy);
        throw;
    }
    return copy;
}

// When the file's list of tables is itself too damaged to take a change, a copy of the
// file gets a new first page instead: a list made afresh of the program's definitions of
// the company tables, each pointing at the page its rows start on. Throws DbError.
QString copyWithNewList(sqlite3* src, const QString& path, const QList<QPair<Layout::TableDefinition, int>>& roots)
{
    Sql::Statement sizes(src, QStringLiteral("PRAGMA page_size"));
    const int pageSize = sizes.step() ? sqlite3_column_int(sizes.get(), 0) : 0;
    const QString copy = freeNameBeside(path, QStringLiteral("rebuilding"));
    const QString list = copy + QStringLiteral("-list");
    try {
        copyThroughConnection(src, copy);
        {
            Connection fresh(list, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            Sql::exec(fresh.get(), QStringLiteral("PRAGMA page_size = %1").arg(pageSize).toUtf8().constData());
            Sql::exec(fresh.get(), "PRAGMA writable_schema = ON");
            Sql::exec(fresh.get(), "BEGIN");
            Sql::Statement add(fresh.get(), QStringLiteral("INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, "
                                                           "sql) VALUES ('table', ?, ?, ?, ?)"));
            for (const auto& [table, root] : roots) {
                add.reset();
                add.bindAll({table.name, table.name, root, table.sql});
                add.step();
            }
            add = Sql::Statement();
            Sql::exec(fresh.get(), "COMMIT");
        }
        QFile listFile(list);
        QFile copyFile(copy);
        if (!listFile.open(QIODevice::ReadOnly) || !copyFile.open(QIODevice::ReadWrite))
            throw DbError(SQLITE_CANTOPEN, QStringLiteral("cannot write a temporary file beside the database"));
        QByteArray first = listFile.read(pageSize);
        if (first.size() != pageSize)
            throw DbError(SQLITE_CORRUPT, QStringLiteral("the list of tables could not be made afresh"));
        // The header's page count is the copy's; its list of free pages is left empty, as
        // the old one cannot be trusted.
        const quint32 pages = quint32(copyFile.size() / pageSize);
        for (int i = 0; i < 4; ++i)
            first[28 + i] = char(pages >> (24 - 8 * i));
        std::fill(first.begin() + 32, first.begin() + 40, char(0));
        if (copyFile.write(first) != first.size())
            throw DbError(SQLITE_FULL, QStringLiteral("cannot write a temporary file beside the database"));
    } catch (...) {
        removeDatabaseFile(list);
        removeDatabaseFile(copy);
        throw;
    }
    removeDatabaseFile(list);
    return copy;
}

// A rebuilt file without a company row gets the one a new company starts with (that of
// Template.tvl, with an address row of its own and the next invoice number past the
// invoices saved). False when the template cannot be read.
bool putTemplateCompany(sqlite3* dst)
{
    const QString templatePath = ProgramFolder::installedFile(QStringLiteral("Template.tvl"));
    if (!QFileInfo(templatePath).isFile())
        return false;
    try {
        Connection tpl(templatePath, SQLITE_OPEN_READONLY);
        Sql::Statement company(tpl.get(), QStringLiteral("SELECT * FROM [Company Details] LIMIT 1"));
        if (!company.step())
            return false;
        const auto copyRow = [&](sqlite3_stmt* from, const QString& table, const QHash<QString, qint64>& instead) {
            QStringList names, marks;
            for (int i = 0; i < sqlite3_column_count(from); ++i) {
                names << Sql::quoteIdentifier(QString::fromUtf8(sqlite3_column_name(from, i)));
                marks << QStringLiteral("?");
            }
            Sql::Statement put(dst, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(Sql::quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                             marks.join(QStringLiteral(", "))));
            for (int i = 0; i < sqlite3_column_count(from); ++i) {
                const auto other = instead.constFind(QString::fromUtf8(sqlite3_column_name(from, i)).toLower());
                if (other != instead.cend())
                    sqlite3_bind_int64(put.get(), i + 1, other.value());
                else
                    sqlite3_bind_value(put.get(), i + 1, sqlite3_column_value(from, i));
            }
            put.step();
        };
        Sql::Statement templateIds(tpl.get(), QStringLiteral("SELECT AddressId, NextInvoiceNumber FROM [Company Details] "
                                                             "LIMIT 1"));
        templateIds.step();
        const qint64 templateAddress = sqlite3_column_int64(templateIds.get(), 0);
        const qint64 templateNumber = sqlite3_column_int64(templateIds.get(), 1);
        Sql::Statement next(dst, QStringLiteral("SELECT (SELECT coalesce(max(AddressID), 0) + 1 FROM Addresses), "
                                                "(SELECT coalesce(max(InvoiceNumber), 0) + 1 FROM Invoices)"));
        next.step();
        const qint64 address = sqlite3_column_int64(next.get(), 0);
        const qint64 number = sqlite3_column_int64(next.get(), 1);
        Sql::Statement templateAddressRow(tpl.get(), QStringLiteral("SELECT * FROM Addresses WHERE AddressID = ?"));
        templateAddressRow.bindAll({templateAddress});
        if (templateAddressRow.step())
            copyRow(templateAddressRow.get(), QStringLiteral("Addresses"), {{QStringLiteral("addressid"), address}});
        QHash<QString, qint64> instead{{QStringLiteral("addressid"), address}};
        if (templateNumber < number)
            instead.insert(QStringLiteral("nextinvoicenumber"), number);
        copyRow(company.get(), QStringLiteral("Company Details"), instead);
        return true;
    } catch (const DbError&) {
        return false;
    }
}
}

namespace Maintenance {

Leftovers CleanLeftovers(const QString& path)
{
    Leftovers found;
    const QFileInfo file(path);
    const QString backup = path + QStringLiteral("--");
    if (QFileInfo(backup).isFile()) {
        found.backup = backup;
        found.backupTime = QFileInfo(backup).lastModified();
    }
    // A purge writes its backup copy as "<name>.before-purge-<time>.tvl.part" (with the
    // engine's journal beside it) and renames it only once it is whole.
    const QString purgeCopy = file.completeBaseName() + QStringLiteral(".before-purge-*.tvl.part");
    const QStringList temporary = file.dir().entryList(
        {file.fileName() + QStringLiteral(".compacting-*"), file.fileName() + QStringLiteral(".rebuilding-*"),
         purgeCopy, purgeCopy + QStringLiteral("-journal")},
        QDir::Files | QDir::Hidden | QDir::System);
    if (temporary.isEmpty())
        return found;
    // Nobody may hold the file, not even to read it: a compaction or repair at work does.
    // The probe is an engine connection, so closing it leaves this process's other locks on
    // the file in place.
    try {
        Connection probe(path, SQLITE_OPEN_READWRITE);
        Sql::exec(probe.get(), "BEGIN EXCLUSIVE");
        Sql::exec(probe.get(), "ROLLBACK");
    } catch (const DbError&) {
        return found;
    }
    for (const QString& name : temporary) {
        if (QFile::remove(file.dir().filePath(name)))
            found.removed << file.dir().filePath(name);
    }
    return found;
}

QString describeLeftovers(const Leftovers& found, const QString& path)
{
    QStringList said;
    if (!found.removed.isEmpty())
        said << QStringLiteral("Temporary files left by a compaction, repair or purge that did not finish were "
                              "removed:\n")
                    + found.removed.join(QLatin1Char('\n'));
    if (!found.backup.isEmpty())
        said << QStringLiteral("A backup copy made before compacting %1 was kept: %2, written %3. If %1 does not "
                               "open, that copy holds its contents from before the compaction; to use it, put it in "
                               "the place of %1.")
                    .arg(QFileInfo(path).fileName(), found.backup,
                         QLocale().toString(found.backupTime, QLocale::LongFormat));
    return said.join(QStringLiteral("\n\n"));
}

QString RestoreBackup(const QString& path, const QString& backup)
{
    if (!QFileInfo(backup).isFile())
        throw AppError(53, QStringLiteral("File not found: %1").arg(backup));
    const QString aside = damagedNameFor(path);
    if (::rename(native(path).constData(), native(aside).constData()) != 0)
        throw AppError(75, QStringLiteral("'%1' could not be kept aside as '%2' (%3), so the backup copy was not put "
                                          "in its place. Nothing was changed.")
                               .arg(path, aside, errnoText()));
    if (::rename(native(backup).constData(), native(path).constData()) != 0) {
        const QString why = errnoText();
        ::rename(native(aside).constData(), native(path).constData());
        throw AppError(75, QStringLiteral("The backup copy '%1' could not be put in the place of '%2' (%3). Nothing "
                                          "was changed.")
                               .arg(backup, path, why));
    }
    syncPath(QFileInfo(path).absolutePath(), true);
    return aside;
}

void CompactDatabase(const QString& path, const QString& backup, const QString& password)
{
    // Anything wrong at the open (missing, locked, not a company database, wrong password,
    // read-only) is the engine's own error, and nothing has been touched.
    auto ws = Workspace::CreateWorkspace(QStringLiteral("compact"), QStringLiteral("admin"), QString());
    std::shared_ptr<Database> source;
    try {
        source = ws->OpenDatabase(path, false, false, connectFor(password));
    } catch (const DbError& e) {
        // A file refused at the open is told as Tavrel tells it: what is wrong, what to do.
        throw OpenCheck::explain(e, path);
    }
    // A file Tavrel would refuse (damaged, or carrying triggers or views of whoever changed
    // it) is refused here with the same words: a compaction would keep what is wrong with it.
    OpenCheck::checkAtOpen(*source);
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
        const QStringList schema = schemaOf(source->handle());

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

        checkCompacted(temp, password, schema, counts);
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
        // A damaged schema comes back as "malformed" (damaged) or as a plain SQL error; a
        // file that is missing, in use, of another password or no company file is refused.
        if (e.number() >= 3000 || !isUnreadable(int(e.number())) || (e.number() & 0xff) == SQLITE_NOTADB)
            throw refused(e, path);
        // SQLite refuses outright a file shorter than its header says (a copy cut off
        // part-way); read as much of it as there is.
        salvage.emplace(path, SQLITE_OPEN_READONLY);
        src = salvage->get();
        Sql::exec(src, "PRAGMA writable_schema = ON");
        if (!isOurs(src, password))
            throw DbError(e.number(), refused(DbError(SQLITE_NOTADB, e.description()), path).description());
    }
    // The same connection reads everything, inside one read transaction that keeps other
    // programs from changing the file until the rebuilt one is in place.
    Sql::exec(src, "BEGIN");

    RepairResult result;
    bool damaged = salvage.has_value();
    try {
        damaged = damaged || !integrityProblems(src).isEmpty();
        // A file the engine finds sound may still not be one Tavrel can work with, or may
        // carry code (triggers, views) of whoever made it: it is rebuilt as well.
        result.layoutProblems = Layout::problems(src);
        damaged = damaged || !result.layoutProblems.isEmpty();
        // Tavrel cannot work without the company's own row; a rebuild gives it one.
        if (!damaged && rowCount(src, QStringLiteral("Company Details")) == 0) {
            result.layoutProblems << QStringLiteral("it holds no company details");
            damaged = true;
        }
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
    QString mended;  // the copy with the program's table definitions, when one was needed
    std::optional<Connection> mendedConnection;
    sqlite3* const original = src;
    try {
        rebuilt = freeNameBeside(path, QStringLiteral("rebuilding"));
        Schema::create(rebuilt, password);
        QList<DamagedDefinition> definitions;
        QList<QPair<Layout::TableDefinition, int>> roots;
        try {
            definitions = damagedDefinitions(src, &roots);
        } catch (const DbError& e) {
            if (!isUnreadable(int(e.number())))
                throw;
        }
        if (!definitions.isEmpty()) {
            try {
                mended = copyWithDefinitions(src, path, definitions);
                mendedConnection.emplace(mended, SQLITE_OPEN_READONLY);
                Sql::exec(mendedConnection->get(), "PRAGMA writable_schema = ON");
                Sql::exec(mendedConnection->get(), "BEGIN");
                src = mendedConnection->get();
            } catch (const DbError& e) {
                if (!isUnreadable(int(e.number())))
                    throw;
                mendedConnection.reset();
                removeDatabaseFile(mended);
                mended.clear();
            }
            if (!mendedConnection) {
                // A list of tables too damaged to take the definitions gets a new one.
                try {
                    mended = copyWithNewList(src, path, roots);
                    mendedConnection.emplace(mended, SQLITE_OPEN_READONLY);
                    Sql::exec(mendedConnection->get(), "BEGIN");
                    src = mendedConnection->get();
                } catch (const DbError& e) {
                    if (!isUnreadable(int(e.number())))
                        throw;
                    mendedConnection.reset();
                    removeDatabaseFile(mended);
                    mended.clear();  // the file is read as it is
                }
            }
        }
        {
            Connection dst(rebuilt, SQLITE_OPEN_READWRITE);
            // Invoice lines whose invoice was lost are kept all the same: they are data the
            // user may still want, and nothing else can bring them back.
            Sql::exec(dst.get(), "PRAGMA foreign_keys = OFF");
            Sql::exec(dst.get(), "BEGIN");
            // However scrambled its pages, the salvage of a table restarts no more often than
            // the file has room for rows.
            Sql::Statement pageSizeOf(src, QStringLiteral("PRAGMA page_size"));
            const qint64 pageSize = std::max<qint64>(512, pageSizeOf.step() ? sqlite3_column_int64(pageSizeOf.get(), 0) : 0);
            const qint64 restartLimit = 4 * (QFileInfo(path).size() / pageSize + 1) + 64;
            for (const QString& table : Schema::tables()) {
                // A file made before the history of changes has none to save.
                bool noHistory = false;
                try {
                    noHistory = Schema::historyTables().contains(table) && !hasTable(src, table);
                } catch (const DbError&) {
                    // Read below as any table is, whatever its damage.
                }
                if (noHistory)
                    continue;
                TableCount count;
                count.table = table;
                try {
                    count.unread = !hasTable(src, table) || columnsOf(src, table).isEmpty();
                } catch (const DbError& e) {
                    if (!isUnreadable(int(e.number())))
                        throw;
                    count.unread = true;  // the file's list of tables breaks off before it
                }
                if (!count.unread) {
                    QList<int> from;
                    QStringList to;
                    const QStringList have = columnsOf(src, table);
                    const QStringList want = columnsOf(dst.get(), table);
                    for (qsizetype i = 0; i < want.size() && i < have.size(); ++i) {
                        // Rows lie on disk in the order of the columns that wrote them, and
                        // only this program writes company files: the values are taken by
                        // position, whatever damage has done to the names and types in the
                        // table's definition (a flipped bit can rename a column, or split
                        // one in two).
                        from << int(i);
                        to << want.at(i);
                    }
                    if (!from.isEmpty()) {
                        Salvage salvage(src, dst.get(), table, have, from, to, restartLimit);
                        salvage.run();
                        count.saved = salvage.saved();
                        count.aside = salvage.aside();
                        // The lost rows are what the table or its indexes say it held, less
                        // what was saved or kept aside; each damaged stretch lost at least one
                        // row even when no count can be read. An estimate, not a guarantee.
                        const qint64 known = bestKnownCount(src, table);
                        count.lost = std::max<long>(salvage.stretches() > 0 ? 1 : 0,
                                                    known >= 0 ? long(known) - count.saved - count.aside : 0);
                    }
                }
                result.tables << count;
            }
            // Other bookkeeping rows come across; the file's identity rows are the new file's.
            try {
                Sql::Statement meta(src, QStringLiteral("SELECT Name, Value FROM %1 NOT INDEXED WHERE Name NOT IN (?, ?)")
                                             .arg(Sql::quoteIdentifier(QLatin1String(Schema::kMetaTable))));
                meta.bindAll({QLatin1String(Schema::kFormatName), QLatin1String(Schema::kFormatVersionName)});
                Sql::Statement put(dst.get(), QStringLiteral("INSERT OR REPLACE INTO %1 (Name, Value) VALUES (?, ?)")
                                                  .arg(Sql::quoteIdentifier(QLatin1String(Schema::kMetaTable))));
                while (meta.step()) {
                    put.reset();
                    sqlite3_bind_value(put.get(), 1, sqlite3_column_value(meta.get(), 0));
                    sqlite3_bind_value(put.get(), 2, sqlite3_column_value(meta.get(), 1));
                    sqlite3_step(put.get());  // a row the table refuses is not the company's data
                }
            } catch (const DbError& e) {
                if (!isUnreadable(int(e.number())))
                    throw;
            }
            if (rowCount(dst.get(), QStringLiteral("Company Details")) == 0)
                result.companyFromTemplate = putTemplateCompany(dst.get());
            Sql::exec(dst.get(), "COMMIT");

            QStringList problems = integrityProblems(dst.get());
            problems << Layout::problems(dst.get());
            if (!problems.isEmpty())
                throw DbError(SQLITE_CORRUPT, QStringLiteral("the rebuilt file failed the integrity check (%1)")
                                                  .arg(problems.first()));
            const auto madeHere = [&](const QString& table) {
                return result.companyFromTemplate
                       && (table == QLatin1String("Company Details") || table == QLatin1String("Addresses"));
            };
            for (const TableCount& t : std::as_const(result.tables))
                if (rowCount(dst.get(), t.table) != t.saved + (madeHere(t.table) ? 1 : 0))
                    throw DbError(SQLITE_CORRUPT, QStringLiteral("the rebuilt file does not hold the rows saved in %1")
                                                      .arg(t.table));
        }
        // The rebuilt file must open as a company database with the same password.
        ws->OpenDatabase(rebuilt, false, true, connectFor(password))->Close();
        takeOverAttributes(path, rebuilt);
        if (!syncPath(rebuilt, false))
            throw DbError(SQLITE_IOERR, QStringLiteral("the rebuilt file could not be written to the disk"));

        if (mendedConnection) {
            mendedConnection.reset();
            src = original;
            removeDatabaseFile(mended);
            mended.clear();
        }
        aside = damagedNameFor(path);
        keepAside(src, path, aside);
        replaceAtomically(rebuilt, path);
        rebuilt.clear();
    } catch (const AppError& e) {
        mendedConnection.reset();
        removeDatabaseFile(mended);
        removeDatabaseFile(rebuilt);
        if (!aside.isEmpty())
            QFile::remove(aside);
        // The engine's own words about a damaged file say nothing a user can act on.
        if (e.number() < 3000 && isUnreadable(int(e.number())) && !e.description().startsWith(QLatin1String("the rebuilt")))
            throw DbError(e.number(), QStringLiteral("Brimlet could not repair '%1': a part of it that a rebuild must "
                                                     "read is damaged too. The damaged file was left as it was. If "
                                                     "you have a backup copy of this company, put it in the place of "
                                                     "this file.")
                                          .arg(path));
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
