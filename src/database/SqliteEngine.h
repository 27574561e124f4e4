#pragma once
// The engine of a company file: SQLite.
#include "Engine.h"
#include "SqliteSupport.h"
#include <unordered_map>

class SqliteCursor : public Engine::Cursor
{
public:
    SqliteCursor(sqlite3* db, const QString& sql, const QVariantList& params);
    explicit SqliteCursor(Sql::Statement stmt);
    int columnCount() const override { return int(m_columns.size()); }
    const Engine::Column& column(int i) const override { return m_columns[size_t(i)]; }
    bool next() override { return m_stmt.step(); }
    bool isNull(int c) const override;
    qint64 integer(int c) const override;
    double number(int c) const override;
    QByteArrayView utf8(int c) const override;
    QVariant value(int c, Value::Kind kind) const override;
    bool day(int c, qint64& julianDay) const override;

private:
    void describe();
    Sql::Statement m_stmt;
    std::vector<Engine::Column> m_columns;
    mutable int m_utf8File = -1;   // whether the file keeps its texts as UTF-8; -1: not asked yet
};

class SqliteConnection : public Engine::Connection
{
public:
    // Takes the open handle over: closed with the connection.
    SqliteConnection(sqlite3* db, const QString& path);
    ~SqliteConnection() override;

    std::unique_ptr<Engine::Cursor> query(const QString& sql, const QVariantList& params) override;
    long execute(const QString& sql, const QVariantList& params) override;
    qlonglong insert(const QString& sql, const QVariantList& params, const QString& table) override;
    void bulkInsert(const QString& table, const QStringList& columns, const RowSource& next) override;
    void begin() override { Sql::exec(m_db, "BEGIN"); }
    void commit() override { Sql::exec(m_db, "COMMIT"); }
    void rollback() override;
    void savepoint(const QByteArray& name) override { Sql::exec(m_db, ("SAVEPOINT " + name).constData()); }
    void release(const QByteArray& name) override { Sql::exec(m_db, ("RELEASE " + name).constData()); }
    void rollbackTo(const QByteArray& name) override;
    bool inTransaction() const override;
    QString rowKey(const QString&) override { return QStringLiteral("rowid"); }
    QString keyColumn(const QString& table) override;
    QList<Engine::Column> tableColumns(const QString& table) override;
    QString tableQuery(const QString& table) override;
    QList<QPair<QString, QString>> properties() override;
    sqlite3* sqlite() const override { return m_db; }
    QString displayName() const override { return m_path; }
    void setChangeSet(qint64 id) override;
    QString recordedValues(const QString& table, qint64 key) override;
    QString historyUser() override;
    // The history's tables (a file made before them gets them now), its functions, and the
    // triggers of this connection alone that record each row written while a change set is
    // current: other programs opening the file never run code of ours.
    void prepareHistory() override;

private:
    // The prepared statement of `sql` when it is one INSERT, UPDATE or DELETE, kept for the
    // next time; null for anything else.
    Sql::Statement* keptStatement(const QString& sql);
    std::unordered_map<QString, Sql::Statement> m_kept;
    sqlite3* m_db;
    QString m_path;
    qint64 m_changeSet = 0;
    bool m_historyReady = false;
};
