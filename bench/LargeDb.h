#pragma once
// Where the benchmarks find the large company database made by gen_large_db.
#include "database/company/CompanyDatabase.h"
#include <QFileInfo>
#include <QString>
#include <QThread>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>

namespace LargeDb {
// TAVREL_LARGE_DB, else build/large.tvl; an empty string (after saying so) when there is none.
inline QString pathOrComplain(const char* program)
{
    const QString fromEnv = qEnvironmentVariable("TAVREL_LARGE_DB");
    const QString path = fromEnv.isEmpty() ? QStringLiteral("build/large.tvl") : fromEnv;
    if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr,
                     "%s: no large database at %s.\n"
                     "Make one with gen_large_db (see bench/README.md), or point TAVREL_LARGE_DB at one.\n",
                     program, qPrintable(QFileInfo(path).absoluteFilePath()));
        return QString();
    }
    return path;
}

// The file opened read-only straight through SQLite, for the bare baselines; null, with the
// benchmark marked as failed, when it cannot be opened.
inline sqlite3* openBare(benchmark::State& state, const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Opens the company as the program does and waits for the whole check a large file gets on
// a thread of its own after the open: it reads the whole file for some seconds, and the
// figures are of the work measured, not of that check beside it.
inline void openCompany(const QString& path)
{
    CompanyDatabase::install(CompanyDatabase::open(path));
    while (CompanyDb && CompanyDb->checking())
        QThread::msleep(20);
}
}
