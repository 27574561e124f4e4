#pragma once
#include <QString>

class DbError;

// Passwords of server users typed in this run of the program, by server address, handed to
// the server's connection and nothing else: never written to the settings, a log or a
// message. They last until the program ends.
namespace ServerLogin {
void remember(const QString& uri, const QString& password);
// The password typed for this address; empty when none was (the server's own ways then
// apply: ~/.pgpass, PGPASSWORD, or none needed).
QString password(const QString& uri);
void forget(const QString& uri);

// True when the failed open can succeed with a (new) password of the server's user: the
// server asks for one, or refused the one given. A company's own password is another matter.
bool wantsPassword(const DbError& failure);
}
