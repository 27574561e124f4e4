#include "RowScan.h"
#include "Database.h"
#include "Engine.h"
#include "SqliteSupport.h"

struct RowScan::Impl
{
    std::unique_ptr<Engine::Cursor> rows;
};

RowScan::RowScan(Database& db, const QString& sql, const QVariantList& params) : d(std::make_unique<Impl>())
{
    d->rows = db.connection().query(sql, params);
}

RowScan::RowScan(Database& db, const QString& sql, Rows rows) : d(std::make_unique<Impl>())
{
    d->rows = rows == Rows::Many ? db.connection().queryMany(sql) : db.connection().query(sql, {});
}

RowScan::~RowScan() = default;

bool RowScan::next() { return d->rows->next(); }

int RowScan::column(const QString& name) const
{
    for (int i = 0; i < d->rows->columnCount(); ++i) {
        if (name.compare(d->rows->column(i).name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool RowScan::isNull(int column) const { return d->rows->isNull(column); }
qint64 RowScan::integer(int column) const { return d->rows->integer(column); }
double RowScan::number(int column) const { return d->rows->number(column); }
QByteArrayView RowScan::utf8(int column) const { return d->rows->utf8(column); }

QString RowScan::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    return bytes.data() ? QString::fromUtf8(bytes) : QString();
}

QVariant RowScan::value(int column) const { return d->rows->value(column); }
bool RowScan::day(int column, qint64& julianDay) const { return d->rows->day(column, julianDay); }

RowScan::WholeTableRead::WholeTableRead(Database& db, Way way) : m_db(db)
{
    // Only a file is read through a map; a server's rows come over its connection.
    if (!db.isOpen() || !db.handle())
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
    if (!m_db.isOpen() || !m_db.handle())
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
