#include "Recordset.h"
#include "Database.h"
#include "DbError.h"
#include "Engine.h"
#include "SqliteSupport.h"
#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr long kInvalidArgument = 3001;

[[noreturn]] void noCurrentRecord() { throw DbError(DbErr::NoCurrentRecord, QStringLiteral("No current record.")); }
[[noreturn]] void notSupported()
{
    throw DbError(DbErr::NoKey, QStringLiteral("Operation is not supported for this type of object."));
}
[[noreturn]] void itemNotFound() { throw DbError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection.")); }
[[noreturn]] void readOnlyObject()
{
    throw DbError(DbErr::ReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
}

// A bare name (or one in brackets) opens the whole table; anything else is a query.
bool isTableName(const QString& source)
{
    static const QRegularExpression query(QStringLiteral(R"(^\s*(SELECT|WITH|VALUES|PRAGMA|EXPLAIN)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return !query.match(source).hasMatch();
}

// Criteria are evaluated on a connection of their own, in memory: they only ever read the
// values handed to them, and they mean the same whichever engine holds the rows.
class MatchEngine
{
public:
    MatchEngine()
    {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            throw Sql::error(m_db);
    }
    ~MatchEngine() { sqlite3_close_v2(m_db); }
    static sqlite3* handle()
    {
        thread_local MatchEngine engine;
        return engine.m_db;
    }

private:
    sqlite3* m_db = nullptr;
};

struct Column
{
    QString name;    // as the query names it
    QString table;   // table it comes from, empty for an expression
    QString origin;  // its name in that table
    Value::Kind kind = Value::Kind::Null;
    int size = 0;           // the most characters of a text column, 0: no limit
    bool writable = false;  // a column of the base table
};

// Criteria with its `?` parameters renumbered to follow the row's column parameters,
// and the identifiers it mentions (to know which columns to supply).
struct Criteria
{
    QString text;
    QStringList identifiers;
    int params = 0;
};

// Copies a quoted run starting at `i` (closing char `close`, doubled to escape it) and
// returns the index after it.
qsizetype quotedEnd(const QString& in, qsizetype i, QChar close)
{
    qsizetype j = i + 1;
    while (j < in.size()) {
        if (in[j] == close) {
            if (close != QLatin1Char(']') && j + 1 < in.size() && in[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return in.size();
}

Criteria parseCriteria(const QString& in, int offset)
{
    Criteria out;
    out.text.reserve(in.size() + 16);
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = in[i];
        const QChar next = i + 1 < n ? in[i + 1] : QChar();
        qsizetype j = i + 1;
        if (c == QLatin1Char('\'')) {
            j = quotedEnd(in, i, c);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            j = quotedEnd(in, i, close);
            QString name = in.mid(i + 1, std::max<qsizetype>(0, j - i - 2));
            if (close != QLatin1Char(']'))
                name.replace(QString(2, close), QString(close));
            out.identifiers << name;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            j = in.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            j = in.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
        } else if (c == QLatin1Char('?')) {
            while (j < n && in[j].isDigit())
                ++j;
            // SQLite numbers a bare ? one past the highest number used so far.
            const int number = j > i + 1 ? in.mid(i + 1, j - i - 1).toInt() : out.params + 1;
            if (number < 1)
                throw DbError(SQLITE_RANGE, QStringLiteral("Parameter numbers start at 1: '%1'.").arg(in));
            out.params = std::max(out.params, number);
            out.text += QLatin1Char('?') + QString::number(number + offset);
            i = j;
            continue;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            while (j < n && (in[j].isLetterOrNumber() || in[j] == QLatin1Char('_') || in[j] == QLatin1Char('$')))
                ++j;
            out.identifiers << in.mid(i, j - i);
        } else if (c.isDigit()) {
            // A number such as 1e5 or 0x1F is not a name.
            while (j < n && (in[j].isLetterOrNumber() || in[j] == QLatin1Char('.')))
                ++j;
        }
        out.text += QStringView(in).mid(i, j - i);
        i = j;
    }
    return out;
}

}

struct Recordset::Impl
{
    Recordset* self = nullptr;
    Database* db = nullptr;
    bool open = true;
    bool readOnly = false;
    bool forward = false;
    bool deferred = false;  // rows are read at the first use, not when (re)opened
    bool described = false; // a deferred set that knows its columns
    bool loaded = true;
    QString sql;  // what is run (and run again by Requery)
    QVariantList params;
    QString table;  // set when opened by table name
    struct Filter
    {
        QString criteria;
        QVariantList params;
    };
    std::vector<Filter> filters;  // a Filtered snapshot applies these after running sql

    std::vector<Column> columns;  // a hidden row id comes last, after the visible ones
    int visible = 0;
    int width = 0;
    QHash<QString, int> byName;  // case-folded name -> first column of that name

    QString baseTable;
    int keyCol = -1;       // column holding the key (possibly hidden)
    int keyAliasCol = -1;  // visible column that is the table's INTEGER PRIMARY KEY, if any
    QString keyWhere;      // how the key column is named in the base table

    // Rows, row-major; a forward-only set keeps only the current row.
    std::vector<QVariant> values;
    long rows = 0;
    long pos = 0;
    bool onDeleted = false;  // the current row was just deleted
    std::unique_ptr<Engine::Cursor> stream;
    long fetched = 0;

    enum class Mode { None, Add, Edit };
    Mode mode = Mode::None;
    std::vector<QVariant> buffer;
    std::vector<bool> dirty;
    bool noMatch = false;

    Engine::Connection& handle() const
    {
        if (!open || !db || !db->m_conn)
            throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
        return *db->m_conn;
    }

    bool hasCurrent() const
    {
        if (onDeleted || pos < 0)
            return false;
        return forward ? pos < fetched : pos < rows;
    }
    const QVariant* currentRow() const
    {
        if (!hasCurrent())
            noCurrentRecord();
        return forward ? values.data() : values.data() + std::size_t(pos) * std::size_t(width);
    }
    QVariant* currentRow() { return const_cast<QVariant*>(std::as_const(*this).currentRow()); }
    const QVariant* row(long r) const { return values.data() + std::size_t(r) * std::size_t(width); }

    int index(const QString& name) const
    {
        const auto it = byName.constFind(name.toCaseFolded());
        if (it != byName.constEnd())
            return it.value();
        // "Table.Column" picks a column by where it comes from.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0)
            return -1;
        const QString tablePart = Sql::unbracket(name.left(dot));
        const QString columnPart = Sql::unbracket(name.mid(dot + 1));
        for (int i = 0; i < visible; ++i) {
            const Column& col = columns[std::size_t(i)];
            if (col.table.compare(tablePart, Qt::CaseInsensitive) == 0
                && (col.origin.compare(columnPart, Qt::CaseInsensitive) == 0
                    || col.name.compare(columnPart, Qt::CaseInsensitive) == 0))
                return i;
        }
        return -1;
    }

    void describe(Engine::Connection& h, const Engine::Cursor& cursor)
    {
        width = cursor.columnCount();
        visible = table.isEmpty() ? width : width - 1;
        columns.assign(std::size_t(width), Column());
        byName.clear();
        for (int i = 0; i < width; ++i) {
            Column& col = columns[std::size_t(i)];
            const Engine::Column& from = cursor.column(i);
            col.name = from.name;
            col.table = from.table;
            col.origin = from.origin;
            col.kind = from.kind;
            col.size = from.size;
            const QString folded = col.name.toCaseFolded();
            if (i < visible && !byName.contains(folded))  // a bare name picks the first of its name
                byName.insert(folded, i);
        }

        baseTable.clear();
        keyCol = keyAliasCol = -1;
        keyWhere.clear();
        if (!table.isEmpty()) {
            baseTable = table;
            keyCol = width - 1;
            keyWhere = Sql::quoteIdentifier(h.rowKey(table));
        }
        QHash<QString, QString> aliases;  // table -> its row id column, looked up once
        const auto aliasOf = [&](const QString& t) {
            auto it = aliases.find(t.toCaseFolded());
            if (it == aliases.end())
                it = aliases.insert(t.toCaseFolded(), h.keyColumn(t));
            return it.value();
        };
        // Otherwise the base table is the first whose row id is among the columns.
        for (int i = 0; i < width && keyCol < 0; ++i) {
            const Column& col = columns[std::size_t(i)];
            if (!col.table.isEmpty() && !col.origin.isEmpty()
                && aliasOf(col.table).compare(col.origin, Qt::CaseInsensitive) == 0) {
                baseTable = col.table;
                keyCol = i;
                keyWhere = Sql::quoteIdentifier(col.origin);
            }
        }
        for (int i = 0; i < visible; ++i) {
            Column& col = columns[std::size_t(i)];
            col.writable = !baseTable.isEmpty() && !col.origin.isEmpty()
                           && col.table.compare(baseTable, Qt::CaseInsensitive) == 0;
            if (col.writable && keyAliasCol < 0 && aliasOf(baseTable).compare(col.origin, Qt::CaseInsensitive) == 0)
                keyAliasCol = i;
        }
    }

    // Runs the query: reads every row, or the first one of a forward-only set. A deferred
    // set only checks the query and learns its columns; its rows come with ensureLoaded.
    void run()
    {
        Engine::Connection& h = handle();
        mode = Mode::None;
        onDeleted = false;
        noMatch = false;
        stream.reset();
        values.clear();
        rows = fetched = pos = 0;

        // A deferred set needs the columns only: a server is not made to run the query. Run
        // again, the same query has the same columns: its rows are read when next used.
        const bool later = deferred && !forward;
        if (later && described) {
            loaded = false;
            return;
        }
        std::unique_ptr<Engine::Cursor> stmt = later ? h.describe(sql, params) : h.query(sql, params);
        describe(h, *stmt);
        if (later) {
            described = true;
            loaded = false;
            return;
        }
        loaded = true;
        if (forward) {
            stream = std::move(stmt);
            values.resize(std::size_t(width));
            fetchNext();
            return;
        }
        materialize(*stmt);
        for (const Filter& f : filters)
            applyFilter(f);
    }

    void ensureLoaded()
    {
        if (loaded)
            return;
        std::unique_ptr<Engine::Cursor> stmt = handle().query(sql, params);
        loaded = true;
        try {
            materialize(*stmt);
            for (const Filter& f : filters)
                applyFilter(f);
        } catch (...) {
            values.clear();
            rows = pos = 0;
            loaded = false;
            throw;
        }
    }

    // Rows the query returns, or -1 when that cannot be told cheaply. Counting lets a big
    // result go into one allocation: growing by doubling copies and touches the memory
    // of a hundred thousand rows several times over.
    long countRows() const
    {
        try {
            // Line breaks keep a trailing "--" comment from swallowing the parenthesis.
            auto count = handle().query(QStringLiteral("SELECT count(*) FROM (\n%1\n) AS counted").arg(sql), params);
            if (count->next())
                return long(count->integer(0));
        } catch (const DbError&) {
            // Not a plain query (a PRAGMA, a trailing semicolon): it grows as it reads.
        }
        return -1;
    }

    void materialize(Engine::Cursor& stmt)
    {
        // Kinds are resolved once per column; each row then costs only its values.
        std::vector<Value::Kind> kinds(static_cast<std::size_t>(width));
        for (int c = 0; c < width; ++c)
            kinds[std::size_t(c)] = columns[std::size_t(c)].kind;
        constexpr long kCountAfter = 1024;  // smaller results never pay for a count
        values.reserve(std::size_t(width) * 64);
        long count = 0;
        while (stmt.next()) {
            for (int c = 0; c < width; ++c)
                values.emplace_back(stmt.value(c, kinds[std::size_t(c)]));
            if (++count == kCountAfter) {
                const long total = countRows();
                if (total > count)  // with room for some AddNews
                    values.reserve(std::size_t(total + 64) * std::size_t(width));
            }
        }
        rows = count;
    }

    bool fetchNext()
    {
        if (!stream)
            return false;
        if (!stream->next()) {
            stream.reset();
            return false;
        }
        for (int c = 0; c < width; ++c)
            values[std::size_t(c)] = stream->value(c, columns[std::size_t(c)].kind);
        ++fetched;
        return true;
    }

    // Evaluates criteria against rows by handing each row's values to SQLite as the
    // columns of a one-row subquery, so the criteria are plain SQL with one meaning and
    // the values never become SQL text.
    class Matcher
    {
    public:
        Matcher(const Impl& rs, const QString& criteria, const QVariantList& userParams)
        {
            rs.handle();
            sqlite3* h = MatchEngine::handle();
            const Criteria names = parseCriteria(criteria, 0);
            std::vector<bool> used(std::size_t(rs.visible), false);
            for (const QString& id : names.identifiers) {
                const auto it = rs.byName.constFind(id.toCaseFolded());
                if (it != rs.byName.constEnd())
                    used[std::size_t(it.value())] = true;
            }
            for (int i = 0; i < rs.visible; ++i)
                if (used[std::size_t(i)])
                    m_columns.push_back(i);

            const int offset = int(m_columns.size());
            const Criteria parsed = parseCriteria(criteria, offset);
            if (parsed.params != userParams.size())
                throw DbError(SQLITE_RANGE, QStringLiteral("The criteria have %1 parameter(s) but %2 value(s) were given.")
                                                .arg(parsed.params)
                                                .arg(userParams.size()));
            QStringList select;
            for (int j = 0; j < offset; ++j) {
                const Column& col = rs.columns[std::size_t(m_columns[std::size_t(j)])];
                // The casts give each column the affinity its table column has, so "5"
                // matches 5 in a number column as it would in the table; NOCASE makes
                // text = compare the way users expect of references and names (it does
                // nothing to numbers).
                QString expr = QStringLiteral("?%1").arg(j + 1);
                switch (col.kind) {
                case Value::Kind::Integer:
                case Value::Kind::Boolean:
                    expr = QStringLiteral("CAST(%1 AS INTEGER)").arg(expr);
                    break;
                case Value::Kind::Real:
                    expr = QStringLiteral("CAST(%1 AS REAL)").arg(expr);
                    break;
                case Value::Kind::Text:
                case Value::Kind::Date:
                    expr = QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
                    break;
                case Value::Kind::Null:
                case Value::Kind::Blob:
                    break;
                }
                select << QStringLiteral("%1 COLLATE NOCASE AS %2").arg(expr, Sql::quoteIdentifier(col.name));
            }
            QString sql = QStringLiteral("SELECT (%1)").arg(parsed.text);
            if (!select.isEmpty())
                sql += QStringLiteral(" FROM (SELECT %1)").arg(select.join(QStringLiteral(", ")));
            m_stmt = Sql::Statement(h, sql);
            for (int k = 0; k < userParams.size(); ++k)
                m_stmt.bind(offset + k + 1, userParams.at(k));

            // "id = ?" on a whole-number column with a whole number, the look-up every
            // loader makes: compared here, row by row, without a statement per row.
            static const QRegularExpression keyEquals(QStringLiteral("^\\s*\\[?(\\w+)\\]?\\s*=\\s*\\?\\s*$"));
            const QRegularExpressionMatch key = keyEquals.match(criteria);
            if (key.hasMatch() && m_columns.size() == 1 && userParams.size() == 1 && isWholeNumber(userParams.at(0))
                && rs.columns[std::size_t(m_columns[0])].kind == Value::Kind::Integer
                && rs.byName.value(key.captured(1).toCaseFolded(), -1) == m_columns[0]) {
                m_wholeKey = true;
                m_key = userParams.at(0).toLongLong();
            }
        }

        bool matches(const QVariant* row)
        {
            if (m_wholeKey) {
                const QVariant& v = row[m_columns[0]];
                if (v.isNull())
                    return false;
                if (isWholeNumber(v))
                    return v.toLongLong() == m_key;
            }
            m_stmt.reset();
            for (std::size_t j = 0; j < m_columns.size(); ++j)
                m_stmt.bind(int(j) + 1, row[m_columns[j]]);
            if (!m_stmt.step())
                return false;
            sqlite3_stmt* s = m_stmt.get();
            switch (sqlite3_column_type(s, 0)) {
            case SQLITE_NULL:
                return false;
            case SQLITE_INTEGER:
                return sqlite3_column_int64(s, 0) != 0;
            default:
                return sqlite3_column_double(s, 0) != 0.0;
            }
        }

    private:
        static bool isWholeNumber(const QVariant& v)
        {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Long:
                return true;
            default:
                return false;
            }
        }

        Sql::Statement m_stmt;
        std::vector<int> m_columns;
        bool m_wholeKey = false;
        qint64 m_key = 0;
    };

    void applyFilter(const Filter& f)
    {
        Matcher m(*this, f.criteria, f.params);
        long kept = 0;
        for (long r = 0; r < rows; ++r) {
            if (!m.matches(row(r)))
                continue;
            if (kept != r)
                std::move(values.begin() + r * width, values.begin() + (r + 1) * width, values.begin() + kept * width);
            ++kept;
        }
        values.resize(std::size_t(kept) * std::size_t(width));
        rows = kept;
    }

    void find(long start, const QString& criteria, const QVariantList& userParams)
    {
        handle();
        if (forward)
            notSupported();
        Matcher m(*this, criteria, userParams);
        for (long r = std::max(0L, start); r < rows; ++r) {
            if (m.matches(row(r))) {
                mode = Mode::None;
                pos = r;
                onDeleted = false;
                noMatch = false;
                return;
            }
        }
        noMatch = true;
    }

    void requireUpdatable() const
    {
        handle();
        if (readOnly)
            readOnlyObject();
        if (keyCol < 0)
            notSupported();
    }

    // Moving away from a row drops an unfinished AddNew or Edit, as the caller's
    // forms expect.
    void leaveRow()
    {
        handle();
        mode = Mode::None;
    }

    // Refreshes the base table's columns of `target` from the stored row with `key`,
    // so defaults, conversions and a new key show as the table has them.
    void reread(QVariant* target, qlonglong key)
    {
        Engine::Connection& h = handle();
        QStringList names;
        std::vector<int> cols;
        for (int i = 0; i < visible; ++i) {
            if (columns[std::size_t(i)].writable) {
                names << Sql::quoteIdentifier(columns[std::size_t(i)].origin);
                cols.push_back(i);
            }
        }
        target[keyCol] = key;
        if (cols.empty())
            return;
        auto stmt = h.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(names.join(QStringLiteral(", ")), Sql::quoteIdentifier(baseTable), keyWhere),
                            {key});
        if (!stmt->next())
            return;
        for (std::size_t j = 0; j < cols.size(); ++j)
            target[cols[j]] = stmt->value(int(j), columns[std::size_t(cols[j])].kind);
    }

    qlonglong update()
    {
        Engine::Connection& h = handle();
        const Database::WriteScope writing(*db);
        if (mode == Mode::None)
            throw DbError(DbErr::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
        QStringList names;
        QVariantList changed;
        for (int i = 0; i < visible; ++i) {
            if (dirty[std::size_t(i)]) {
                names << Sql::quoteIdentifier(columns[std::size_t(i)].origin);
                changed << buffer[std::size_t(i)];
            }
        }
        const QString target = Sql::quoteIdentifier(baseTable);

        if (mode == Mode::Add) {
            QString insert;
            if (names.isEmpty()) {
                insert = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target);
            } else {
                QStringList marks;
                for (qsizetype i = 0; i < names.size(); ++i)
                    marks << QStringLiteral("?");
                insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(target, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            }
            const qlonglong key = h.insert(insert, changed, baseTable);
            std::vector<QVariant> added = std::move(buffer);
            for (int i = 0; i < visible; ++i)
                if (!columns[std::size_t(i)].writable)
                    added[std::size_t(i)] = QVariant();
            reread(added.data(), key);
            const bool atEnd = !onDeleted && pos >= rows;
            values.insert(values.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
            ++rows;
            if (atEnd)
                pos = rows;  // still past the end; MoveLast reaches the new row
            mode = Mode::None;
            return key;
        }

        QVariant* current = currentRow();
        const qlonglong oldKey = current[keyCol].toLongLong();
        qlonglong newKey = oldKey;
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString& name : std::as_const(names))
                sets << name + QStringLiteral(" = ?");
            changed << oldKey;
            const long written = h.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                               .arg(target, sets.join(QStringLiteral(", ")), keyWhere),
                                           changed);
            if (written == 0) {
                // The row was deleted since this set read it; writing by key elsewhere
                // would change some other record.
                mode = Mode::None;
                throw DbError(DbErr::RecordDeleted,
                              QStringLiteral("Record is deleted. The record no longer exists; it was deleted by "
                                             "someone else after you began editing it."));
            }
            if (keyAliasCol >= 0 && dirty[std::size_t(keyAliasCol)])
                newKey = buffer[std::size_t(keyAliasCol)].toLongLong();
        }
        std::copy(buffer.begin(), buffer.begin() + visible, current);
        reread(current, newKey);
        mode = Mode::None;
        return newKey;
    }

    void remove()
    {
        Engine::Connection& h = handle();
        requireUpdatable();
        const Database::WriteScope writing(*db);
        const QVariant* current = currentRow();
        mode = Mode::None;
        h.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Sql::quoteIdentifier(baseTable), keyWhere),
                  {current[keyCol]});
        // A row someone else already deleted is gone either way: it leaves this set too.
        values.erase(values.begin() + pos * width, values.begin() + (pos + 1) * width);
        --rows;
        onDeleted = true;
    }

    void detachFromDatabase()
    {
        if (!db)
            return;
        auto& list = db->m_recordsets;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
        db = nullptr;
    }
};

std::unique_ptr<Recordset> Recordset::open(Database& db, const QString& source, int type, int options,
                                           const QVariantList& params)
{
    if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot && type != dbOpenForwardOnly)
        throw DbError(kInvalidArgument, QStringLiteral("Invalid argument."));
    std::unique_ptr<Recordset> rs(new Recordset);
    rs->m_type = type;
    rs->d = std::make_unique<Impl>();
    Impl& d = *rs->d;
    d.self = rs.get();
    d.db = &db;
    d.forward = type == dbOpenForwardOnly;
    d.deferred = (options & dbDeferred) != 0;
    d.readOnly = type == dbOpenSnapshot || d.forward || (options & dbReadOnly) || db.m_readOnly;
    d.params = params;
    if (isTableName(source)) {
        d.table = Sql::unbracket(source);
        if (d.table.isEmpty())
            throw DbError(kInvalidArgument, QStringLiteral("Invalid argument."));
        // The row key comes last and stays hidden: it is the key even of a table without one.
        d.sql = db.connection().tableQuery(d.table);
    } else {
        d.sql = source;
    }
    d.run();
    db.m_recordsets.push_back(rs.get());
    return rs;
}

