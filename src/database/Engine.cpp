/*
 * Gives Connection a default bulk insert: one INSERT with quoted names and a ? for each column,
 * executed once for every row the source fills, until it returns false.
 */
#include "Engine.h"
#include "SqliteSupport.h"

namespace Engine {

void Connection::bulkInsert(const QString& table, const QStringList& columns, const RowSource& next)
{
    QStringList names, marks;
    for (const QString& column : columns) {
        names << Sql::quoteIdentifier(column);
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(Sql::quoteIdentifier(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    QVariantList row;
    while (next(row))
        execute(sql, row);
}

}
