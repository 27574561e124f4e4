#pragma once
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// Whether a file holds exactly the tables, columns and indexes of a company database, and
// nothing more: no triggers or views, which would run code of whoever made the file.
namespace Layout {
// The table where a repair keeps rows it could read but could not put back in their place
// (a second row under a key that a sound row holds, or values the table refuses).
inline constexpr const char* kSalvageTable = "SalvagedRows";
QString salvageTableSql();

// A table of the company layout: its CREATE statement as the program writes it, and the
// pages its rows start on in a file as the program makes it and as a compaction leaves it.
struct TableDefinition
{
    QString name;
    QString sql;
    QList<int> rootPages;
};
QList<TableDefinition> tableDefinitions();

// What differs from the company layout, one plain sentence each; empty when nothing does.
// Throws DbError when the file's list of tables cannot be read.
QStringList problems(sqlite3* db);
}