void Recordset::detach()
{
    if (!d)
        return;
    d->stream.reset();
    d->db = nullptr;
    d->open = false;
    d->values.clear();
    d->rows = d->fetched = 0;
}

Recordset::~Recordset() { Close(); }

void Recordset::Close()
{
    if (!d || !d->open)
        return;
    d->stream.reset();
    d->detachFromDatabase();
    d->open = false;
    d->values = {};
    d->rows = d->fetched = 0;
    d->mode = Impl::Mode::None;
}

bool Recordset::isOpen() const { return d && d->open && d->db; }

bool Recordset::updatable() const { return isOpen() && !d->readOnly && d->keyCol >= 0; }

bool Recordset::Eof() const
{
    d->ensureLoaded();
    d->handle();
    if (d->onDeleted)
        return false;
    return d->forward ? d->pos >= d->fetched : (d->rows == 0 || d->pos >= d->rows);
}

bool Recordset::Bof() const
{
    d->ensureLoaded();
    d->handle();
    if (d->onDeleted)
        return false;
    return d->forward ? d->fetched == 0 : (d->rows == 0 || d->pos < 0);
}

void Recordset::MoveFirst()
{
    d->ensureLoaded();
    d->leaveRow();
    if (d->forward)
        notSupported();
    if (d->rows == 0)
        noCurrentRecord();
    d->pos = 0;
    d->onDeleted = false;
}

