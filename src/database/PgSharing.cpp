/*
 * Builds the SQL that lets several programs share one company on a PostgreSQL server, and uses it
 * from PgConnection. setupSql makes a sessions table, a change-record table with its sequence,
 * three trigger functions and the triggers on the company's tables. setUpSharing runs that script
 * in one transaction when sharingReady finds no mark comment, then joinSessions records this
 * backend in TavrelSessions. A session counts as live only while its backend holds the advisory
 * lock that holdsLock tests. Server notices from pg_notify are gathered by takeNotices and
 * keepNotices, leaving out this backend's own.
 */
#include "PgSharing.h"
#include "PgDialect.h"
#include "Schema.h"

namespace PgSharing {

namespace {

// Tables whose records a window edits: the key column (empty for the one-row company
// details), a column whose change is no one's edit (the next invoice number moves with
// every new invoice), and whether a change is told to the others row by row (the company
// details: not at every new invoice, only when someone edits them).
struct Tracked
{
    const char* table;
    // Passed as the trigger's first argument: the old row's value of this column becomes RowKey,
    // and for an empty name ->> gives null, so coalesce stores 0.
    const char* key;
    // Passed as the second argument: removed from both the old and the new row's JSON before they
    // are compared, so an UPDATE that changes only this column records nothing.
    const char* ignored;
    // When true, the third argument is kChannel and each recorded change also sends pg_notify;
    // otherwise an empty string is passed and no notice is sent.
    bool noticed = false;
};
// Only Company Details sets noticed, and its empty key makes every change of its one row land on
// RowKey 0.
constexpr Tracked kTracked[] = {
    {"Customers", "CustomerId", ""},         {"Addresses", "AddressID", ""},
    {"Products", "ProductId", ""},           {"PaymentTerms", "PtermId", ""},
    {"Company Details", "", "NextInvoiceNumber", true}, {"Invoices", "InvoiceId", ""},
};
// Tables a list or a window shows and learns of others' changes to.
constexpr const char* kNoticed[] = {"Customers", "Products", "PaymentTerms", "Invoices", "Payments"};

// Wraps the text in single quotes so it reads as a SQL string literal, the form that trigger
// arguments and COMMENT take.
QByteArray literal(const char* text) { return "'" + QByteArray(text) + "'"; }

}

// Every statement can be repeated (IF NOT EXISTS, CREATE OR REPLACE, DROP TRIGGER before CREATE),
// so running the script on a company that already has some parts replaces them rather than
// failing.
QByteArray setupSql()
{
    // tavrel_row_changed upserts one row per table and key, so TavrelChanges keeps only the latest
    // change, with a fresh Version from the sequence. tavrel_history reads tavrel.change_set,
    // which its trigger's WHEN clause has already found non-empty.
    QByteArray sql = R"sql(
CREATE TABLE IF NOT EXISTS "TavrelSessions" (
    "Pid" integer PRIMARY KEY,
    "UserName" text NOT NULL,
    "Host" text NOT NULL,
    "Since" timestamptz NOT NULL DEFAULT now()
);
CREATE SEQUENCE IF NOT EXISTS "TavrelChangeNumbers";
CREATE TABLE IF NOT EXISTS "TavrelChanges" (
    "TableName" text NOT NULL,
    "RowKey" bigint NOT NULL,
    "Version" bigint NOT NULL,
    "UserName" text NOT NULL,
    "Host" text NOT NULL,
    "ChangedAt" timestamptz NOT NULL DEFAULT now(),
    "Deleted" boolean NOT NULL,
    "Pid" integer NOT NULL,
    PRIMARY KEY ("TableName", "RowKey")
);
CREATE OR REPLACE FUNCTION tavrel_row_changed() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE
    before jsonb := to_jsonb(OLD);
BEGIN
    IF TG_OP = 'UPDATE' AND before - TG_ARGV[1] = to_jsonb(NEW) - TG_ARGV[1] THEN
        RETURN NULL;
    END IF;
    INSERT INTO "TavrelChanges" ("TableName", "RowKey", "Version", "UserName", "Host", "Deleted", "Pid")
    VALUES (TG_TABLE_NAME, coalesce((before ->> TG_ARGV[0])::bigint, 0), nextval('"TavrelChangeNumbers"'),
            session_user, coalesce(current_setting('tavrel.host', true), ''), TG_OP = 'DELETE', pg_backend_pid())
    ON CONFLICT ("TableName", "RowKey") DO UPDATE
        SET "Version" = EXCLUDED."Version", "UserName" = EXCLUDED."UserName", "Host" = EXCLUDED."Host",
            "ChangedAt" = EXCLUDED."ChangedAt", "Deleted" = EXCLUDED."Deleted", "Pid" = EXCLUDED."Pid";
    IF TG_ARGV[2] <> '' THEN
        PERFORM pg_notify(TG_ARGV[2], TG_TABLE_NAME);
    END IF;
    RETURN NULL;
END $f$;
CREATE OR REPLACE FUNCTION tavrel_history() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE
    before jsonb;
    after jsonb;
BEGIN
    IF TG_OP <> 'INSERT' THEN
        before := to_jsonb(OLD);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        after := to_jsonb(NEW);
    END IF;
    IF TG_OP = 'UPDATE' AND before = after THEN
        RETURN NULL;
    END IF;
    INSERT INTO "TavrelChangeRows" ("ChangeSetId", "TableName", "RowKey", "Operation", "BeforeValues", "AfterValues")
    VALUES (current_setting('tavrel.change_set')::bigint, TG_TABLE_NAME, (coalesce(after, before) ->> TG_ARGV[0])::bigint,
            left(TG_OP, 1), before::text, after::text);
    RETURN NULL;
END $f$;
CREATE OR REPLACE FUNCTION tavrel_table_changed() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
    PERFORM pg_notify(TG_ARGV[0], TG_TABLE_NAME);
    RETURN NULL;
END $f$;
)sql";
    // Written in the same script, so sharingReady sees this comment only once the whole setup has
    // committed.
    sql += "COMMENT ON TABLE " + QByteArray(kMarkTable) + " IS " + literal(kMark) + ";\n";
    // Dropping first makes each trigger's arguments follow kTracked on every run, because CREATE
    // TRIGGER alone fails on an existing trigger.
    for (const Tracked& t : kTracked) {
        const QByteArray table = PgDialect::quote(QString::fromLatin1(t.table)).toUtf8();
        sql += "DROP TRIGGER IF EXISTS tavrel_row_changed ON " + table + ";\n";
        sql += "CREATE TRIGGER tavrel_row_changed AFTER UPDATE OR DELETE ON " + table
               + " FOR EACH ROW EXECUTE FUNCTION tavrel_row_changed(" + literal(t.key) + ", " + literal(t.ignored)
               + ", " + literal(t.noticed ? kChannel : "") + ");\n";
    }
    // The history of changes: every row written while this program has a change set open.
    for (const QString& table : Schema::tables()) {
        // The history's own tables get no history trigger.
        if (Schema::historyTables().contains(table))
            continue;
        // A table without a key column of its own is recorded by the hidden row key column
        // PgDialect::kRowKey.
        const QString key = PgDialect::keyColumn(table);
        const QByteArray quoted = PgDialect::quote(table).toUtf8();
        sql += "DROP TRIGGER IF EXISTS tavrel_history ON " + quoted + ";\n";
        // Because current_setting is called with missing_ok true, a session that never named a
        // change set gets null and skips the trigger, as does one whose setChangeSet cleared it to
        // an empty value.
        sql += "CREATE TRIGGER tavrel_history AFTER INSERT OR UPDATE OR DELETE ON " + quoted
               + " FOR EACH ROW WHEN (current_setting('tavrel.change_set', true) <> '') EXECUTE FUNCTION tavrel_history("
               + literal(key.isEmpty() ? PgDialect::kRowKey : key.toUtf8().constData()) + ");\n";
    }
    // Statement-level triggers: one notice per statement and table, whatever the number of rows.
    // Payments is noticed here but not tracked row by row.
    for (const char* noticed : kNoticed) {
        const QByteArray table = PgDialect::quote(QString::fromLatin1(noticed)).toUtf8();
        sql += "DROP TRIGGER IF EXISTS tavrel_table_changed ON " + table + ";\n";
        sql += "CREATE TRIGGER tavrel_table_changed AFTER INSERT OR UPDATE OR DELETE ON " + table
               + " FOR EACH STATEMENT EXECUTE FUNCTION tavrel_table_changed(" + literal(kChannel) + ");\n";
    }
    return sql;
}

