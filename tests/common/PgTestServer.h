#pragma once
// A PostgreSQL server for the tests of the server engine, given by the standard PG*
// variables (scripts/test.sh runs the tests under pg_virtualenv, which sets them). Each
// instance is a fresh, empty database, dropped again at the end.
#include <QByteArray>
#include <QString>
#include <QStringList>

class PgTestServer
{
public:
    // False when no server is given (PGHOST unset): the server tests skip, saying why.
    static bool available();
    static const char* skipReason();

    PgTestServer();
    // A fresh database made as a copy of `templateDatabase` (which nobody may have open).
    explicit PgTestServer(const QString& templateDatabase);
    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    const QString& database() const { return m_database; }
    // postgresql://user@host:port/database; the password comes from the environment.
    QString uri() const;
    // The URI of another database of the same server.
    static QString uriOf(const QString& database);

    // Runs a script on this database as the test user, outside the engine; the first
    // column of the last statement's rows, as text ("NULL" for a null). Fails the test
    // run (qFatal) when the server refuses it, so a fixture never half-works.
    QStringList run(const QString& sql) const;
    // The same on any database of the server; empty database: the maintenance one.
    static QStringList runOn(const QString& database, const QString& sql);

    // A new login `role` with `password` and every right on this database's tables; the
    // address that reaches it over TCP, where the server asks for the password (a local
    // socket may let the user in unasked).
    QString addressForNewUser(const QString& role, const QString& password) const;

    // The environment's password for the test server's own user, put back when the scope ends.
    struct NoEnvironmentPassword
    {
        QByteArray saved = qgetenv("PGPASSWORD");
        NoEnvironmentPassword() { qunsetenv("PGPASSWORD"); }
        ~NoEnvironmentPassword() { qputenv("PGPASSWORD", saved); }
    };

private:
    QString m_database;
};