void Recordset::MoveLast()
{
    d->ensureLoaded();
    d->leaveRow();
    if (d->forward)
        notSupported();
    if (d->rows == 0)
        noCurrentRecord();
    d->pos = d->rows - 1;
    d->onDeleted = false;
}

void Recordset::MoveNext()
{
    d->ensureLoaded();
    d->leaveRow();
    if (d->forward) {
        if (d->pos >= d->fetched)
            noCurrentRecord();
        d->pos = d->fetchNext() ? d->fetched - 1 : d->fetched;
        return;
    }
    if (d->onDeleted) {
        // The row after the deleted one now has its place.
        d->onDeleted = false;
        return;
    }
    if (d->pos >= d->rows)
        noCurrentRecord();
    ++d->pos;
}

void Recordset::MovePrevious()
{
    d->ensureLoaded();
    d->leaveRow();
    if (d->forward)
        notSupported();
    if (d->onDeleted) {
        d->onDeleted = false;
        d->pos = std::max(d->pos - 1, -1L);
        return;
    }
    if (d->pos < 0 || d->rows == 0)
        noCurrentRecord();
    d->pos = std::min(d->pos, d->rows) - 1;
}

long Recordset::RecordCount() const
{
    d->ensureLoaded();
    d->handle();
    return d->forward ? d->fetched : d->rows;
}

