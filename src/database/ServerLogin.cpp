#include "ServerLogin.h"
#include <QHash>
#include <QMutex>

namespace {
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

}
