#include "SqliteEngine.h"
#include "DbError.h"
#include "IsoDate.h"
#include "PasswordVerifier.h"
#include "Schema.h"
#include <QScopeGuard>
#include <cctype>

namespace {

QString columnText(sqlite3_stmt* stmt, int col)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, col)) : QString();
}

QString fromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

}

SqliteCursor::SqliteCursor(sqlite3* db, const QString& sql, const QVariantList& params) : m_stmt(db, sql)
{
    m_stmt.bindAll(params);
    describe();
}

SqliteCursor::SqliteCursor(Sql::Statement stmt) : m_stmt(std::move(stmt)) { describe(); }

void SqliteCursor::describe()
{
    sqlite3_stmt* s = m_stmt.get();
    const int n = sqlite3_column_count(s);
    m_columns.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        Engine::Column& col = m_columns[size_t(i)];
        col.name = fromUtf8(sqlite3_column_name(s, i));
        col.table = fromUtf8(sqlite3_column_table_name(s, i));
        col.origin = fromUtf8(sqlite3_column_origin_name(s, i));
        col.kind = Value::kindOfDeclType(sqlite3_column_decltype(s, i));
        col.size = Value::textSizeOfDeclType(sqlite3_column_decltype(s, i));
    }
}

bool SqliteCursor::isNull(int c) const { return sqlite3_column_type(m_stmt.get(), c) == SQLITE_NULL; }

qint64 SqliteCursor::integer(int c) const { return sqlite3_column_int64(m_stmt.get(), c); }

double SqliteCursor::number(int c) const { return sqlite3_column_double(m_stmt.get(), c); }

QByteArrayView SqliteCursor::utf8(int c) const
{
    sqlite3_stmt* s = m_stmt.get();
    // A text's bytes as they lie in the file: sqlite3_column_text would first copy each into
    // memory of its own to end it with a zero. Only where the file keeps UTF-8.
    if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
        if (m_utf8File < 0) {
            Sql::Statement encoding(m_stmt.db(), QStringLiteral("PRAGMA encoding"));
            m_utf8File = encoding.step() && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(encoding.get(), 0)), "UTF-8") == 0;
        }
        if (m_utf8File == 1) {
            const char* bytes = static_cast<const char*>(sqlite3_column_blob(s, c));
            return QByteArrayView(bytes ? bytes : "", sqlite3_column_bytes(s, c));
        }
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    return text ? QByteArrayView(text, sqlite3_column_bytes(s, c)) : QByteArrayView();
}

QVariant SqliteCursor::value(int c, Value::Kind kind) const { return Value::read(m_stmt.get(), c, kind); }

bool SqliteCursor::day(int c, qint64& julianDay) const
{
    sqlite3_stmt* s = m_stmt.get();
    if (sqlite3_column_type(s, c) != SQLITE_TEXT)
        return false;
    const QDate date = Value::isoDatePart(sqlite3_column_text(s, c), sqlite3_column_bytes(s, c));
    if (!date.isValid())
        return false;
    julianDay = date.toJulianDay();
    return true;
}

SqliteConnection::SqliteConnection(sqlite3* db, const QString& path) : m_db(db), m_path(path) {}

Sql::Statement* SqliteConnection::keptStatement(const QString& sql)
{
    auto found = m_kept.find(sql);
    if (found != m_kept.end())
        return &found->second;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &raw, &tail) != SQLITE_OK
        || !raw) {
        sqlite3_finalize(raw);
        return nullptr;   // prepared again below, where its failure is told
    }
    Sql::Statement stmt(m_db, raw);
    // Only a single statement that changes rows: a script, or anything that changes the
    // file's layout, takes the path that reads it whole every time.
    for (const char* c = tail; c && *c; ++c)
        if (!std::isspace(static_cast<unsigned char>(*c)) && *c != ';')
            return nullptr;
    if (sqlite3_stmt_readonly(raw))
        return nullptr;
    const QByteArray verb = text.trimmed().left(6).toUpper();
    if (verb != "INSERT" && verb != "UPDATE" && verb != "DELETE")
        return nullptr;
    if (m_kept.size() >= 64)
        m_kept.clear();
    return &m_kept.emplace(sql, std::move(stmt)).first->second;
}

SqliteConnection::~SqliteConnection()
{
    m_kept.clear();   // every statement finalized before the file is closed
    if (sqlite3_close(m_db) != SQLITE_OK)
        sqlite3_close_v2(m_db);
}

std::unique_ptr<Engine::Cursor> SqliteConnection::query(const QString& sql, const QVariantList& params)
{
    return std::make_unique<SqliteCursor>(m_db, sql, params);
}

long SqliteConnection::execute(const QString& sql, const QVariantList& params)
{
    // A statement sent again and again (a save's, an import's hundred rows at a time) is
    // prepared once and kept; working it out was a fifth of an import's time.
    if (Sql::Statement* kept = keptStatement(sql)) {
        const auto ready = qScopeGuard([kept] { kept->reset(); });
        kept->bindAll(params);
        const sqlite3_int64 before = sqlite3_total_changes64(m_db);
        while (kept->step()) {
        }
        return sqlite3_total_changes64(m_db) != before ? long(sqlite3_changes64(m_db)) : 0;
    }
    const QByteArray text = sql.toUtf8();
    const char* next = text.constData();
    const char* const end = next + text.size();
    long affected = 0;
    bool bound = false;
    // The text may hold several statements (a script); the values belong to the one
    // statement that has parameters.
    while (next < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, next, int(end - next), &raw, &tail);
        if (rc != SQLITE_OK)
            throw Sql::error(m_db, rc);
        next = tail;
        if (!raw)
            continue;  // only white space or a comment was left
        Sql::Statement stmt(m_db, raw);
        if (sqlite3_bind_parameter_count(raw) > 0) {
            if (bound)
                throw DbError(SQLITE_RANGE, QStringLiteral("Only one statement of a script may have parameters."));
            stmt.bindAll(params);
            bound = true;
        }
        const sqlite3_int64 before = sqlite3_total_changes64(m_db);
        while (stmt.step()) {
        }
        // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE, so a statement
        // that changed nothing (CREATE, a SELECT) must not report it again.
        if (sqlite3_total_changes64(m_db) != before)
            affected += long(sqlite3_changes64(m_db));
    }
    if (!bound && !params.isEmpty())
        throw DbError(SQLITE_RANGE, QStringLiteral("The statement has 0 parameter(s) but %1 value(s) were given.")
                                        .arg(params.size()));
    return affected;
}

