#pragma once
// A company database on a PostgreSQL server, reached through libpq and named by a libpq
// URI: postgresql://[user@]host[:port]/dbname[?sslmode=...].
#include "DbError.h"
#include "Engine.h"
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

class PgCursor;

class PgConnection : public Engine::Connection
{
public:
    // True for a name that is a server's URI rather than a file.
    static bool isServerName(const QString& name);
    // "dbname on host" ("localhost" when the URI names none, or a socket folder).
    static QString displayName(const QString& uri);
    // The URI with any password left out, for lists and messages.
    static QString withoutPassword(const QString& uri);

    // Connects to the company. `password` is the server's password of the user, handed to
    // libpq alone (empty: libpq finds it in ~/.pgpass or PGPASSWORD, or the server needs
    // none); `companyPassword` is checked against the company's own verifier, as a file's
    // password is. Only one program has a company open at a time. Throws DbError.
    static std::unique_ptr<PgConnection> open(const QString& uri, const QString& password,
                                              const QString& companyPassword);
    // Makes a new company in an empty database: the schema and the TavrelMeta rows
    // (format, version, the verifier of `companyPassword`), in one transaction.
    static void createCompany(const QString& uri, const QString& password, const QString& companyPassword);
    // Takes the company's tables out of the database again (a copy that did not complete),
    // leaving it empty as before. Tables of the database that are not the company's stay.
    static void removeCompany(const QString& uri, const QString& password);

    ~PgConnection() override;

    std::unique_ptr<Engine::Cursor> query(const QString& sql, const QVariantList& params) override;
    // A query of many rows without values, as one COPY stream: the server sends and this
    // program reads each row for less than as a result of its own.
    std::unique_ptr<Engine::Cursor> queryMany(const QString& sql) override;
    // Prepared and described only: the server does not run the query.
    std::unique_ptr<Engine::Cursor> describe(const QString& sql, const QVariantList& params) override;
    long execute(const QString& sql, const QVariantList& params) override;
    qlonglong insert(const QString& sql, const QVariantList& params, const QString& table) override;
    // Sends the rows with COPY, the server's fast way in: one statement for all of them.
    void bulkInsert(const QString& table, const QStringList& columns, const RowSource& next) override;

    void begin() override;
    void commit() override;
    void rollback() override;
    void savepoint(const QByteArray& name) override;
    void release(const QByteArray& name) override;
    void rollbackTo(const QByteArray& name) override;
    bool inTransaction() const override;

    QString rowKey(const QString& table) override;
    QString keyColumn(const QString& table) override;
    QList<Engine::Column> tableColumns(const QString& table) override;
    QString tableQuery(const QString& table) override;

    QList<QPair<QString, QString>> properties() override;
    QString displayName() const override { return m_display; }
    QList<Engine::Session> sessions() override;
    bool takeAlone() override;
    void leaveAlone() override;
    Engine::RowChange lastChange(const QString& table, qint64 key, bool lock) override;
    QVariantList lockedRow(const QString& sql, const QVariantList& params) override;
    int noticeSocket() override;
    QStringList takeNotices() override;
    void setNoticeHook(std::function<void()> hook) override { m_noticeHook = std::move(hook); }
    void setChangeSet(qint64 id) override;
    QString recordedValues(const QString& table, qint64 key) override;
    QString historyUser() override;

private:
    friend class PgCursor;
    struct ColumnInfo
    {
        int number = 0;   // the attribute number the server gives result columns by
        QString name;
        unsigned type = 0;
        int typmod = -1;
    };
    struct TableInfo
    {
        QString name;
        QList<ColumnInfo> columns;   // in their order
        QString key;                 // the identity primary key
        QString hidden;              // the hidden row key, if the table has one
    };

    PgConnection(pg_conn* conn, const QString& uri);
    static pg_conn* connect(const QString& uri, const QString& password);
    void startSession();
    // Puts what several programs share in place when the company lacks it (a company made
    // by an earlier version), then records this program's session.
    void setUpSharing(bool needed);
    bool sharingReady();
    void joinSessions();
    QList<Engine::Session> sessionsHolding(const QString& mode);
    // A statement of this program's own (written for the server), run as it is.
    pg_result* raw(const QByteArray& sql, const QVariantList& params = {});
    // Keeps the notices that came with the last result, for takeNotices().
    void keepNotices();
    void loadCatalog();
    // PgDialect::translate, remembered for the statements sent again.
    QString translated(const QString& sql, int* expected);
    // A script split into its statements, translated, with the values each takes.
    struct Script
    {
        QStringList statements;
        QList<int> counts;
    };
    const Script& scriptOf(const QString& sql);
    const TableInfo* tableInfo(const QString& table) const;
    Engine::Column columnOf(pg_result* res, int i) const;

    // Makes the connection ready for a command: a cursor still reading keeps its rows,
    // a lost connection is made again (once per call).
    void ready();
    // Runs one statement (translated already); throws DbError when it fails.
    pg_result* run(const QString& sql, const QVariantList& params);
    void command(const QByteArray& sql);
    [[noreturn]] void fail(pg_result* res);
    // The connection broke: the session must be made again, and an open transaction is gone.
    void noteLoss();
    // After an INSERT that gives a table's key itself, moves the key the server makes
    // past the highest one.
    void followGivenKey(const QString& statement);
    DbError lostError() const;

    pg_conn* m_conn = nullptr;
    QString m_display;
    QString m_server;   // host[:port], for messages
    bool m_sessionReady = false;
    bool m_sharing = false;           // the session is recorded in the company
    bool m_alone = false;             // the company is this program's alone
    QStringList m_notices;            // tables others changed, not yet taken
    std::function<void()> m_noticeHook;
    bool m_wasInTransaction = false;  // a transaction was open when the last command was sent
    bool m_transactionLost = false;   // the connection broke inside a transaction
    PgCursor* m_reading = nullptr;    // the cursor whose rows are still coming
    QHash<unsigned, TableInfo> m_tables;
    QHash<QString, QPair<QString, int>> m_translated;
    QHash<QString, Script> m_scripts;
    QString m_historyUser;
};
