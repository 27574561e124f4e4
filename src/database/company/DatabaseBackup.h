#pragma once
#include <QString>

class Database;

namespace DatabaseBackup {
// Copies the open database `db` to `target` with SQLite's online backup (a consistent copy
// even while the file is held open and locked), through a temporary file renamed into
// place; a company on a server is copied into a company file. Throws DbError on failure;
// `target` is then not created.
void copyTo(Database& db, const QString& target);
}
