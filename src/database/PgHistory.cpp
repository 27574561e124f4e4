// The server engine's part of the history of changes: the server's triggers record each
// row written while this session names a change set (PgSharing sets them up).
#include "DbError.h"
#include "PgDialect.h"
#include "PgEngine.h"
#include <libpq-fe.h>

void PgConnection::setChangeSet(qint64 id)
{
    ready();
    // For this transaction only: a change set never outlives the work it records.
    PQclear(raw(QByteArray("SELECT set_config('tavrel.change_set', $1, true)"),
                {id > 0 ? QString::number(id) : QString(QLatin1String(""))}));
}

QString PgConnection::recordedValues(const QString& table, qint64 key)
{
    ready();
    const TableInfo* t = tableInfo(table);
    if (!t)
        throw DbError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    const QString keyColumn = t->key.isEmpty() ? t->hidden : t->key;
    pg_result* res = raw("SELECT to_jsonb(t)::text FROM " + PgDialect::quote(t->name).toUtf8() + " t WHERE t."
                             + PgDialect::quote(keyColumn).toUtf8() + " = $1",
                         {key});
    const QString values = PQntuples(res) == 1 ? QString::fromUtf8(PQgetvalue(res, 0, 0)) : QString();
    PQclear(res);
    return values;
}

QString PgConnection::historyUser()
{
    if (m_historyUser.isEmpty()) {
        ready();
        pg_result* res = raw(QByteArray("SELECT session_user"));
        m_historyUser = QString::fromUtf8(PQgetvalue(res, 0, 0));
        PQclear(res);
    }
    return m_historyUser;
}