long Recordset::AbsolutePosition() const
{
    d->ensureLoaded();
    d->handle();
    return d->hasCurrent() ? d->pos : -1;
}

void Recordset::setAbsolutePosition(long index)
{
    d->ensureLoaded();
    d->leaveRow();
    if (d->forward)
        notSupported();
    if (index < 0 || index >= d->rows)
        noCurrentRecord();
    d->pos = index;
    d->onDeleted = false;
}

void Recordset::FindFirst(const QString& criteria, const QVariantList& params)
{
    d->ensureLoaded();
    d->find(0, criteria, params);
}

void Recordset::FindNext(const QString& criteria, const QVariantList& params)
{
    d->ensureLoaded();
    d->find(d->onDeleted ? d->pos : d->pos + 1, criteria, params);
}

bool Recordset::NoMatch() const { return d->noMatch; }

std::unique_ptr<Recordset> Recordset::Filtered(const QString& criteria, const QVariantList& params) const
{
    d->ensureLoaded();
    d->handle();
    if (d->forward)
        notSupported();
    Impl::Matcher matcher(*d, criteria, params);

    std::unique_ptr<Recordset> rs(new Recordset);
    rs->m_type = dbOpenSnapshot;
    rs->d = std::make_unique<Impl>();
    Impl& f = *rs->d;
    f.self = rs.get();
    f.db = d->db;
    f.readOnly = true;
    f.sql = d->sql;
    f.params = d->params;
    f.table = d->table;
    f.filters = d->filters;
    f.filters.push_back({criteria, params});
    f.columns = d->columns;
    f.visible = d->visible;
    f.width = d->width;
    f.byName = d->byName;
    f.baseTable = d->baseTable;
    f.keyCol = d->keyCol;
    f.keyAliasCol = d->keyAliasCol;
    f.keyWhere = d->keyWhere;
    for (long r = 0; r < d->rows; ++r) {
        const QVariant* row = d->row(r);
        if (matcher.matches(row)) {
            f.values.insert(f.values.end(), row, row + d->width);
            ++f.rows;
        }
    }
    d->db->m_recordsets.push_back(rs.get());
    return rs;
}

