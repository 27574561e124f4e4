/*
 * Builds a PostgreSQL address from the dialog's four boxes, and splits a password out of an
 * address that was typed whole.
 */
#include "ServerAddress.h"
#include "database/DbError.h"
#include "database/PgEngine.h"
#include <QUrl>
#include <QUrlQuery>

namespace ServerAddress {

QString build(const QString& host, const QString& port, const QString& database, const QString& user)
{
    QString uri = QStringLiteral("postgresql://");
    if (!user.trimmed().isEmpty())
        uri += QString::fromLatin1(QUrl::toPercentEncoding(user.trimmed())) + QLatin1Char('@');
    const QString h = host.trimmed();
    // A host containing a colon is taken as IPv6 and bracketed, unless it starts with '/', in
    // which case it is a socket folder and is percent-encoded.
    if (h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('/')))
        uri += QLatin1Char('[') + h + QLatin1Char(']');   // an IPv6 address
    else
        uri += QString::fromLatin1(QUrl::toPercentEncoding(h));
    if (!port.trimmed().isEmpty())
        uri += QLatin1Char(':') + port.trimmed();
    uri += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(database.trimmed()));
    return uri;
}

Parts split(const QString& uri)
{
    // When removing the password leaves the text unchanged, there is no password, so the URL is
    // not parsed.
    Parts parts{PgConnection::withoutPassword(uri), QString()};
    if (parts.address == uri)
        return parts;
    const QUrl url(uri);
    parts.password = url.password(QUrl::FullyDecoded);
    // A password given as a query item is used only when the user-info part of the URL has none.
    if (parts.password.isEmpty())
        parts.password = QUrlQuery(url).queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    return parts;
}

}
