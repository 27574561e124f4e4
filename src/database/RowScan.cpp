#include "RowScan.h"
#include "Database.h"
#include "SqliteSupport.h"
#include "IsoDate.h"
#include "Value.h"
#include <vector>

struct RowScan::Impl
{
    Sql::Statement stmt;
    std::vector<Value::Kind> kinds;   // declared kind per column, found on first use
    int utf8File = -1;                // whether the file keeps its texts as UTF-8; -1: not asked yet

    bool textsAreUtf8()
    {
        if (utf8File < 0) {
            Sql::Statement encoding(stmt.db(), QStringLiteral("PRAGMA encoding"));
            utf8File = encoding.step()
                           && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(encoding.get(), 0)), "UTF-8") == 0;
        }
        return utf8File == 1;
    }
};

RowScan::RowScan(Database& db, const QString& sql, const QVariantList& params) : d(std::make_unique<Impl>())
{
    if (!db.isOpen())
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
    d->stmt = Sql::Statement(db.handle(), sql);
    d->stmt.bindAll(params);
}

RowScan::~RowScan() = default;

bool RowScan::next() { return d->stmt.step(); }

int RowScan::column(const QString& name) const
{
    sqlite3_stmt* s = d->stmt.get();
    const int n = sqlite3_column_count(s);
    for (int i = 0; i < n; ++i) {
        if (name.compare(QString::fromUtf8(sqlite3_column_name(s, i)), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool RowScan::isNull(int column) const { return sqlite3_column_type(d->stmt.get(), column) == SQLITE_NULL; }

qint64 RowScan::integer(int column) const { return sqlite3_column_int64(d->stmt.get(), column); }

double RowScan::number(int column) const { return sqlite3_column_double(d->stmt.get(), column); }

QByteArrayView RowScan::utf8(int column) const
{
    sqlite3_stmt* s = d->stmt.get();
    // A text's bytes as they lie in the file: sqlite3_column_text would first copy each into
    // memory of its own to end it with a zero. Only where the file keeps UTF-8.
    if (sqlite3_column_type(s, column) == SQLITE_TEXT && d->textsAreUtf8()) {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(s, column));
        return QByteArrayView(bytes ? bytes : "", sqlite3_column_bytes(s, column));
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(s, column)) : QByteArrayView();
}

QString RowScan::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    return bytes.data() ? QString::fromUtf8(bytes) : QString();
}

QVariant RowScan::value(int column) const
{
    sqlite3_stmt* s = d->stmt.get();
    if (d->kinds.empty()) {
        const int n = sqlite3_column_count(s);
        d->kinds.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i)
            d->kinds.push_back(Value::kindOfDeclType(sqlite3_column_decltype(s, i)));
    }
    return Value::read(s, column, d->kinds.at(std::size_t(column)));
}

bool RowScan::day(int column, qint64& julianDay) const
{
    sqlite3_stmt* s = d->stmt.get();
    if (sqlite3_column_type(s, column) != SQLITE_TEXT)
        return false;
    const unsigned char* text = sqlite3_column_text(s, column);
    const QDate date = Value::isoDatePart(text, sqlite3_column_bytes(s, column));
    if (!date.isValid())
        return false;
    julianDay = date.toJulianDay();
    return true;
}

RowScan::WholeTableRead::WholeTableRead(Database& db, Way way) : m_db(db)
{
    if (!db.isOpen())
        return;
    Sql::Statement current(db.handle(), QStringLiteral("PRAGMA mmap_size"));
    m_size = current.step() ? sqlite3_column_int64(current.get(), 0) : 0;
    current = Sql::Statement();
    // Another size unmaps the file at once, dropping what earlier reads left mapped too.
    if (m_size > 0 && way == Way::AroundMap)
        Sql::exec(db.handle(), "PRAGMA mmap_size = 0");
}

RowScan::WholeTableRead::~WholeTableRead()
{
    if (!m_db.isOpen())
        return;
    sqlite3_db_release_memory(m_db.handle());
    if (m_size <= 0)
        return;
    try {
        // Unmapped, then mapped again as the next read needs it.
        Sql::exec(m_db.handle(), "PRAGMA mmap_size = 0");
        Sql::exec(m_db.handle(), QStringLiteral("PRAGMA mmap_size = %1").arg(m_size).toUtf8().constData());
    } catch (...) {
        // The file is read as well without the map, only a little slower.
    }
}
