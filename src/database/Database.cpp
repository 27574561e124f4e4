#include "Database.h"
#include "BackgroundCheck.h"
#include "DbError.h"
#include "OpenCheck.h"
#include "PasswordVerifier.h"
#include "Recordset.h"
#include "Schema.h"
#include "SqliteSupport.h"

Database::Database() = default;
Database::~Database() { Close(); }

void Database::requireOpen() const
{
    if (!m_db)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
}

bool Database::isOpen() const { return m_db != nullptr; }

void Database::Close()
{
    if (!m_db)
        return;
    // Record sets still open lose the file now rather than keep it (and its lock) alive.
    const std::vector<Recordset*> recordsets = std::move(m_recordsets);
    m_recordsets.clear();
    for (Recordset* rs : recordsets)
        rs->detach();
    m_check.reset();
    m_textSizes.clear();
    Sql::unwatch(m_db);
    if (sqlite3_close(m_db) != SQLITE_OK)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void Database::checkInBackground()
{
    requireOpen();
    m_check = std::make_unique<BackgroundCheck>(m_path);
}

bool Database::checking() const { return m_check && m_check->state() == BackgroundCheck::State::Running; }

bool Database::damaged() const
{
    return m_damaged || (m_db && Sql::damageSeen(m_db))
        || (m_check && m_check->state() == BackgroundCheck::State::Damaged);
}

void Database::requireWritable()
{
    requireOpen();
    if (m_check) {
        // The check reads the file without a lock: it must stop reading before anything is
        // written. Cut short, it stops at once; a second is the most a save ever waits.
        constexpr int kHoldWaitMs = 1000;
        if (!m_check->hold(kHoldWaitMs)) {
            m_check->release();
            throw DbError(DbErr::SaveHeld, OpenCheck::stillChecking(m_path));
        }
        const BackgroundCheck::State state = m_check->state();
        if (state != BackgroundCheck::State::Running) {
            m_damaged = m_damaged || state == BackgroundCheck::State::Damaged;
            m_check.reset();
        }
    }
    if (damaged()) {
        writeEnded();
        throw DbError(SQLITE_CORRUPT, OpenCheck::damagedAtWork(m_path));
    }
}

void Database::writeEnded()
{
    if (m_check && m_db && sqlite3_get_autocommit(m_db))
        m_check->release();
}

void Database::Execute(const QString& sql, const QVariantList& params)
{
    const WriteScope writing(*this);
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
    m_recordsAffected = affected;
}

void Database::requireFits(const QString& table, const QString& column, const QString& text)
{
    const QString key = (Sql::unbracket(table) + QLatin1Char('.') + column).toCaseFolded();
    auto it = m_textSizes.constFind(key);
    if (it == m_textSizes.constEnd())
        it = m_textSizes.insert(key, FieldSize(table, column));
    if (*it > 0 && text.size() > *it)
        throw DbErr::textTooLong(column, *it);
}

long Database::RecordsAffected() const { return m_recordsAffected; }

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& source, int type, int options,
                                                   const QVariantList& params)
{
    requireOpen();
    return Recordset::open(*this, source, type, options, params);
}

int Database::FieldSize(const QString& table, const QString& column)
{
    requireOpen();
    Sql::Statement info(m_db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    info.bindAll({Sql::unbracket(table)});
    const QString wanted = Sql::unbracket(column);
    while (info.step()) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
        if (name.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        return Value::textSizeOfDeclType(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
    }
    throw DbError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

QList<QPair<QString, QString>> Database::Properties()
{
    requireOpen();
    const auto pragma = [this](const char* name) {
        try {
            Sql::Statement stmt(m_db, QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
            if (stmt.step())
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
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
            props.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(meta.get(), 0))),
                          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(meta.get(), 1)))});
    } catch (const DbError&) {
        // Without readable meta rows the file still has its engine properties.
    }
    return props;
}