// Kept apart from setupSql and run after its commit, so a number already held twice makes only
// this index fail, not the whole setup.
QByteArray uniqueNumbersSql()
{
    return R"sql(CREATE UNIQUE INDEX IF NOT EXISTS "InvoicesNumberUnique" ON "Invoices" ("InvoiceNumber"))sql";
}

// The two tables setupSql creates for sessions and row changes, named as the catalog holds them.
QStringList tables() { return {QStringLiteral("TavrelSessions"), QStringLiteral("TavrelChanges")}; }

// The three trigger functions setupSql creates, each written as name() with its empty argument
// list, the form in which PostgreSQL names a function by its signature.
QStringList functions()
{
    return {QStringLiteral("tavrel_row_changed()"), QStringLiteral("tavrel_table_changed()"),
            QStringLiteral("tavrel_history()")};
}

// Returns a SQL condition that is true when the backend whose pid is in pidColumn holds the
// granted advisory lock kLockHigh/kLockLow in this database. objsubid 1 is how pg_locks lists an
// advisory lock taken with one bigint key. An empty mode accepts any mode; a mode such as
// 'ExclusiveLock' accepts only that one.
QString holdsLock(const QString& pidColumn, const QString& mode)
{
    QString sql = QStringLiteral("EXISTS (SELECT 1 FROM pg_catalog.pg_locks l WHERE l.pid = %1 AND l.granted "
                                 "AND l.locktype = 'advisory' AND l.classid = %2 AND l.objid = %3 AND l.objsubid = 1 "
                                 "AND l.database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = "
                                 "current_database())")
                      .arg(pidColumn)
                      .arg(kLockHigh)
                      .arg(kLockLow);
    if (!mode.isEmpty())
        sql += QStringLiteral(" AND l.mode = '%1'").arg(mode);
    return sql + QLatin1Char(')');
}

}

