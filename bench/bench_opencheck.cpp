// The checks a company file gets at open, on the large database: the checks done before the
// open returns, the same with the whole integrity check started on its own thread (what
// Tavrel does for files over 8 MB), and the whole check run in line as the baseline of what
// it would cost the open. Also how long the thread's check takes to end, a save made right
// after the open next to one made once the check has passed, and a read of every invoice through the engine with and without that check running beside
// it. The database is found through TAVREL_LARGE_DB (default build/large.tvl).
#include "LargeDb.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/OpenCheck.h"
#include "database/PasswordVerifier.h"
#include "database/Recordset.h"
#include "database/Workspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <chrono>
#include <thread>

namespace {
QString g_path;

std::shared_ptr<Database> openCompany(const std::shared_ptr<Workspace>& ws)
{
    return ws->OpenDatabase(g_path, true, false, QStringLiteral(";pwd=") + PasswordVerifier::databasePassword());
}

// Open and the checks before the open returns, no whole check: the open as it was.
void OpenWithoutWholeCheck(benchmark::State& state)
{
    for (auto _ : state) {
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = openCompany(ws);
        benchmark::DoNotOptimize(OpenCheck::checkAtOpen(*db));
        state.PauseTiming();
        // Closing is not part of the open, in either benchmark.
        db->Close();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenWithoutWholeCheck)->Unit(benchmark::kMillisecond);

// The open as Tavrel does it now: the same, then the whole check started on its thread.
void OpenWithWholeCheckOnThread(benchmark::State& state)
{
    for (auto _ : state) {
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = openCompany(ws);
        OpenCheck::requireSound(*db);
        state.PauseTiming();
        // Closing stops the check; the next open must not share the processor with it.
        db->Close();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenWithWholeCheckOnThread)->Unit(benchmark::kMillisecond);

// Baseline: the whole check in line, as the open would take it without a thread.
void OpenWithWholeCheckInLine(benchmark::State& state)
{
    for (auto _ : state) {
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = openCompany(ws);
        OpenCheck::checkAtOpen(*db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db->handle(), "PRAGMA integrity_check", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
}
BENCHMARK(OpenWithWholeCheckInLine)->Unit(benchmark::kMillisecond);

// From the start of the open until the thread's check has passed and a save may go on.
void OpenUntilSavesMayGoOn(benchmark::State& state)
{
    for (auto _ : state) {
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = openCompany(ws);
        OpenCheck::requireSound(*db);
        while (db->checking())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (db->damaged())
            state.SkipWithError("the large database is damaged");
    }
}
BENCHMARK(OpenUntilSavesMayGoOn)->Unit(benchmark::kMillisecond);

// A save as the windows make one (a transaction changing one row, committed durably),
// timed from its start until it has landed or was refused: made right after the open, or a
// second after it, while the whole check reads the file on its thread; the baseline is the
// same save once that check has passed. "refused" counts saves turned away because the file
// was still being checked.
void SaveAfterOpen(benchmark::State& state, int afterMs)
{
    int refused = 0;
    for (auto _ : state) {
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = openCompany(ws);
        OpenCheck::requireSound(*db);
        if (afterMs < 0) {
            while (db->checking())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        }
        const auto start = std::chrono::steady_clock::now();
        try {
            ws->BeginTrans();
            // The row keeps its value: the large database stays as generated.
            db->Execute(QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = PaymentTerm WHERE Ptermid = "
                                       "(SELECT min(Ptermid) FROM PaymentTerms)"));
            ws->CommitTrans();
        } catch (const DbError&) {
            ++refused;
            if (ws->transactionLevel() > 0)
                ws->Rollback();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        db->Close();
    }
    state.counters["refused"] = refused;
}
BENCHMARK_CAPTURE(SaveAfterOpen, check_passed, -1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SaveAfterOpen, right_after_open, 0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SaveAfterOpen, a_second_after_open, 1000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Reading every invoice as the invoice list does, with the check running beside it or not.
void ReadInvoices(benchmark::State& state, bool checkRunning)
{
    auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
    auto db = openCompany(ws);
    for (auto _ : state) {
        state.PauseTiming();
        if (checkRunning)
            db->checkInBackground();
        state.ResumeTiming();
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Invoices order by CustomerId"), dbOpenDynaset);
        rs->MoveLast();
        state.counters["rows"] = double(rs->RecordCount());
        state.PauseTiming();
        state.counters["check still running"] = db->checking() ? 1 : 0;
        rs.reset();
        // Stops the check before the next round.
        db->Close();
        db = openCompany(ws);
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(ReadInvoices, alone, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadInvoices, beside_the_check, true)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_path = LargeDb::pathOrComplain("bench_opencheck");
    if (g_path.isEmpty())
        return 1;
    std::printf("%s: %.1f MB\n", qPrintable(g_path), double(QFileInfo(g_path).size()) / (1024.0 * 1024.0));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
