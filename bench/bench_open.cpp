// Opening a company database as the main window does (file, password check, company
// details, the three kept record sets) next to a bare SQLite read of every row of
// Customers, Products and Invoices in the same process.
// The database is found through TAVREL_LARGE_DB (default build/large.tvl).
#include "LargeDb.h"
#include "database/company/CompanyDatabase.h"

#include <QApplication>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>

namespace {
QString g_path;

void BareReadOfAllRows(benchmark::State& state)
{
    sqlite3* db = LargeDb::openBare(state, g_path);
    if (!db)
        return;
    for (auto _ : state) {
        long long rows = 0, sum = 0;
        for (const char* table : {"Customers", "Products", "Invoices"}) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + table).c_str(), -1, &stmt, nullptr);
            const int columns = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                ++rows;
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER: sum += sqlite3_column_int64(stmt, c); break;
                    case SQLITE_FLOAT: sum += static_cast<long long>(sqlite3_column_double(stmt, c)); break;
                    case SQLITE_TEXT: sum += sqlite3_column_bytes(stmt, c); benchmark::DoNotOptimize(sqlite3_column_text(stmt, c)); break;
                    default: break;
                    }
                }
            }
            sqlite3_finalize(stmt);
        }
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = double(rows);
    }
    sqlite3_close(db);
}
BENCHMARK(BareReadOfAllRows)->Unit(benchmark::kMillisecond);

void OpenCompanyDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        CompanyDatabase::Opened o = CompanyDatabase::open(g_path);
        if (!o.hasCompanyDetails) {
            state.SkipWithError("no company details");
            return;
        }
        benchmark::DoNotOptimize(o.invoices.get());
    }
}
BENCHMARK(OpenCompanyDatabase)->Unit(benchmark::kMillisecond);

// The same, then every row of the three lists read as a window first showing them would.
void OpenAndReadAllLists(benchmark::State& state)
{
    for (auto _ : state) {
        CompanyDatabase::Opened o = CompanyDatabase::open(g_path);
        for (Recordset* rs : {o.customers.get(), o.products.get(), o.invoices.get()}) {
            rs->MoveLast();
            benchmark::DoNotOptimize(rs->Field(0));
        }
        state.counters["rows"] = double(o.customers->RecordCount() + o.products->RecordCount()
                                        + o.invoices->RecordCount());
    }
}
BENCHMARK(OpenAndReadAllLists)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_path = LargeDb::pathOrComplain("bench_open");
    if (g_path.isEmpty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
