#pragma once
// What the engine layer needs of an engine: the file's (SQLite) and the server's
// (PostgreSQL). Only the sources of this folder use it; above it there is one interface
// (Workspace, Database, Recordset, RowScan) whichever engine holds the company.
#include "Value.h"
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;
class Database;

namespace Engine {

// Someone with the company open (a server company admits several programs at once).
struct Session
{
    QString user;   // the login the server knows them by
    QString host;   // the computer they work at
    QDateTime since;
    bool self = false;   // this program's own session
};

// The last change another program made to a row: who, where, when, and whether it was
// deleted. `version` grows with every change; 0 is a row nobody changed since it was added.
struct RowChange
{
    qint64 version = 0;
    QString user;
    QString host;
    QDateTime at;
    bool deleted = false;
    bool ours = false;   // made by this program's own session
};

// One column of a result: the name the query gives it and, for a plain column of a
// table, where it comes from and how that column is declared.
struct Column
{
    QString name;
    QString table;    // empty for an expression
    QString origin;   // its name in that table
    Value::Kind kind = Value::Kind::Null;   // by the declared type; Null: as stored
    int size = 0;     // the most characters of a text column, 0: no limit
};

// The rows of one statement, read forward one at a time. Values stay valid until the
// next call of next(). SQL is written once for both engines, with `?` parameters.
class Cursor
{
public:
    virtual ~Cursor() = default;
    virtual int columnCount() const = 0;
    virtual const Column& column(int i) const = 0;
    // Moves to the next row; false when there is none.
    virtual bool next() = 0;
    virtual bool isNull(int c) const = 0;
    virtual qint64 integer(int c) const = 0;   // 0 for NULL
    virtual double number(int c) const = 0;    // 0 for NULL
    // The text's UTF-8 bytes; empty (null data) for NULL.
    virtual QByteArrayView utf8(int c) const = 0;
    // The value as a record set gives it, by `kind` (the column's own when Null).
    virtual QVariant value(int c, Value::Kind kind) const = 0;
    QVariant value(int c) const { return value(c, column(c).kind); }
    // The Julian day of a date value; false when the value is none.
    virtual bool day(int c, qint64& julianDay) const = 0;
};

// An open connection to one company database.
class Connection
{
public:
    virtual ~Connection() = default;

    // A SELECT (or another statement that returns rows) with its values bound.
    virtual std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params) = 0;
    // The columns the query would give, without its rows: the query is checked as query()
    // checks it, and the cursor has no rows. For a list whose rows are read later.
    virtual std::unique_ptr<Cursor> describe(const QString& sql, const QVariantList& params) { return query(sql, params); }
    // A query of many rows and no values (a list's whole table), read the engine's fastest
    // way for that; the same rows as query().
    virtual std::unique_ptr<Cursor> queryMany(const QString& sql) { return query(sql, {}); }
    // A statement that changes rows, or a script of several of which one at most has
    // parameters; returns the rows changed.
    virtual long execute(const QString& sql, const QVariantList& params) = 0;
    // An INSERT into `table`; returns the new row's key (keyColumn(table), or the hidden
    // row key of a table without one).
    virtual qlonglong insert(const QString& sql, const QVariantList& params, const QString& table) = 0;

    // Rows written in bulk into `table`, keys included (a company being copied), the
    // engine's fastest way; `next` fills the values of one row in the order of `columns`
    // and returns false when there are no more. Keys given are taken as they are, and
    // rows added later get keys after them.
    using RowSource = std::function<bool(QVariantList& row)>;
    virtual void bulkInsert(const QString& table, const QStringList& columns, const RowSource& next) = 0;

    // Transactions: the outermost level, then named savepoints inside it.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual void savepoint(const QByteArray& name) = 0;
    virtual void release(const QByteArray& name) = 0;
    virtual void rollbackTo(const QByteArray& name) = 0;
    virtual bool inTransaction() const = 0;

    // The column a row of `table` is found by when a record set writes it back: the
    // table's whole-number primary key, or a hidden row key for a table without one.
    virtual QString rowKey(const QString& table) = 0;
    // The table's whole-number primary key column, empty when it has none.
    virtual QString keyColumn(const QString& table) = 0;
    // Every column of the table, as a query of `SELECT *` would give them, with their
    // declared kinds and sizes. Empty for an unknown table.
    virtual QList<Column> tableColumns(const QString& table) = 0;
    // A whole table in key order, its row key last (hidden from the caller's columns).
    virtual QString tableQuery(const QString& table) = 0;

    // Name = value pairs describing the engine and the database (see Database::Properties).
    virtual QList<QPair<QString, QString>> properties() = 0;
    // The SQLite connection of a company file, for the work only a file has (its checks,
    // backups, repair); null for a server company.
    virtual sqlite3* sqlite() const { return nullptr; }
    // How the company is named to the user ("company.tvl", "acme on db1").
    virtual QString displayName() const = 0;

    // Several programs in one company: a server's. A file is held by one program alone, so
    // there these have nothing to tell and nothing to check.
    // Everyone who has the company open now, this program included, longest in first.
    virtual QList<Session> sessions() { return {}; }
    // Takes the company for this program alone (work that must not run beside others'); false
    // while another program has it open. Others cannot open it until leaveAlone().
    virtual bool takeAlone() { return true; }
    virtual void leaveAlone() {}
    // The last recorded change of the row of `table` whose key is `key`; with `lock`, inside
    // a transaction, the row itself stays locked until the transaction ends, so that no one
    // changes it between this check and the write that follows.
    // A file's rows are only ever changed by the program that holds it.
    virtual RowChange lastChange(const QString& table, qint64 key, bool lock)
    {
        Q_UNUSED(table) Q_UNUSED(key) Q_UNUSED(lock)
        RowChange own;
        own.ours = true;
        return own;
    }
    // Reads the first row of a SELECT, locking it until the transaction ends (a file's
    // write transaction holds the whole file already). Empty when there is no row.
    virtual QVariantList lockedRow(const QString& sql, const QVariantList& params)
    {
        QVariantList row;
        std::unique_ptr<Cursor> rows = query(sql, params);
        if (rows->next())
            for (int c = 0; c < rows->columnCount(); ++c)
                row << rows->value(c);
        return row;
    }
    // The history of changes. While a change set is current (`id` > 0; 0: none), every row
    // this connection inserts, changes or deletes in the company's tables is recorded in it
    // in the same transaction, with its values before and after. Inside a transaction.
    virtual void setChangeSet(qint64 id) = 0;
    // Puts the history's tables in place when the company lacks them (a file made before
    // them), before a change set is written. Inside a transaction.
    virtual void prepareHistory() {}
    // The values of a row as the history records them (a JSON object); null when the table
    // has no row of that key.
    virtual QString recordedValues(const QString& table, qint64 key) = 0;
    // Who the history names: the login on this computer, or the server's user.
    virtual QString historyUser() = 0;
    // Other programs' changes: the socket to watch for them (-1: none come), and the names
    // of the tables they changed since the last call.
    virtual int noticeSocket() { return -1; }
    virtual QStringList takeNotices() { return {}; }
    // Called (on this thread) when notices came in with a result rather than on the socket.
    virtual void setNoticeHook(std::function<void()> hook) { Q_UNUSED(hook) }
};

// The connection behind an open Database, for the layer's own sources.
struct Access
{
    static Connection& of(Database& db);
};

}