qlonglong SqliteConnection::insert(const QString& sql, const QVariantList& params, const QString&)
{
    Sql::Statement stmt(m_db, sql);
    stmt.bindAll(params);
    stmt.step();
    return sqlite3_last_insert_rowid(m_db);
}

void SqliteConnection::bulkInsert(const QString& table, const QStringList& columns, const RowSource& next)
{
    QStringList names, marks;
    for (const QString& column : columns) {
        names << Sql::quoteIdentifier(column);
        marks << QStringLiteral("?");
    }
    // One statement prepared once: a copy of years of invoices writes millions of rows.
    Sql::Statement stmt(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(Sql::quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                       marks.join(QStringLiteral(", "))));
    QVariantList row;
    while (next(row)) {
        stmt.reset();
        stmt.bindAll(row);
        stmt.step();
    }
}

void SqliteConnection::rollback()
{
    // Some failures (a full disk, an I/O error) end the whole transaction by themselves;
    // there is then nothing left to undo.
    if (inTransaction())
        Sql::exec(m_db, "ROLLBACK");
    // What the history put in place within the transaction went with it.
    m_historyReady = false;
}

void SqliteConnection::rollbackTo(const QByteArray& name)
{
    if (!inTransaction())
        return;
    Sql::exec(m_db, ("ROLLBACK TO " + name).constData());
    Sql::exec(m_db, ("RELEASE " + name).constData());
    m_historyReady = false;
}

bool SqliteConnection::inTransaction() const { return !sqlite3_get_autocommit(m_db); }

QString SqliteConnection::keyColumn(const QString& table)
{
    // The INTEGER PRIMARY KEY column is the row id under another name.
    Sql::Statement info(m_db, QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(?) WHERE pk > 0"));
    info.bindAll({table});
    QString alias;
    int keyColumns = 0;
    while (info.step()) {
        ++keyColumns;
        if (columnText(info.get(), 1) == QLatin1String("INTEGER"))
            alias = columnText(info.get(), 0);
    }
    if (keyColumns != 1 || alias.isEmpty())
        return QString();
    // A WITHOUT ROWID table keeps its primary key in an index of origin 'pk'.
    Sql::Statement indexes(m_db, QStringLiteral("SELECT count(*) FROM pragma_index_list(?) WHERE origin = 'pk'"));
    indexes.bindAll({table});
    return indexes.step() && sqlite3_column_int(indexes.get(), 0) == 0 ? alias : QString();
}

QList<Engine::Column> SqliteConnection::tableColumns(const QString& table)
{
    Sql::Statement info(m_db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    info.bindAll({Sql::unbracket(table)});
    QList<Engine::Column> columns;
    while (info.step()) {
        Engine::Column col;
        col.name = col.origin = columnText(info.get(), 0);
        col.table = Sql::unbracket(table);
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
        col.kind = Value::kindOfDeclType(type);
        col.size = Value::textSizeOfDeclType(type);
        columns.append(col);
    }
    return columns;
}

QString SqliteConnection::tableQuery(const QString& table)
{
    return QStringLiteral("SELECT *, rowid FROM %1 ORDER BY rowid").arg(Sql::quoteIdentifier(table));
}

QList<QPair<QString, QString>> SqliteConnection::properties()
{
    const auto pragma = [this](const char* name) {
        try {
            Sql::Statement stmt(m_db, QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
            if (stmt.step())
                return columnText(stmt.get(), 0);
        } catch (const DbError&) {
        }
        return QString();
    };
    QList<QPair<QString, QString>> props{
        {QStringLiteral("Engine version"), QString::fromLatin1(sqlite3_libversion())},
        {QStringLiteral("Page size"), pragma("page_size")},
        {QStringLiteral("Page count"), pragma("page_count")},
        {QStringLiteral("Free pages"), pragma("freelist_count")},
        {QStringLiteral("Encoding"), pragma("encoding")},
        {QStringLiteral("Journal mode"), pragma("journal_mode")},
        {QStringLiteral("Schema version"), pragma("schema_version")},
        {QStringLiteral("User version"), pragma("user_version")},
    };
    try {
        Sql::Statement meta(m_db, QStringLiteral("SELECT Name, Value FROM %1 WHERE Name <> ? ORDER BY rowid")
                                      .arg(Sql::quoteIdentifier(QLatin1String(Schema::kMetaTable))));
        meta.bindAll({QLatin1String(PasswordVerifier::kMetaName)});
        while (meta.step())
            props.append({columnText(meta.get(), 0), columnText(meta.get(), 1)});
    } catch (const DbError&) {
        // Without readable meta rows the file still has its engine properties.
    }
    return props;
}
