#include "CheckedWrite.h"
#include "CompanyDatabase.h"
#include "database/Database.h"
#include "database/Retry.h"

void RowWriteChecked(const QString& table, qint64 key, qint64 version, const QString& record, const QString& sql,
                      const QVariantList& params)
{
    Database& db = CompanyDatabase::openDb();
    Retry::crossed(CompanyWorkspace.get(), [&] {
        CompanyWorkspace->BeginTrans();
        try {
            db.RequireRowVersion(table, key, version, record);
            db.Execute(sql, params.isEmpty() ? QVariantList{key} : params);
            CompanyWorkspace->CommitTrans();
        } catch (...) {
            try {
                CompanyWorkspace->Rollback();
            } catch (...) {
                // The first failure is the one worth reporting.
            }
            throw;
        }
    });
}
