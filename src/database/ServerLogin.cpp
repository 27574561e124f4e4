/*
 * Keeps the passwords typed for server addresses in one table for the whole process, guarded by
 * one mutex so any thread may store, read or drop them. It also judges from a failed open whether
 * asking for a password again can help.
 */
#include "ServerLogin.h"
#include "DbError.h"
#include <QHash>
#include <QMutex>

namespace {
// Function-local statics are built on first use, so the lock and the table exist before any caller
// reaches them, whatever the order of static initialization.
QMutex& lock()
{
    static QMutex m;
    return m;
}
QHash<QString, QString>& passwords()
{
    static QHash<QString, QString> p;
    return p;
}
}

namespace ServerLogin {

void remember(const QString& uri, const QString& password)
{
    const QMutexLocker hold(&lock());
    passwords().insert(uri, password);
}

QString password(const QString& uri)
{
    const QMutexLocker hold(&lock());
    return passwords().value(uri);
}

void forget(const QString& uri)
{
    const QMutexLocker hold(&lock());
    passwords().remove(uri);
}

bool wantsPassword(const DbError& failure)
{
    // A refused password counts only when its message begins with "The server ".
    if (failure.number() == DbErr::PasswordNeeded)
        return true;
    // The server's refusal names the server; the company's own password is told otherwise.
    return failure.number() == DbErr::BadPassword && failure.description().startsWith(QLatin1String("The server "));
}
}
