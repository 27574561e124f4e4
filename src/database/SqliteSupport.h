#pragma once
// Helpers shared by the engine's sources; not part of the engine's interface.
#include "DbError.h"
#include <QString>
#include <QVariant>
#include <sqlite3.h>

namespace Sql {

// The connection's last failure as a DbError: SQLite's primary result code and message.
DbError error(sqlite3* db);
// For failures reported by a result code alone (the handle may carry no message).
DbError error(sqlite3* db, int rc);

// "name" quoted as an SQL identifier, embedded quotes doubled.
QString quoteIdentifier(const QString& name);
// "[Company Details]" -> "Company Details"; other names unchanged.
QString unbracket(const QString& name);

// An owned prepared statement. Every call that fails throws the connection's error.
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);
    Statement(sqlite3* db, sqlite3_stmt* adopted) : m_db(db), m_stmt(adopted) {}
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&& other) noexcept
    {
        std::swap(m_db, other.m_db);
        std::swap(m_stmt, other.m_stmt);
        return *this;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    sqlite3* db() const { return m_db; }
    explicit operator bool() const { return m_stmt != nullptr; }

    void bind(int index, const QVariant& value);
    // Binds params to 1..n; throws SQLITE_RANGE when their number differs from the
    // statement's parameters, so a forgotten value never silently becomes NULL.
    void bindAll(const QVariantList& params);
    // True for a row, false when done.
    bool step();
    void reset() { sqlite3_reset(m_stmt); }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs a statement without parameters or results (PRAGMA, BEGIN, ...).
void exec(sqlite3* db, const char* sql);

// Connections of open company files. A failure on one of them that shows the file damaged
// (SQLITE_CORRUPT, SQLITE_NOTADB) is remembered, so whatever statement met it, the file
// takes no more writes. Safe from any thread.
void watch(sqlite3* db);
void unwatch(sqlite3* db);
bool damageSeen(sqlite3* db);
// True for the result codes that mean the file itself is damaged.
bool showsDamage(int rc);

}
