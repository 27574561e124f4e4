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

QString RowScan::text(int column) const
{
    sqlite3_stmt* s = d->stmt.get();
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(s, column)) : QString();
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

RowScan::WithoutFileMap::WithoutFileMap(Database& db) : m_db(db)
{
    if (!db.isOpen())
        return;
    Sql::Statement current(db.handle(), QStringLiteral("PRAGMA mmap_size"));
    m_size = current.step() ? sqlite3_column_int64(current.get(), 0) : 0;
    current = Sql::Statement();
    // Another size unmaps the file at once, dropping what earlier reads left mapped too.
    if (m_size > 0)
        Sql::exec(db.handle(), "PRAGMA mmap_size = 0");
}

RowScan::WithoutFileMap::~WithoutFileMap()
{
    if (!m_db.isOpen())
        return;
    // The pages read stay in the engine's cache as well; the rows have been taken from them.
    sqlite3_db_release_memory(m_db.handle());
    if (m_size <= 0)
        return;
    try {
        Sql::exec(m_db.handle(), QStringLiteral("PRAGMA mmap_size = %1").arg(m_size).toUtf8().constData());
    } catch (...) {
        // The file is read as well without the map, only a little slower.
    }
}
