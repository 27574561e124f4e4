#pragma once
#include "DbError.h"
#include <QString>

class Database;

// What a company file must pass before work is typed into it, and how a refused file is
// told to the user.
namespace OpenCheck {
// Files up to the first size get the engine's whole check at every open (indexes matched
// against their tables too), up to the second its quick check of every page and row; each
// takes a moment there. Larger ones get the quick check for the tables that stay small
// (company details, customers, products, terms, addresses, bookkeeping), and damage in the
// others shows when it is read.
inline constexpr qint64 kWholeCheckBytes = 2 * 1024 * 1024;
inline constexpr qint64 kFullCheckBytes = 8 * 1024 * 1024;

// Throws DbError (NotCompanyDatabase for a layout that differs, SQLITE_CORRUPT for damage)
// with a message naming the file, what is wrong and what to do.
void requireSound(Database& db);

// The failure of an open, told so a user understands: the file's name, what is wrong
// (not a company file, damaged, made by a newer Tavrel, in use, another password) and what
// to do. The number stays the engine's.
DbError explain(const DbError& e, const QString& path);
}
