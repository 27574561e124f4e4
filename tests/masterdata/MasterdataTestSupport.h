#pragma once
// Shared by the master data tests: a temporary company database made the open one.
#include "common/Fixtures.h"
#include "database/company/CompanyDatabase.h"
#include "platform/SettingsStore.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariant>

namespace MasterdataTest {
// Makes a fresh company of `source` (a copy in `dir`, or a database on the test server) and
// opens it as the company database; returns how it is named.
inline QString openCompany(const QTemporaryDir& dir, const QString& source = Fixtures::templatePath(),
                           const QString& name = QStringLiteral("company.tvl"))
{
    const QString path = Fixtures::company(source, dir, name);
    CompanyDatabase::install(CompanyDatabase::open(path));
    return path;
}

// One value read straight from the open database.
inline QVariant value(const QString& sql, const QVariantList& params = {})
{
    auto rs = CompanyDb->OpenRecordset(sql, dbOpenSnapshot, dbReadOnly, params);
    return rs->Eof() ? QVariant() : rs->Field(0);
}

// Runs an INSERT into `table` on the open database and returns the new row's key.
inline qlonglong insert(const QString& sql, const QVariantList& params = {})
{
    static const QRegularExpression into(QStringLiteral(R"(INSERT\s+INTO\s+(\[[^\]]+\]|\w+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    return CompanyDb->Insert(sql, params, into.match(sql).captured(1));
}

inline void clearSettings()
{
    for (const char* s : {"REPORTS", "INVOICES", "SETTINGS"}) {
        if (SettingsStore::HasSection(QString::fromLatin1(s)))
            SettingsStore::DeleteSetting(QString::fromLatin1(s));
    }
}
}
