// The automatic backup of a company file on the large company database made by
// gen_large_db: the backup as the user waits for it (the open, locked file copied into the
// backups folder) next to a plain copy of the same file and to SQLite's online backup of it,
// and the backup with the integrity check it gets afterwards on a thread of its own.
// The database is found through TAVREL_LARGE_DB (default build/large.tvl); it is never
// changed: the runs work on a copy of it in a temporary folder beside it.
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF -DTAVREL_BENCH=ON
//   cmake --build build/release --target gen_large_db bench_backup
//   build/release/bench/gen_large_db --scale 10 && build/release/bench/bench_backup

#include "database/Database.h"
#include "database/PasswordVerifier.h"
#include "database/Workspace.h"
#include "database/company/CompanyBackups.h"
#include "platform/AppError.h"

#include "LargeDb.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

QString g_copy;   // the working copy of the large database
std::unique_ptr<QTemporaryDir> g_dir;

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

void emptyBackups() { QDir(CompanyBackups::rootFolder()).removeRecursively(); }

// The file opened as Tavrel opens a company: exclusively, with the password checked.
std::shared_ptr<Database> openCompany(std::shared_ptr<Workspace>& ws)
{
    ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
    return ws->OpenDatabase(g_copy, true, false, QStringLiteral(";pwd=") + PasswordVerifier::defaultPassword());
}

// The baseline: the file copied as it lies on the disk.
void FileCopy(benchmark::State& state)
{
    const QString target = g_dir->filePath(QStringLiteral("plain-copy.tvl"));
    for (auto _ : state) {
        QFile::remove(target);
        QElapsedTimer t;
        t.start();
        if (!QFile::copy(g_copy, target)) {
            state.SkipWithError("copy failed");
            return;
        }
        state.SetIterationTime(seconds(t));
    }
    QFile::remove(target);
    state.counters["MB"] = double(QFileInfo(g_copy).size()) / 1e6;
}

// What the user waits for: takeBefore returns once the copy is written; its check follows
// on its own thread (waited for outside the timed part).
void Backup(benchmark::State& state)
{
    try {
        std::shared_ptr<Workspace> ws;
        auto db = openCompany(ws);
        for (auto _ : state) {
            emptyBackups();
            QElapsedTimer t;
            t.start();
            CompanyBackups::takeBefore(*db, QStringLiteral("bench"));
            state.SetIterationTime(seconds(t));
            CompanyBackups::waitUntilChecked();
        }
        db->Close();
    } catch (const AppError& e) {
        state.SkipWithError(e.what());
    }
    emptyBackups();
}

// SQLite's online backup of the same open file alone, as the backup makes it when the file
// cannot be copied as it lies (a transaction open, a write-ahead log).
void SqliteOnlineBackup(benchmark::State& state)
{
    const QString target = g_dir->filePath(QStringLiteral("online-backup.tvl"));
    try {
        std::shared_ptr<Workspace> ws;
        auto db = openCompany(ws);
        for (auto _ : state) {
            QFile::remove(target);
            QElapsedTimer t;
            t.start();
            sqlite3* dest = nullptr;
            sqlite3_open_v2(QFile::encodeName(target).constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            sqlite3_exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
            sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db->handle(), "main");
            const int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
            sqlite3_backup_finish(backup);
            sqlite3_close(dest);
            if (rc != SQLITE_DONE) {
                state.SkipWithError("online backup failed");
                return;
            }
            state.SetIterationTime(seconds(t));
        }
        db->Close();
    } catch (const AppError& e) {
        state.SkipWithError(e.what());
    }
    QFile::remove(target);
}

// The same backup with its integrity check and its flush to the disk, as a restore waits
// for the backup of the current file.
void BackupChecked(benchmark::State& state)
{
    try {
        std::shared_ptr<Workspace> ws;
        auto db = openCompany(ws);
        for (auto _ : state) {
            emptyBackups();
            QElapsedTimer t;
            t.start();
            CompanyBackups::takeNow(*db, QStringLiteral("bench"));
            state.SetIterationTime(seconds(t));
        }
        db->Close();
    } catch (const AppError& e) {
        state.SkipWithError(e.what());
    }
    emptyBackups();
}
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const QString large = LargeDb::pathOrComplain("bench_backup");
    if (large.isEmpty())
        return 1;
    // The copies and the backups go beside the large database, on the same disk, so that
    // both are written where the other is; the user's own data folder is not touched.
    g_dir = std::make_unique<QTemporaryDir>(QFileInfo(large).absolutePath() + QStringLiteral("/bench_backup-XXXXXX"));
    qputenv("XDG_DATA_HOME", g_dir->filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", g_dir->filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);

    g_copy = g_dir->filePath(QStringLiteral("company.tvl"));
    if (!QFile::copy(large, g_copy)) {
        std::fprintf(stderr, "bench_backup: cannot copy %s\n", qPrintable(large));
        return 1;
    }
    QFile::setPermissions(g_copy, QFile::ReadOwner | QFile::WriteOwner);
    std::printf("Large database: %s (%lld bytes)\n", qPrintable(QFileInfo(large).absoluteFilePath()),
                QFileInfo(large).size());

    benchmark::RegisterBenchmark("Backup/FileCopy", FileCopy)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Backup/TakeBefore", Backup)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Backup/SqliteOnlineBackup", SqliteOnlineBackup)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Backup/TakeNowChecked", BackupChecked)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_dir.reset();
    return 0;
}
