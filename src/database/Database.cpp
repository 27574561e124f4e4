/*
 * Wraps one engine connection so that every call first checks that it is open, and routes writes
 * through WriteScope. requireWritable keeps the file's background integrity check off the file and
 * refuses a damaged file; writeEnded lets the check go again once no transaction is open. Damage
 * counts when a statement met it, when the running check found it, or when an ended check's
 * verdict was kept. Close detaches record sets, stops the check and drops caches before it lets
 * the connection go.
 */
#include "Database.h"
#include "BackgroundCheck.h"
#include "DbError.h"
#include "Engine.h"
#include "OpenCheck.h"
#include "Recordset.h"
#include "SqliteSupport.h"

Database::Database() = default;
Database::~Database() { Close(); }

void Database::requireOpen() const
{
    if (!m_conn)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
}

Engine::Connection& Database::connection() const
{
    requireOpen();
    return *m_conn;
}

Engine::Connection& Engine::Access::of(Database& db) { return db.connection(); }

bool Database::isOpen() const { return m_conn != nullptr; }

void Database::Close()
{
    if (!m_conn)
        return;
    // Record sets still open lose the file now rather than keep it (and its lock) alive.
    const std::vector<Recordset*> recordsets = std::move(m_recordsets);
    m_recordsets.clear();
    for (Recordset* rs : recordsets)
        rs->detach();
    // Destroying the check stops its reading and joins its thread, so nothing of it reads the file
    // once Close returns.
    m_check.reset();
    m_textSizes.clear();
    if (m_db)
        Sql::unwatch(m_db);
    m_conn.reset();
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
            // No write follows, so the hold is let go at once and the check goes on.
            m_check->release();
            throw DbError(DbErr::SaveHeld, OpenCheck::stillChecking(m_path));
        }
        const BackgroundCheck::State state = m_check->state();
        // An ended check's verdict is kept in m_damaged and the check is dropped, so later writes
        // skip the hold.
        if (state != BackgroundCheck::State::Running) {
            m_damaged = m_damaged || state == BackgroundCheck::State::Damaged;
            m_check.reset();
        }
    }
    if (damaged()) {
        // The throw leaves WriteScope's constructor, so its destructor never runs; writeEnded is
        // called here instead to let go of the hold.
        writeEnded();
        throw DbError(SQLITE_CORRUPT, OpenCheck::damagedAtWork(m_path));
    }
}

void Database::writeEnded()
{
    // Inside a transaction the hold stays until the transaction's end calls this again.
    if (m_check && m_conn && !m_conn->inTransaction())
        m_check->release();
}

void Database::Execute(const QString& sql, const QVariantList& params)
{
    const WriteScope writing(*this);
    m_recordsAffected = connection().execute(sql, params);
}

qlonglong Database::Insert(const QString& sql, const QVariantList& params, const QString& table)
{
    const WriteScope writing(*this);
    const qlonglong key = connection().insert(sql, params, Sql::unbracket(table));
    m_recordsAffected = 1;
    return key;
}

void Database::requireFits(const QString& table, const QString& column, const QString& text)
{
    const QString key = (Sql::unbracket(table) + QLatin1Char('.') + column).toCaseFolded();
    auto it = m_textSizes.constFind(key);
    if (it == m_textSizes.constEnd())
        it = m_textSizes.insert(key, FieldSize(table, column));
    // A size of 0 sets no limit; with VARCHAR(40), a 41-character text throws.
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
    const QString wanted = Sql::unbracket(column);
    for (const Engine::Column& col : connection().tableColumns(Sql::unbracket(table))) {
        if (col.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return col.size;
    }
    throw DbError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

QList<QPair<QString, QString>> Database::Properties() { return connection().properties(); }
