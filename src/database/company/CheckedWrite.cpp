/*
 * Writes one company row through Retry::save on the open workspace. Each attempt opens a ChangeSet
 * labelled with an action such as "Deleted customer GREEN01" and the table's history kind, checks
 * the row's version, then runs the statement.
 */
#include "CheckedWrite.h"
#include "CompanyDatabase.h"
#include "database/Database.h"
#include "database/History.h"
#include "database/Retry.h"
#include <QHash>

void RowWriteChecked(const QString& table, qint64 key, qint64 version, const QString& record, const QString& sql,
                      const QVariantList& params)
{
    Database& db = CompanyDatabase::openDb();
    if (!CompanyWorkspace)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
    // "Deleted customer GREEN01", "Changed payment term 30 days"
    const QString verb = sql.trimmed().startsWith(QLatin1String("delete"), Qt::CaseInsensitive) ? QStringLiteral("Deleted ")
                                                                                                 : QStringLiteral("Changed ");
    // The record's first letter is lowered, so "Customer GREEN01" becomes "customer GREEN01" after
    // the verb.
    const QString action = verb + record.left(1).toLower() + record.mid(1);
    static const QHash<QString, const char*> kinds{{QStringLiteral("Invoices"), History::kInvoice},
                                                   {QStringLiteral("Customers"), History::kCustomer},
                                                   {QStringLiteral("Products"), History::kProduct},
                                                   {QStringLiteral("PaymentTerms"), History::kPaymentTerm},
                                                   {QStringLiteral("Addresses"), History::kAddress}};
    // A table missing from the map gets an empty kind.
    const QString kind = QLatin1String(kinds.value(table, ""));
    Retry::save(*CompanyWorkspace, [&] {
        const ChangeSet set(db, action, kind);
        // The version check comes before the write, so a row another user changed stops the
        // attempt before the statement runs.
        db.RequireRowVersion(table, key, version, record);
        // With no params, the key is the statement's only bound value.
        db.Execute(sql, params.isEmpty() ? QVariantList{key} : params);
    });
}
