// The file engine's part of the history of changes: SqliteConnection's recording.
#include "DbError.h"
#include "Schema.h"
#include "SqliteEngine.h"
#include "platform/LoginName.h"
#include <charconv>
#include <cmath>
#include <string>

namespace {

void appendText(std::string& out, const unsigned char* text, int bytes)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (int i = 0; i < bytes; ++i) {
        const unsigned char c = text[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// tavrel_values(name, value, name, value, ...): the row as a JSON object. Written here
// rather than with SQLite's json_object, which keeps only 15 digits of a number: a money
// figure put back by an undo must be the very same double.
void recordValues(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    std::string out;
    out.reserve(size_t(argc) * 16);
    out += '{';
    // Arguments come in name and value pairs. With an odd count, the last name has no value and is
    // skipped.
    for (int i = 0; i + 1 < argc; i += 2) {
        if (i > 0)
            out += ',';
        appendText(out, sqlite3_value_text(argv[i]), sqlite3_value_bytes(argv[i]));
        out += ':';
        sqlite3_value* v = argv[i + 1];
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            out += std::to_string(sqlite3_value_int64(v));
            break;
        // std::to_chars without a precision writes the shortest text that reads back as the same
        // double, so 0.1 stays 0.1. NaN and infinities have no JSON form and become null.
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
            char buf[40];
            const auto written = std::to_chars(buf, buf + sizeof buf, d);
            if (std::isfinite(d) && written.ec == std::errc())
                out.append(buf, written.ptr);
            else
                out += "null";
            break;
        }
        case SQLITE_TEXT:
            appendText(out, sqlite3_value_text(v), sqlite3_value_bytes(v));
            break;
        case SQLITE_BLOB: {
            // No company table keeps bytes; should one, they are kept as hex text.
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(v));
            // The C++ literal holds two backslashes and an x, which JSON reads back as one
            // backslash and x. Bytes 0x01 and 0xff therefore end up as \x01ff once decoded.
            std::string hexText = "\\\\x";
            static const char hex[] = "0123456789abcdef";
            for (int b = 0; b < sqlite3_value_bytes(v); ++b) {
                hexText += hex[bytes[b] >> 4];
                hexText += hex[bytes[b] & 15];
            }
            out += '"' + hexText + '"';
            break;
        }
        default:
            out += "null";
        }
    }
    out += '}';
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because out is destroyed on
    // return.
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// tavrel_change_set(): the current change set, NULL when none is.
void currentChangeSet(sqlite3_context* ctx, int, sqlite3_value**)
{
    // The user data is the address of the connection's m_changeSet, so each call sees the value
    // setChangeSet last stored without registering the function again. Zero or a negative id reads
    // as none.
    const qint64 id = *static_cast<const qint64*>(sqlite3_user_data(ctx));
    if (id > 0)
        sqlite3_result_int64(ctx, id);
    else
        sqlite3_result_null(ctx);
}

// Doubles each single quote, so it's becomes 'it''s'.
QString literal(const QString& text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// tavrel_values('c1', <row>."c1", ...) for the columns of a table.
QString valuesOf(const QStringList& columns, const QString& row)
{
    // Each column gives its name as a literal, then the column behind the row prefix. "NEW." gives
    // NEW."c1", and an empty prefix gives the bare column for a plain SELECT.
    QStringList args;
    for (const QString& c : columns)
        args << literal(c) << row + Sql::quoteIdentifier(c);
    return QStringLiteral("tavrel_values(%1)").arg(args.join(QStringLiteral(", ")));
}

// History tables are left out so that writing a change record does not itself get recorded.
QStringList recordedTables()
{
    QStringList tables = Schema::tables();
    for (const QString& history : Schema::historyTables())
        tables.removeAll(history);
    return tables;
}

}

void SqliteConnection::prepareHistory()
{
    // rollback and rollbackTo clear the flag, because tables made inside an undone transaction are
    // gone and must be made again.
    if (m_historyReady)
        return;
    // SQLITE_INNOCUOUS: neither function changes anything, so they may run where the file's
    // own schema is not trusted.
    constexpr int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    // Only tavrel_values is marked deterministic. tavrel_change_set answers from the connection's
    // state, which changes between calls.
    int rc = sqlite3_create_function_v2(m_db, "tavrel_values", -1, flags | SQLITE_DETERMINISTIC, nullptr,
                                        recordValues, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(m_db, "tavrel_change_set", 0, flags, &m_changeSet, currentChangeSet, nullptr,
                                        nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw Sql::error(m_db, rc);

    QString ddl = Schema::historySql();
    // IF NOT EXISTS lets the script run on a file that already has the history tables and on one
    // made before them.
    ddl.replace(QLatin1String("CREATE TABLE "), QLatin1String("CREATE TABLE IF NOT EXISTS "))
        .replace(QLatin1String("CREATE INDEX "), QLatin1String("CREATE INDEX IF NOT EXISTS "));
    execute(ddl, {});

    QString triggers;
    // Triggers are numbered by the table's position rather than named after it, so any table name
    // still gives a valid trigger name.
    int n = 0;
    for (const QString& table : recordedTables()) {
        QStringList columns;
        for (const Engine::Column& c : tableColumns(table))
            columns << c.name;
        if (columns.isEmpty())
            continue;
        // The TEMP trigger belongs to this connection alone, and the main prefix ties it to the
        // file's table of that name.
        const QString on = QStringLiteral("main.") + Sql::quoteIdentifier(table);
        const QString head = QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS tavrel_history_%1_%2 AFTER %3 ON %4 "
                                            "WHEN tavrel_change_set() IS NOT NULL BEGIN INSERT INTO TavrelChangeRows "
                                            "(ChangeSetId, TableName, RowKey, Operation, BeforeValues, AfterValues) ");
        const QString name = literal(table);
        // An insert records only the new values, keyed by the new rowid.
        triggers += head.arg(n).arg(QLatin1String("i"), QLatin1String("INSERT"), on)
                    + QStringLiteral("VALUES (tavrel_change_set(), %1, NEW.rowid, 'I', NULL, %2); END;\n")
                          .arg(name, valuesOf(columns, QStringLiteral("NEW.")));
        // An update that leaves every value as it was changes nothing worth a record.
        triggers += head.arg(n).arg(QLatin1String("u"), QLatin1String("UPDATE"), on)
                    + QStringLiteral("SELECT tavrel_change_set(), %1, NEW.rowid, 'U', b, a FROM (SELECT %2 AS b, %3 AS a) "
                                     "WHERE b IS NOT a; END;\n")
                          .arg(name, valuesOf(columns, QStringLiteral("OLD.")), valuesOf(columns, QStringLiteral("NEW.")));
        triggers += head.arg(n).arg(QLatin1String("d"), QLatin1String("DELETE"), on)
                    + QStringLiteral("VALUES (tavrel_change_set(), %1, OLD.rowid, 'D', %2, NULL); END;\n")
                          .arg(name, valuesOf(columns, QStringLiteral("OLD.")));
        ++n;
    }
    // All triggers go in one script, which execute runs statement by statement.
    execute(triggers, {});
    // Statements kept from before record nothing: made again, they run the new triggers.
    m_kept.clear();
    m_historyReady = true;
}

void SqliteConnection::setChangeSet(qint64 id)
{
    // The history is prepared before the id is stored, so if preparing throws, the old id stays.
    // An id of 0 stops recording without dropping the triggers, because their WHEN clause then
    // sees NULL.
    if (id > 0)
        prepareHistory();
    m_changeSet = id;
}

// Builds the row's values with the same tavrel_values the triggers use, so the text can be
// compared with a recorded one. Returns an empty string when no row has that key, and throws
// ItemNotFound when the table has no columns.
QString SqliteConnection::recordedValues(const QString& table, qint64 key)
{
    prepareHistory();
    QStringList columns;
    for (const Engine::Column& c : tableColumns(table))
        columns << c.name;
    if (columns.isEmpty())
        throw DbError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    Sql::Statement row(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                 .arg(valuesOf(columns, QString()), Sql::quoteIdentifier(Sql::unbracket(table))));
    row.bindAll({key});
    if (!row.step())
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row.get(), 0)),
                             sqlite3_column_bytes(row.get(), 0));
}

QString SqliteConnection::historyUser() { return loginName(); }
