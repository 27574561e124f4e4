#include "ServerMaintenance.h"
#include "Database.h"
#include "PgDialect.h"
#include "PgSharing.h"
#include "RowScan.h"
#include "Schema.h"

namespace {
// With what several users share: its record of changes grows with their work.
QStringList companyTables()
{
    return QStringList{QLatin1String(Schema::kMetaTable)} + Schema::tables() + PgSharing::tables();
}
}

namespace ServerMaintenance {

qint64 databaseSize(Database& db)
{
    RowScan size(db, QStringLiteral("SELECT pg_database_size(current_database())"));
    return size.next() ? size.integer(0) : 0;
}

QList<TableSize> tableSizes(Database& db)
{
    QList<TableSize> out;
    for (const QString& table : companyTables()) {
        TableSize t;
        t.table = table;
        // The name goes in as a value; the server reads it as a quoted table name.
        RowScan size(db, QStringLiteral("SELECT pg_total_relation_size(CAST(? AS regclass))"), {PgDialect::quote(table)});
        if (size.next())
            t.bytes = size.integer(0);
        RowScan count(db, QStringLiteral("SELECT count(*) FROM [%1]").arg(table));
        if (count.next())
            t.rows = count.integer(0);
        out << t;
    }
    return out;
}

void compact(Database& db)
{
    // The names are the schema's own, never typed by a user.
    for (const QString& table : companyTables())
        db.Execute(QStringLiteral("VACUUM (ANALYZE) ") + PgDialect::quote(table));
}

}
