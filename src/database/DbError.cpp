/*
 * Turns SQLite result codes into DbError exceptions and keeps a flag for each watched connection
 * handle that is set once a failure passed through error() or exec() shows a damaged file
 * (corrupt, or not a database). A handle must be registered with watch() before damage can be
 * recorded for it, and it is dropped with unwatch(); damageSeen() reads the flag under the same
 * mutex. Statement wraps one prepared statement: it throws on a failed or empty prepare, binds
 * through Value::bind, and step() throws on anything but a row or done.
 */
#include "DbError.h"
#include "SqliteSupport.h"
#include "Value.h"
#include <mutex>
#include <unordered_map>

namespace Sql {

namespace {
// The registry of watched handles; the mutex guards every read and write of the map.
struct Watched
{
    std::mutex mutex;
    std::unordered_map<sqlite3*, bool> damaged;
};
Watched& watched()
{
    // A function-local static is built on first use, so it exists before any caller reaches it,
    // whatever the order of static initialisation.
    static Watched w;
    return w;
}

void noteFailure(sqlite3* db, int rc)
{
    if (!db || !showsDamage(rc))
        return;
    Watched& w = watched();
    const std::lock_guard<std::mutex> lock(w.mutex);
    // Only a handle already in the map is marked, so failures on unwatched handles never add
    // entries.
    const auto it = w.damaged.find(db);
    if (it != w.damaged.end())
        it->second = true;
}
}

// The low byte is the primary code, so extended codes built on SQLITE_CORRUPT or SQLITE_NOTADB
// count as well.
bool showsDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

void watch(sqlite3* db)
{
    Watched& w = watched();
    const std::lock_guard<std::mutex> lock(w.mutex);
    // Watching a handle again resets its flag to false.
    w.damaged[db] = false;
}

void unwatch(sqlite3* db)
{
    Watched& w = watched();
    const std::lock_guard<std::mutex> lock(w.mutex);
    w.damaged.erase(db);
}

bool damageSeen(sqlite3* db)
{
    Watched& w = watched();
    const std::lock_guard<std::mutex> lock(w.mutex);
    const auto it = w.damaged.find(db);
    // An unwatched handle reads as undamaged.
    return it != w.damaged.end() && it->second;
}

DbError error(sqlite3* db)
{
    // Without a handle there is no last error to read, so the failure is reported as out of
    // memory.
    const int rc = db ? sqlite3_errcode(db) : SQLITE_NOMEM;
    return error(db, rc);
}

DbError error(sqlite3* db, int rc)
{
    // Extended codes are reduced to their primary code, e.g. 266 & 0xff = 10, so DbError numbers
    // are SQLite's base results.
    const int primary = rc & 0xff;
    noteFailure(db, primary);
    // The handle's message belongs to its last failure, which may not be this one.
    const char* msg = (db && (sqlite3_errcode(db) & 0xff) == primary) ? sqlite3_errmsg(db) : sqlite3_errstr(primary);
    return DbError(primary, QString::fromUtf8(msg));
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Doubling each embedded quote keeps the name a single identifier: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString unbracket(const QString& name)
{
    const QString trimmed = name.trimmed();
    // Only brackets enclosing the whole trimmed name are removed; "[x" comes back trimmed but
    // otherwise unchanged.
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw error(db, rc);
    }
    // Text holding only white space or comments prepares with SQLITE_OK but yields no statement,
    // which is reported as misuse.
    if (!m_stmt)
        throw DbError(SQLITE_MISUSE, QStringLiteral("The statement is empty."));
}

void Statement::bind(int index, const QVariant& value)
{
    const int rc = Value::bind(m_stmt, index, value);
    // Here SQLITE_MISMATCH is given a message naming the QVariant's type instead of the handle's
    // last error.
    if (rc == SQLITE_MISMATCH)
        throw DbError(SQLITE_MISMATCH, QStringLiteral("A value of type %1 cannot be stored.")
                                           .arg(QString::fromLatin1(value.typeName())));
    if (rc != SQLITE_OK)
        throw error(m_db, rc);
}

void Statement::bindAll(const QVariantList& params)
{
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    // SQLite counts the parameters from the prepared text, so a wrong number of values is rejected
    // before any is bound; positions start at 1.
    if (expected != params.size())
        throw DbError(SQLITE_RANGE, QStringLiteral("The statement has %1 parameter(s) but %2 value(s) were given.")
                                        .arg(expected)
                                        .arg(params.size()));
    for (int i = 0; i < expected; ++i)
        bind(i + 1, params.at(i));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw error(m_db, rc);
}

void exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // sqlite3_exec's own message describes this failure; it is copied before sqlite3_free
        // releases it.
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        noteFailure(db, rc);
        throw DbError(rc & 0xff, text);
    }
}

}

namespace DbErr {
DbError textTooLong(const QString& column, int size)
{
    return DbError(FieldTooSmall, QStringLiteral("The field '%1' is too small to accept the amount of data you attempted "
                                                 "to add (at most %2 characters). Try inserting or pasting less data.")
                                      .arg(column)
                                      .arg(size));
}
}
