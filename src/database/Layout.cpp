/*
 * Compares a SQLite file's schema objects with those the program's schema script makes in a fresh
 * in-memory database, and lists its table definitions with their page numbers. objectsOf reads
 * sqlite_schema into a map keyed by lower-cased name and skips the objects SQLite makes itself;
 * reference() builds the expected map once. problems() reports expected objects that are missing
 * or differ in type or folded SQL, and any objects that are not expected. It excuses absent
 * history tables in older files and a salvage table of the exact layout.
 */
#include "Layout.h"
#include "Schema.h"
#include "SqliteSupport.h"
#include <QHash>
#include <QRegularExpression>

namespace {

struct Object
{
    QString name;
    QString type;
    QString table;
    QString sql;  // white space folded, lower case: SQLite names are not case-sensitive
    QString text; // as written
};

QString folded(const QString& sql)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Lower-casing lets "CREATE  Table X" and "create table x" compare equal.
    return sql.simplified().replace(space, QStringLiteral(" ")).toLower();
}

// Objects SQLite makes by itself, for a key (autoindex) or for statistics a user gathered.
bool isEngines(const QString& name)
{
    return name.startsWith(QLatin1String("sqlite_autoindex_"), Qt::CaseInsensitive)
           || name.startsWith(QLatin1String("sqlite_stat"), Qt::CaseInsensitive);
}

QHash<QString, Object> objectsOf(sqlite3* db)
{
    QHash<QString, Object> objects;
    Sql::Statement stmt(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_schema"));
    while (stmt.step()) {
        const auto col = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), i)),
                                     sqlite3_column_bytes(stmt.get(), i));
        };
        const QString name = col(1);
        if (!isEngines(name))
            objects.insert(name.toLower(), Object{name, col(0), col(2), folded(col(3)), col(3)});
    }
    return objects;
}

// The layout as the program makes it, read once from a database built in memory.
const QHash<QString, Object>& reference()
{
    // The lambda runs once, on the first call, and its map is kept for the program's life; if the
    // script or the read throws, the map stays empty.
    static const QHash<QString, Object> objects = [] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
        QHash<QString, Object> made;
        try {
            Sql::exec(db, Schema::sql().toUtf8().constData());
            made = objectsOf(db);
        } catch (const DbError&) {
        }
        sqlite3_close(db);
        return made;
    }();
    return objects;
}

bool isHistory(const QString& table)
{
    return Schema::historyTables().contains(table, Qt::CaseInsensitive);
}

QString kindName(const QString& type)
{
    // Any other type is named "object".
    return type == QLatin1String("table") ? QStringLiteral("table")
           : type == QLatin1String("index") ? QStringLiteral("index")
           : type == QLatin1String("trigger") ? QStringLiteral("trigger")
           : type == QLatin1String("view") ? QStringLiteral("view")
                                             : QStringLiteral("object");
}
}

namespace Layout {

QString salvageTableSql()
{
    return QStringLiteral("CREATE TABLE %1 (\n"
                          "    SalvageId INTEGER PRIMARY KEY,\n"
                          "    TableName VARCHAR(64),\n"
                          "    RowKey    INTEGER,\n"
                          "    RowValues TEXT\n"
                          ")")
        .arg(QLatin1String(kSalvageTable));
}

QList<TableDefinition> tableDefinitions()
{
    static const QList<TableDefinition> tables = [] {
        // Made as the program makes a company file, then counted again as a compaction
        // lays the pages out: every table (its key's index just after it), then the
        // other indexes.
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
        QList<TableDefinition> made;
        try {
            Sql::exec(db, Schema::sql().toUtf8().constData());
            Sql::Statement rows(db, QStringLiteral("SELECT type, name, sql, rootpage FROM sqlite_schema ORDER BY rowid"));
            // Counting starts at 2 because page 1 holds the schema. Each table takes the next
            // number, and an autoindex after it takes one more: table A with a key index, then
            // table B, gives A 2 and B 4.
            int compacted = 2;
            while (rows.step()) {
                const auto col = [&](int i) {
                    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), i)),
                                             sqlite3_column_bytes(rows.get(), i));
                };
                if (col(0) == QLatin1String("table"))
                    made.append({col(1), col(2), {sqlite3_column_int(rows.get(), 3), compacted++}});
                else if (col(1).startsWith(QLatin1String("sqlite_autoindex_")))
                    ++compacted;
            }
        } catch (const DbError&) {
        }
        sqlite3_close(db);
        return made;
    }();
    return tables;
}

QStringList problems(sqlite3* db)
{
    const QHash<QString, Object> have = objectsOf(db);
    const QHash<QString, Object>& want = reference();
    QStringList found;
    // A file made before the history of changes has none of its tables until its first
    // recorded change: that is an older file, not a damaged one.
    const QString firstHistory = Schema::historyTables().constFirst().toLower();
    const bool historyYet = have.contains(firstHistory);
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        const auto mine = have.constFind(it.key());
        // A missing object is excused only while the file lacks the first history table and the
        // object belongs to a history table.
        if (mine == have.cend() && !historyYet && isHistory(it->table))
            continue;
        if (mine == have.cend())
            found << QStringLiteral("the %1 %2 is missing").arg(kindName(it->type), it->name);
        else if (mine->type != it->type || mine->sql != it->sql)
            found << QStringLiteral("the %1 %2 is not as Tavrel makes it").arg(kindName(it->type), it->name);
    }
    const QString salvage = QString::fromLatin1(kSalvageTable).toLower();
    for (auto it = have.cbegin(); it != have.cend(); ++it) {
        if (want.contains(it.key()))
            continue;
        // The salvage table passes only with exactly the layout salvageTableSql() gives; any other
        // object of that name is reported.
        if (it.key() == salvage && it->type == QLatin1String("table") && it->sql == folded(salvageTableSql()))
            continue;
        found << QStringLiteral("it holds a %1 %2 that is not part of a company file").arg(kindName(it->type), it->name);
    }
    // Sorted so the list reads the same each time, whatever the hash order.
    found.sort();
    return found;
}
}