int Recordset::FieldCount() const
{
    d->handle();
    return d->visible;
}

QString Recordset::FieldName(int index) const
{
    d->handle();
    if (index < 0 || index >= d->visible)
        itemNotFound();
    return d->columns[std::size_t(index)].name;
}

Value::Kind Recordset::FieldKind(int index) const
{
    d->handle();
    if (index < 0 || index >= d->visible)
        itemNotFound();
    return d->columns[std::size_t(index)].kind;
}

int Recordset::FieldIndex(const QString& name) const
{
    d->handle();
    return d->index(name);
}

QVariant Recordset::Field(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        itemNotFound();
    return Field(index);
}

QVariant Recordset::Field(int index) const
{
    d->ensureLoaded();
    d->handle();
    if (index < 0 || index >= d->visible)
        itemNotFound();
    if (d->mode != Impl::Mode::None)
        return d->buffer[std::size_t(index)];
    return d->currentRow()[index];
}

void Recordset::AddNew()
{
    d->ensureLoaded();
    d->requireUpdatable();
    d->mode = Impl::Mode::Add;
    d->buffer.assign(std::size_t(d->width), QVariant());
    d->dirty.assign(std::size_t(d->width), false);
}

void Recordset::Edit()
{
    d->ensureLoaded();
    d->requireUpdatable();
    const QVariant* row = d->currentRow();
    d->mode = Impl::Mode::Edit;
    d->buffer.assign(row, row + d->width);
    d->dirty.assign(std::size_t(d->width), false);
}

