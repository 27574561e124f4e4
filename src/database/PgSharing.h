#pragma once
// What several programs in one server company share, kept in the company's database beside
// its tables: who has it open, the last change of each record another program may be
// editing, and a notice to the others whenever a list's table changes.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace PgSharing {

// The comment on the table of changes saying these are in place, and in which version. Not
// a TavrelMeta row: those travel with a copy of the company, these belong to the database.
inline constexpr char kMarkTable[] = "\"TavrelChanges\"";
inline constexpr char kMark[] = "Tavrel sharing 2";
// The channel the notices go out on; each notice names a table.
inline constexpr char kChannel[] = "tavrel_changes";
// Every program holds this lock of the company's database while connected, shared; work
// that needs the company alone holds it exclusively ("Tavrel" in ASCII). The server lists
// such a lock with the high and low halves of the number apart.
inline constexpr char kLockKey[] = "92777575769452";   // 0x54617672656C
inline constexpr unsigned kLockHigh = 0x5461;
inline constexpr unsigned kLockLow = 0x7672656C;

// The statements that put them in place (or bring them up to date), in one transaction.
QByteArray setupSql();
// A unique index behind the invoice numbers; a company that already holds a number twice
// keeps working without it (each save checks the number inside its transaction).
QByteArray uniqueNumbersSql();
// Their names, for taking a company out of a database again.
QStringList tables();
QStringList functions();

// The sessions whose programs are connected now: a condition on a column holding a
// backend's pid, true while that backend holds the company lock (`mode`: "" for any).
QString holdsLock(const QString& pidColumn, const QString& mode = QString());

}