// The engine's part: PgConnection's work for several programs in one company.

#include "DbError.h"
#include "PgEngine.h"
#include "Schema.h"
#include <libpq-fe.h>
#include <QSysInfo>
#include <utility>

namespace {

// The values of a result's row as text, with NULL as a null string.
QString textAt(pg_result* res, int row, int col)
{
    return PQgetisnull(res, row, col) ? QString() : QString::fromUtf8(PQgetvalue(res, row, col));
}

// A timestamptz as the session's zone writes it ("2026-12-14 10:41:07+01"): the time of day
// on this computer's clock.
QDateTime timeAt(pg_result* res, int row, int col)
{
    // left(19) cuts off the zone offset and any fraction of a second, so the result is a local
    // QDateTime with no zone of its own.
    return QDateTime::fromString(textAt(res, row, col).left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Clears the libpq result when it leaves scope, including when a later step throws.
struct Result
{
    pg_result* res;
    ~Result() { PQclear(res); }
};

}

// Ready only when the mark table exists and carries exactly the comment that setupSql writes; a
// missing table or any other comment reads as not ready.
bool PgConnection::sharingReady()
{
    const Result mark{raw(QByteArray("SELECT obj_description(to_regclass($1), 'pg_class')"),
                          {QLatin1String(PgSharing::kMarkTable)})};
    return PQgetvalue(mark.res, 0, 0) == QByteArray(PgSharing::kMark);
}

void PgConnection::setUpSharing(bool needed)
{
    if (needed) {
        // A company made before several programs could share it: put the shared parts in
        // place once, whoever opens it first; a second program doing the same waits, then
        // finds them there.
        begin();
        try {
            // The history's tables, for a company made before them.
            const Result history{raw(QByteArray("SELECT to_regclass('\"TavrelChangeSets\"') IS NOT NULL"))};
            // to_regclass gives null for a missing table, so the test yields 't' or 'f', and only
            // 'f' leads to making the history tables.
            if (PQgetvalue(history.res, 0, 0)[0] != 't')
                command(PgDialect::schema(Schema::historyTables()).toUtf8());
            command(PgSharing::setupSql());
            commit();
        } catch (const DbError& e) {
            // A failing rollback is ignored so that the first error is the one acted on.
            try {
                rollback();
            } catch (const DbError&) {
            }
            // A lost connection passes through as it is; any other failure, such as a user without
            // rights, becomes the ServerFault message.
            if (e.number() == DbErr::ConnectionLost)
                throw;
            throw DbError(DbErr::ServerFault,
                          QStringLiteral("The company database %1 is not yet ready for several users, and this server "
                                         "user may not make it so. Open it once as the user who made it, then try "
                                         "again.")
                              .arg(m_display));
        }
        try {
            command(PgSharing::uniqueNumbersSql());
        } catch (const DbError&) {
            // A number held twice already: each save still checks its number.
        }
    }
    // Also set when needed is false, meaning the company was already set up.
    m_sharing = true;
    joinSessions();
}

void PgConnection::joinSessions()
{
    const QString host = QSysInfo::machineHostName();
    // Removes this backend's own row (from a reused pid) and every row whose backend no longer
    // holds the lock, so sessions of programs that ended drop out. The insert that follows then
    // does not clash on the Pid key.
    PQclear(raw("DELETE FROM \"TavrelSessions\" s WHERE s.\"Pid\" = pg_backend_pid() OR NOT "
                + PgSharing::holdsLock(QStringLiteral("s.\"Pid\"")).toUtf8()));
    PQclear(raw("INSERT INTO \"TavrelSessions\" (\"Pid\", \"UserName\", \"Host\") VALUES (pg_backend_pid(), session_user, $1)",
                {host}));
    // For the record of who changed a row, written by the server's triggers.
    PQclear(raw("SELECT set_config('tavrel.host', $1, false)", {host}));
}

QList<Engine::Session> PgConnection::sessionsHolding(const QString& mode)
{
    // Ordered by Since, then Pid, so the earliest session comes first and equal times still sort
    // the same way. The fourth column marks this program's own row.
    const Result rows{raw("SELECT s.\"UserName\", s.\"Host\", s.\"Since\", s.\"Pid\" = pg_backend_pid() "
                          "FROM \"TavrelSessions\" s WHERE "
                          + PgSharing::holdsLock(QStringLiteral("s.\"Pid\""), mode).toUtf8()
                          + " ORDER BY s.\"Since\", s.\"Pid\"")};
    QList<Engine::Session> sessions;
    for (int r = 0; r < PQntuples(rows.res); ++r)
        sessions.append({textAt(rows.res, r, 0), textAt(rows.res, r, 1), timeAt(rows.res, r, 2),
                         PQgetvalue(rows.res, r, 3)[0] == 't'});
    return sessions;
}

QList<Engine::Session> PgConnection::sessions()
{
    ready();
    // An empty mode lists every session that holds the lock in any mode.
    return sessionsHolding(QString());
}

bool PgConnection::takeAlone()
{
    ready();
    // Does not wait: it gives false at once when another session holds the lock. A session-level
    // advisory lock lasts past transaction ends, until leaveAlone or the end of the connection.
    const Result taken{raw(QByteArray("SELECT pg_try_advisory_lock(") + PgSharing::kLockKey + ")")};
    m_alone = PQgetvalue(taken.res, 0, 0)[0] == 't';
    return m_alone;
}

void PgConnection::leaveAlone()
{
    // Nothing to release when this program is not alone, and a broken connection cannot send the
    // unlock.
    if (!m_alone || PQstatus(m_conn) != CONNECTION_OK)
        return;
    m_alone = false;
    PQclear(raw(QByteArray("SELECT pg_advisory_unlock(") + PgSharing::kLockKey + ")"));
}

Engine::RowChange PgConnection::lastChange(const QString& table, qint64 key, bool lock)
{
    ready();
    const TableInfo* t = tableInfo(table);
    if (!t)
        throw DbError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    // Inside a transaction the row is first locked FOR UPDATE (every row of a keyless table), so
    // no other session can change it before the transaction ends, and the version read next stays
    // current.
    if (lock && inTransaction()) {
        const QByteArray name = PgDialect::quote(t->name).toUtf8();
        if (t->key.isEmpty())
            PQclear(raw("SELECT 1 FROM " + name + " FOR UPDATE"));
        else
            PQclear(raw("SELECT 1 FROM " + name + " WHERE " + PgDialect::quote(t->key).toUtf8() + " = $1 FOR UPDATE",
                        {key}));
    }
    const Result found{raw("SELECT \"Version\", \"UserName\", \"Host\", \"ChangedAt\", \"Deleted\", "
                           "\"Pid\" = pg_backend_pid() FROM \"TavrelChanges\" "
                           "WHERE \"TableName\" = $1 AND \"RowKey\" = $2",
                           {t->name, t->key.isEmpty() ? 0 : key})};
    Engine::RowChange change;
    // No row means the row was not updated or deleted while the triggers were in place, since only
    // those write here; the default RowChange is returned.
    if (PQntuples(found.res) == 1) {
        change.version = QByteArray(PQgetvalue(found.res, 0, 0)).toLongLong();
        change.user = textAt(found.res, 0, 1);
        change.host = textAt(found.res, 0, 2);
        change.at = timeAt(found.res, 0, 3);
        change.deleted = PQgetvalue(found.res, 0, 4)[0] == 't';
        change.ours = PQgetvalue(found.res, 0, 5)[0] == 't';
    }
    return change;
}

QVariantList PgConnection::lockedRow(const QString& sql, const QVariantList& params)
{
    // Appends FOR UPDATE to the caller's query, so the query must be a SELECT that this clause can
    // end; the row stays locked until the transaction ends.
    return Engine::Connection::lockedRow(sql + QStringLiteral(" FOR UPDATE"), params);
}

// Gives -1 when the connection is not usable, so a caller has no socket to watch.
int PgConnection::noticeSocket() { return PQstatus(m_conn) == CONNECTION_OK ? PQsocket(m_conn) : -1; }

QStringList PgConnection::takeNotices()
{
    // Reading what came in is safe while a result is still being read; sorting it into
    // notices waits until the result is done (ready() does it then).
    if (PQconsumeInput(m_conn) && !m_reading)
        keepNotices();
    // Hands the list over and leaves it empty, so each table is reported once.
    return std::exchange(m_notices, {});
}

void PgConnection::keepNotices()
{
    // Notices this backend sent itself carry its own pid and are skipped, as are tables already
    // waiting in m_notices.
    const int self = PQbackendPID(m_conn);
    bool any = false;
    while (PGnotify* n = PQnotifies(m_conn)) {
        const QString table = QString::fromUtf8(n->extra);
        if (n->be_pid != self && !m_notices.contains(table)) {
            m_notices << table;
            any = true;
        }
        PQfreemem(n);
    }
    // The hook runs at most once per call, and only when at least one new table was added.
    if (any && m_noticeHook)
        m_noticeHook();
}
