#pragma once
// Where the benchmarks find the large company database made by gen_large_db.
#include <QFileInfo>
#include <QString>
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
}
