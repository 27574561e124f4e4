#include "CheckedWrite.h"
#include "CompanyDatabase.h"
#include "database/Database.h"
#include "database/Retry.h"

void RowWriteChecked(const QString& table, qint64 key, qint64 version, const QString& record, const QString& sql,
                      const QVariantList& params)
{
    Database& db = CompanyDatabase::openDb();
    if (!CompanyWorkspace)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
    Retry::save(*CompanyWorkspace, [&] {
        db.RequireRowVersion(table, key, version, record);
        db.Execute(sql, params.isEmpty() ? QVariantList{key} : params);
    });
}
