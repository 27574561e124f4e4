#pragma once
#include <QString>
#include <QVariantList>

// Changes or deletes one record of the open company in a transaction of its own, unless
// another user changed or deleted it since `version` was read (Database::RowVersion): then
// throws DbError(RowChanged), naming `record` ("Customer GREEN01") and who, and writes
// nothing. `sql` is the UPDATE or DELETE of the row; `params` its values (the key by default).
void RowWriteChecked(const QString& table, qint64 key, qint64 version, const QString& record, const QString& sql,
                      const QVariantList& params = {});
