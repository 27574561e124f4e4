/*
 * Opens and closes change sets of the history, and prunes or counts it. The outermost ChangeSet,
 * made inside a transaction, inserts the heading row, hands its id to the connection so the engine
 * records rows under it, and stores the id on the Database. A nested ChangeSet only takes that id.
 * When the outermost one ends it clears both and drops a heading that recorded no rows.
 */
#include "History.h"
#include "Database.h"
#include "DbError.h"
#include "Engine.h"
#include "Recordset.h"
#include "Retry.h"
#include "Schema.h"
#include <QDateTime>
#include <QScopeGuard>
#include <exception>

ChangeSet::ChangeSet(Database& db, const QString& action, const QString& kind) : m_db(db)
{
    Engine::Connection& conn = Engine::Access::of(db);
    if (!conn.inTransaction())
        throw DbError(DbErr::TransactionState, QStringLiteral("A change is recorded only inside its transaction."));
    // When a set is already current, this one joins it: it writes no heading and its destructor
    // clears nothing.
    m_outer = db.m_changeSet;
    if (m_outer > 0) {
        m_id = m_outer;
        return;
    }
    conn.prepareHistory();
    // The words are cut to 200 characters, here and in setAction().
    m_id = db.Insert(QStringLiteral("INSERT INTO TavrelChangeSets (ChangedAt, UserName, Action, RecordKind) "
                                    "VALUES (?, ?, ?, ?)"),
                     {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), conn.historyUser(),
                      action.left(200), kind},
                     QStringLiteral("TavrelChangeSets"));
    // The engine needs the id to record rows; the Database keeps it so an inner ChangeSet finds
    // it.
    conn.setChangeSet(m_id);
    db.m_changeSet = m_id;
}

ChangeSet::~ChangeSet()
{
    if (m_outer > 0)
        return;
    // Cleared before anything that can throw, so the Database never keeps naming this set.
    m_db.m_changeSet = 0;
    try {
        Engine::Connection& conn = Engine::Access::of(m_db);
        // The caller's count of rows its last statement changed stays its own.
        const long affected = m_db.m_recordsAffected;
        // The guard puts the caller's count back after the DELETE below would overwrite it, even
        // if that DELETE throws.
        const auto keep = qScopeGuard([&] { m_db.m_recordsAffected = affected; });
        // The empty heading is removed only when no exception is unwinding and the transaction is
        // still open.
        if (std::uncaught_exceptions() == 0 && conn.inTransaction())
            m_db.Execute(QStringLiteral("DELETE FROM TavrelChangeSets WHERE ChangeSetId = ? AND NOT EXISTS "
                                        "(SELECT 1 FROM TavrelChangeRows WHERE ChangeSetId = ?)"),
                         {m_id, m_id});
        conn.setChangeSet(0);
    } catch (...) {
        // The transaction is failing already; with it goes the whole set.
    }
}

void ChangeSet::setAction(const QString& action)
{
    m_db.Execute(QStringLiteral("UPDATE TavrelChangeSets SET Action = ? WHERE ChangeSetId = ?"), {action.left(200), m_id});
}

namespace History {

long pruneBefore(Workspace& ws, Database& db, const QDate& day)
{
    // A file made before the history has none to prune.
    if (Engine::Access::of(db).tableColumns(Schema::historyTables().constFirst()).isEmpty())
        return 0;
    // The cut is midnight at the start of `day`, so sets made on that day stay; fixed-width text
    // of this form sorts in time order.
    const QString cut = day.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    return Retry::save(ws, [&]() -> long {
        // Rows go first: their sets are found through ChangedAt, and deleting the sets first would
        // leave the subquery nothing to match.
        db.Execute(QStringLiteral("DELETE FROM TavrelChangeRows WHERE ChangeSetId IN (SELECT ChangeSetId FROM "
                                  "TavrelChangeSets WHERE ChangedAt < ?)"),
                   {cut});
        db.Execute(QStringLiteral("DELETE FROM TavrelChangeSets WHERE ChangedAt < ?"), {cut});
        // The count of the last Execute, that is, the change sets removed.
        return db.RecordsAffected();
    });
}

QPair<qint64, qint64> size(Database& db)
{
    QPair<qint64, qint64> counts{0, 0};
    const QList<Engine::Column> columns = Engine::Access::of(db).tableColumns(Schema::historyTables().constFirst());
    // tableColumns is empty for an unknown table, which marks a file without history.
    if (columns.isEmpty())
        return counts;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT (SELECT COUNT(*) FROM TavrelChangeSets), "
                                              "(SELECT COUNT(*) FROM TavrelChangeRows)"),
                               dbOpenForwardOnly, dbReadOnly);
    counts.first = rs->Field(0).toLongLong();
    counts.second = rs->Field(1).toLongLong();
    return counts;
}

}
