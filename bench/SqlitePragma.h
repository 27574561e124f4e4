#pragma once
// A setting of the open company file's engine (synchronous, journal_mode), printed beside
// the results so a figure says what durability it was measured with.
#include "database/Database.h"
#include "database/company/CompanyDatabase.h"
#include <QString>
#include <sqlite3.h>
#include <string>

inline QString pragma(const char* name)
{
    sqlite3_stmt* stmt = nullptr;
    QString result;
    if (sqlite3_prepare_v2(CompanyDb->handle(), (std::string("PRAGMA ") + name).c_str(), -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return result;
}
