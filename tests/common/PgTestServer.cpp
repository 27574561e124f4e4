/*
 * Gives tests throwaway PostgreSQL databases on the server named by the PG environment variables.
 * Each object creates a database with a name unique to the process, optionally copied from a
 * template, and drops it when destroyed. runOn opens a fresh libpq connection per call, runs the
 * SQL and returns the first column of the result. A failed connection or refused statement ends
 * the process through qFatal.
 */
#include "PgTestServer.h"
#include <QCoreApplication>
#include <QUrl>
#include <libpq-fe.h>
#include <atomic>
#include <memory>

namespace {
QString env(const char* name) { return qEnvironmentVariable(name); }

QString maintenanceDatabase() { return QStringLiteral("postgres"); }
}

bool PgTestServer::available() { return !env("PGHOST").isEmpty(); }

const char* PgTestServer::skipReason()
{
    return "No PostgreSQL server is given (PGHOST is unset); scripts/test.sh runs the tests under pg_virtualenv, "
           "which starts one.";
}

QString PgTestServer::uriOf(const QString& database)
{
    QString authority = env("PGHOST");
    if (authority.startsWith(QLatin1Char('/')))
        authority = QString::fromLatin1(QUrl::toPercentEncoding(authority));
    if (!env("PGPORT").isEmpty())
        authority += QLatin1Char(':') + env("PGPORT");
    if (!env("PGUSER").isEmpty())
        authority = env("PGUSER") + QLatin1Char('@') + authority;
    return QStringLiteral("postgresql://%1/%2").arg(authority, database);
}

QStringList PgTestServer::runOn(const QString& database, const QString& sql)
{
    // An empty name connects to the maintenance database, from which databases are created and
    // dropped, since a database cannot be dropped while connected to it.
    const QByteArray uri = uriOf(database.isEmpty() ? maintenanceDatabase() : database).toUtf8();
    // PQfinish is attached as deleter, so the connection is closed on each return.
    std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectdb(uri.constData()), PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        qFatal("Cannot connect to the test server: %s", PQerrorMessage(conn.get()));
    PGresult* res = PQexec(conn.get(), sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // The message is copied out before PQclear frees the result it points into.
        const QByteArray message = PQresultErrorMessage(res);
        PQclear(res);
        qFatal("The test server refused %s: %s", sql.toUtf8().constData(), message.constData());
    }
    QStringList values;
    // Only column 0 is read; a NULL becomes the text "NULL", and a statement without rows gives an
    // empty list.
    for (int row = 0; row < PQntuples(res) && PQnfields(res) > 0; ++row)
        values << (PQgetisnull(res, row, 0) ? QStringLiteral("NULL") : QString::fromUtf8(PQgetvalue(res, row, 0)));
    PQclear(res);
    return values;
}

PgTestServer::PgTestServer() : PgTestServer(QString()) {}

PgTestServer::PgTestServer(const QString& templateDatabase)
{
    static std::atomic<int> counter{0};
    // Process id and a process-wide counter keep names apart across parallel test processes: the
    // third database of process 4711 is "tavrel_test_4711_3".
    m_database = QStringLiteral("tavrel_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    runOn(QString(), templateDatabase.isEmpty()
                         ? QStringLiteral("CREATE DATABASE %1").arg(m_database)
                         : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_database, templateDatabase));
}

PgTestServer::~PgTestServer()
{
    // A connection the test left open must not keep its database.
    runOn(QString(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
}

QString PgTestServer::uri() const { return uriOf(m_database); }

QStringList PgTestServer::run(const QString& sql) const { return runOn(m_database, sql); }

QString PgTestServer::addressForNewUser(const QString& role, const QString& password) const
{
    QString quotedPassword = password;
    // Single quotes are doubled so the password stays one SQL string literal: "it's" becomes
    // "it''s".
    quotedPassword.replace(QLatin1Char('\''), QLatin1String("''"));
    // The role is dropped first so calling again with the same role starts over; it is made
    // through the maintenance database, while the grants run in this object's database.
    runOn(QString(), QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, quotedPassword));
    run(QStringLiteral("GRANT ALL ON SCHEMA public TO %1; GRANT ALL ON ALL TABLES IN SCHEMA public TO %1; "
                       "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1")
            .arg(role));
    QString host = qEnvironmentVariable("PGHOST");
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        host = QStringLiteral("127.0.0.1");
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(role, host, qEnvironmentVariable("PGPORT"), m_database);
}
