#pragma once
#include <QString>

// The address of a company on a server as the main window handles it: made from the boxes
// of the server dialog, and kept apart from any password typed into it.
namespace ServerAddress {
// postgresql://[user@]host[:port]/database, each part percent-encoded where it must be
// (a user name with '@', a socket folder as host); an IPv6 host goes in brackets. An empty
// host or port is left out, so the server's own defaults apply. Never holds a password.
QString build(const QString& host, const QString& port, const QString& database, const QString& user);

struct Parts
{
    QString address;    // without any password
    QString password;   // the one the address held, empty when none
};
// Takes a password out of an address typed whole (user:password@host or ?password=).
Parts split(const QString& uri);
}
