#pragma once
#include <QList>
#include <QString>

class Database;

// What Brimlet does to a company on a server: the server keeps its own files, so there
// is nothing to copy or rebuild; it is asked for its sizes and to tidy its tables.
namespace ServerMaintenance {

struct TableSize
{
    QString table;
    qint64 rows = 0;
    qint64 bytes = 0;   // the table with its indexes and long values
};

// The database's whole size on the server, in bytes. Throws DbError.
qint64 databaseSize(Database& db);
// Every table of the company (TavrelMeta first), its rows and its size. Throws DbError.
QList<TableSize> tableSizes(Database& db);
// Frees the room deleted and changed rows took and renews the planner's statistics of
// every table of the company. Must run outside a transaction. Throws DbError.
void compact(Database& db);

}
