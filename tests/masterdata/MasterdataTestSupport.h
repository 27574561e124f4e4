#pragma once
// Shared by the master data tests: a temporary company database made the open one.
#include "common/Fixtures.h"
#include "database/company/CompanyDatabase.h"
#include "platform/SettingsStore.h"
#include <QTemporaryDir>
#include <QVariant>

namespace MasterdataTest {
// Copies `source` into `dir` and opens the copy as the company database.
inline QString openCompany(const QTemporaryDir& dir, const QString& source = Fixtures::templatePath(),
                           const QString& name = QStringLiteral("company.tvl"))
{
    const QString path = Fixtures::copyTo(source, dir, name);
    CompanyDatabase::install(CompanyDatabase::open(path));
    return path;
}

// One value read straight from the open database.
inline QVariant value(const QString& sql, const QVariantList& params = {})
{
    auto rs = CompanyDb->OpenRecordset(sql, dbOpenSnapshot, dbReadOnly, params);
    return rs->Eof() ? QVariant() : rs->Field(0);
}

// Runs an INSERT on the open database and returns the new row's key.
inline qlonglong insert(const QString& sql, const QVariantList& params = {})
{
    CompanyDb->Execute(sql, params);
    return value(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

inline void clearSettings()
{
    for (const char* s : {"REPORTS", "INVOICES", "SETTINGS"}) {
        if (SettingsStore::HasSection(QString::fromLatin1(s)))
            SettingsStore::DeleteSetting(QString::fromLatin1(s));
    }
}
}