void Recordset::SetField(const QString& name, const QVariant& value)
{
    d->handle();
    if (d->mode == Impl::Mode::None)
        throw DbError(DbErr::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const int index = d->index(name);
    if (index < 0)
        itemNotFound();
    const Column& column = d->columns[std::size_t(index)];
    if (!column.writable)
        throw DbError(DbErr::ReadOnly, QStringLiteral("Cannot update. Field '%1' is not a column of table '%2'.")
                                           .arg(name, d->baseTable));
    // No new text longer than its column is stored, whatever put it in the window: the last
    // guard behind the boxes' limits. A text the row already holds is kept as it is.
    if (column.size > 0 && value.typeId() == QMetaType::QString && value.toString().size() > column.size
        && !(d->mode == Impl::Mode::Edit && d->currentRow()[index].toString() == value.toString()))
        throw DbErr::textTooLong(column.origin, column.size);
    d->buffer[std::size_t(index)] = value;
    d->dirty[std::size_t(index)] = true;
}

qlonglong Recordset::Update()
{
    d->ensureLoaded();
    return d->update();
}

void Recordset::CancelUpdate()
{
    d->handle();
    if (d->mode == Impl::Mode::None)
        throw DbError(DbErr::UpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    d->mode = Impl::Mode::None;
    d->buffer.clear();
    d->dirty.clear();
}

bool Recordset::editing() const { return d && d->mode != Impl::Mode::None; }

void Recordset::Delete()
{
    d->ensureLoaded();
    d->remove();
}

qlonglong Recordset::Key() const
{
    if (isOpen())
        d->ensureLoaded();
    if (!isOpen() || d->keyCol < 0 || !d->hasCurrent())
        return -1;
    const QVariant key = d->currentRow()[d->keyCol];
    return key.isNull() ? -1 : key.toLongLong();
}

void Recordset::Requery() { d->run(); }
