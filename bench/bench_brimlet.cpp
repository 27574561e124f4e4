// Brimlet's work on the large company database made by gen_large_db: compaction through
// the engine (backup, compacted copy, checks, rename) next to the bare minimum of a file
// copy and VACUUM INTO by hand, and the property report.
// The database is found through TAVREL_LARGE_DB (default build/large.tvl); it is never
// changed: every run works on a fresh copy in a temporary folder beside it.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF
//   cmake --build build/bench --target gen_large_db bench_brimlet
//   build/bench/bench/gen_large_db && build/bench/bench/bench_brimlet

#include "database/Database.h"
#include "database/DbError.h"
#include "database/Maintenance.h"
#include "database/PasswordVerifier.h"
#include "database/Workspace.h"

#include "LargeDb.h"
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

QString g_path;
std::unique_ptr<QTemporaryDir> g_dir;

QString password() { return PasswordVerifier::defaultPassword(); }

// A fresh working copy; made outside the timed part.
QString workingCopy()
{
    const QString copy = g_dir->filePath(QStringLiteral("work.tvl"));
    QFile::remove(copy);
    QFile::copy(g_path, copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// Brimlet's compaction: backup, VACUUM INTO a temporary file, integrity check and row
// counts of the result, atomic rename, backup removed.
void CompactDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        const QString copy = workingCopy();
        QElapsedTimer t;
        t.start();
        try {
            Maintenance::CompactDatabase(copy, copy + QStringLiteral("--"), password());
        } catch (const AppError& e) {
            state.SkipWithError(e.what());
            return;
        }
        state.SetIterationTime(seconds(t));
    }
    state.counters["MB"] = double(QFileInfo(g_path).size()) / 1e6;
}

// The least a compaction can do: copy the file aside, VACUUM INTO a new file, put it in
// place. No checks, no locks, no flushing to the disk.
void CopyAndVacuumInto(benchmark::State& state)
{
    for (auto _ : state) {
        const QString copy = workingCopy();
        const QString backup = copy + QStringLiteral("--");
        const QString temp = copy + QStringLiteral(".new");
        QFile::remove(temp);
        QElapsedTimer t;
        t.start();
        QFile::remove(backup);
        if (!QFile::copy(copy, backup)) {
            state.SkipWithError("copy failed");
            return;
        }
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &stmt, nullptr);
        const QByteArray target = QFile::encodeName(temp);
        sqlite3_bind_text(stmt, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (rc != SQLITE_DONE) {
            state.SkipWithError("VACUUM INTO failed");
            return;
        }
        std::rename(target.constData(), QFile::encodeName(copy).constData());
        QFile::remove(backup);
        state.SetIterationTime(seconds(t));
    }
}

// The property collection alone, on an open database.
void Properties(benchmark::State& state)
{
    try {
        auto ws = Workspace::CreateWorkspace(QStringLiteral("bench"), QStringLiteral("admin"), QString());
        auto db = ws->OpenDatabase(g_path, false, true, QStringLiteral(";pwd=") + password());
        qsizetype n = 0;
        for (auto _ : state) {
            const auto props = db->Properties();
            n = props.size();
            benchmark::DoNotOptimize(n);
        }
        state.counters["properties"] = double(n);
    } catch (const AppError& e) {
        state.SkipWithError(e.what());
    }
}

// The whole report as Brimlet makes it: open the file (format and password checks
// included), read its properties, write Brimle.txt beside the old one and rename.
void PropertyReport(benchmark::State& state)
{
    const QString report = g_dir->filePath(QStringLiteral("Brimle.txt"));
    try {
        for (auto _ : state) {
            auto ws = Workspace::CreateWorkspace(QStringLiteral("wrkJet"), QStringLiteral("admin"), QString());
            auto db = ws->OpenDatabase(g_path, false, true, QStringLiteral(";pwd=") + password());
            QStringList lines{QStringLiteral("DATABASE REPORT"),
                              g_path + QStringLiteral(" as at: ") + QDate::currentDate().toString()};
            for (const auto& [name, value] : db->Properties())
                lines << name + QStringLiteral(" = ") + value;
            lines << QStringLiteral("Size = %1").arg(QFileInfo(g_path).size()) << QString()
                  << QStringLiteral("END OF REPORT");
            QSaveFile out(report);
            out.open(QIODevice::WriteOnly);
            out.write(lines.join(QLatin1Char('\n')).toUtf8());
            out.commit();
            db->Close();
        }
    } catch (const AppError& e) {
        state.SkipWithError(e.what());
    }
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);  // the settings store is named after the program

    g_path = LargeDb::pathOrComplain("bench_brimlet");
    if (g_path.isEmpty())
        return 1;
    std::printf("Large database: %s (%lld bytes)\n", qPrintable(QFileInfo(g_path).absoluteFilePath()),
                QFileInfo(g_path).size());
    // Working copies go beside the large database, on the same disk, so that the copy and
    // the rename cost what they cost there.
    g_dir = std::make_unique<QTemporaryDir>(QFileInfo(g_path).absolutePath() + QStringLiteral("/bench_brimlet-XXXXXX"));

    benchmark::RegisterBenchmark("Compact/CompactDatabase", CompactDatabase)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Compact/CopyAndVacuumInto", CopyAndVacuumInto)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Report/Properties", Properties)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Report/Whole", PropertyReport)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_dir.reset();
    return 0;
}
