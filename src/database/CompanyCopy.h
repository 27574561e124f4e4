#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class Database;

// Moving a company between a file and a server database, row for row.
namespace CompanyCopy {

// Rows and a checksum of one table's rows in key order, the same for the same rows on
// either engine (money by its exact bits, dates by their day).
struct TableSum
{
    QString table;
    qint64 rows = 0;
    QByteArray checksum;
    bool operator==(const TableSum&) const = default;
};

// Every table of the company: TavrelMeta, then the business tables.
QList<TableSum> sums(Database& db);

// Told of the rows copied so far of a table (every so often and at its end).
using Progress = std::function<void(const QString& table, qint64 rows)>;

// Copies the company named `source` (a .tvl file or a server URI) into `target`, a file
// that does not exist yet or an empty server database, whose company it becomes with the
// same rows and the same password. The rows are written in one transaction on the target;
// then every table's rows and checksum are compared with the source's. A target that
// already holds a company is refused; on any failure or difference what was written is
// removed and DbError is thrown. `password` is the company's database password.
void copy(const QString& source, const QString& target, const QString& password, const Progress& progress = {});

// The same from a company this program already holds open (alone), as a backup of it.
void copyFrom(Database& source, const QString& target, const QString& password, const Progress& progress = {});

}
