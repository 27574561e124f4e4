// Saving an invoice as the invoice window does, and loading it back as printing does,
// on a fresh copy of the template database; and the on-screen totals of a long grid.
// Every save is a durable commit with the engine's own settings (SQLite's defaults:
// the synchronous level and journal mode in use are printed with the results).
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_BENCH=ON
//   cmake --build build/rel --target bench_invoicestore && build/rel/bench/bench_invoicestore
#include "InvoiceInput.h"
#include "ScratchSettings.h"
#include "SqlitePragma.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/Invoice.h"
#include "invoicing/InvoiceCalculation.h"
#include "invoicing/InvoiceStore.h"
#include "masterdata/CompanyDetails.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_dir;

void SaveNewInvoiceOf50LinesThenLoad(benchmark::State& state)
{
    const QString path = g_dir->filePath(QStringLiteral("bench.tvl"));
    QFile::remove(path);
    QFile::copy(QStringLiteral(TAVREL_TEMPLATE_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    CompanyDatabase::install(CompanyDatabase::open(path));
    if (!CompanyDetailsRead(*CompanyDb, CompanyDetails)) {
        state.SkipWithError("template has no company details");
        return;
    }
    const std::vector<GridLine> rows = gridOf(50);
    InvoiceHeaderInput h = headerOf(rows);
    for (auto _ : state) {
        h.InvoiceNumber = CompanyDetails.NextInvoiceNumber;
        const long id = InvoiceWrite(0, h, LinesParse(rows));
        if (!InvoiceGet(id) || CurrentInvoice.LineCount != 50) {
            state.SkipWithError("the saved invoice did not load");
            break;
        }
    }
    state.SetLabel(QStringLiteral("synchronous=%1 journal_mode=%2")
                       .arg(pragma("synchronous"), pragma("journal_mode"))
                       .toStdString());
    CompanyDatabase::closeAll();
}
BENCHMARK(SaveNewInvoiceOf50LinesThenLoad)->Unit(benchmark::kMillisecond);

// One keystroke in the edit bar recomputes the whole grid.
void TotalsOf200Rows(benchmark::State& state)
{
    const std::vector<GridLine> rows = gridOf(200);
    for (auto _ : state)
        benchmark::DoNotOptimize(TotalsCompute(rows, 5, 10));
}
BENCHMARK(TotalsOf200Rows)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Saving an invoice also stores the company details and their settings: keep those
    // away from the user's own.
    QTemporaryDir home;
    ScratchSettings::keepIn(home);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    g_dir = std::make_unique<QTemporaryDir>();
    if (!QFile::exists(QStringLiteral(TAVREL_TEMPLATE_DB))) {
        std::fprintf(stderr, "bench_invoicestore: no template database at %s\n", TAVREL_TEMPLATE_DB);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_dir.reset();
    return 0;
}
