#pragma once
#include "DbError.h"
#include <QString>
#include <functional>

class Database;

// What a company file must pass before work is typed into it, and how a refused file is
// told to the user.
namespace OpenCheck {
// Files up to the first size get the engine's whole check at every open (indexes matched
// against their tables too), up to the second its quick check of every page and row; each
// takes a moment there. Larger ones get the quick check for the tables that stay small
// whatever the business (company details, payment terms, bookkeeping) at open, and the
// whole check afterwards on a thread of its own, which stands aside while the file is
// written and refuses later writes when it finds damage.
inline constexpr qint64 kWholeCheckBytes = 2 * 1024 * 1024;
inline constexpr qint64 kFullCheckBytes = 8 * 1024 * 1024;

// Throws DbError (NotCompanyDatabase for a layout that differs, SQLITE_CORRUPT for damage)
// with a message naming the file, what is wrong and what to do.
void requireSound(Database& db);
// The part of it done before the open returns; true when the whole check is still to run
// afterwards (requireSound then starts it on its own thread).
bool checkAtOpen(Database& db);

// Whether a program may write in `folder`: its write bits are set (a folder marked
// read-only is respected even by a user the system would let write it anyway, as a
// read-only file is) and the system lets this user write there (a read-only disk too).
bool folderWritable(const QString& folder);
// Every save makes a journal file beside the company file, so a file in a folder that
// cannot be written could take no save at all. Throws DbError(ReadOnly) naming the file
// and its folder when `canWrite` says the folder of `path` cannot be written.
void requireWritableFolder(const QString& path,
                           const std::function<bool(const QString& folder)>& canWrite = folderWritable);

// What the user is told when the file shows damage after it was opened: its name, that it
// is damaged, that nothing more is saved to it, and to use Brimlet's Repair.
QString damagedAtWork(const QString& path);
// What a save is told when the check after opening did not stand aside for it in time.
QString stillChecking(const QString& path);

// The failure of an open, told so a user understands: the file's name, what is wrong
// (not a company file, damaged, made by a newer Tavrel, in use, another password) and what
// to do. The number stays the engine's.
// For a company on a server, `path` is its address and the server's faults are told as
// explainServer tells them.
DbError explain(const DbError& e, const QString& path);
// The failure of an open of a company on a server (`company`: "dbname on host").
DbError explainServer(const DbError& e, const QString& company);
}
