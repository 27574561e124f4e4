// The pick list on the large company database: the invoice list (every invoice with its
// customer's reference and name) next to a bare SQLite join of the same rows, the customer
// list, sorting the invoice list by each column, and the process's memory with it open.
// The database is found through TAVREL_LARGE_DB (default build/large.tvl).
#include "LargeDb.h"
#include "PeakMemory.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/FrmPick.h"
#include "masterdata/PickListData.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>

namespace {
QString g_path;

// Tavrel holds its database exclusively, so it is opened only after the bare read is done.
void ensureOpen()
{
    if (!CompanyDb)
        CompanyDatabase::install(CompanyDatabase::open(g_path));
}

// The rows the invoice list shows, straight from SQLite: invoices joined to their
// customers in the list's order, every column read as the list would.
void BareInvoiceCustomerJoin(benchmark::State& state)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const char* sql =
        "SELECT i.InvoiceId, i.CustomerId, i.InvoiceNumber, i.InvoiceDate, i.GrandTotal, i.TotalPayments, "
        "c.CustomerRef, c.CustomerName FROM Invoices i LEFT JOIN Customers c ON c.CustomerId = i.CustomerId "
        "ORDER BY i.CustomerId";
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        long long rows = 0, sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            sum += sqlite3_column_int64(stmt, 0) + sqlite3_column_int64(stmt, 1);
            sum += static_cast<long long>(sqlite3_column_double(stmt, 2) + sqlite3_column_double(stmt, 4)
                                          + sqlite3_column_double(stmt, 5));
            for (int c : {3, 6, 7}) {
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                sum += sqlite3_column_bytes(stmt, c);
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = double(rows);
    }
    sqlite3_close(db);
}
BENCHMARK(BareInvoiceCustomerJoin)->Unit(benchmark::kMillisecond);

// The invoice list's rows with every text formatted, without the window.
void InvoiceListRows(benchmark::State& state)
{
    ensureOpen();
    for (auto _ : state) {
        const QList<PickListData::Row> rows = PickListData::rows(1);
        state.counters["rows"] = double(rows.size());
    }
}
BENCHMARK(InvoiceListRows)->Unit(benchmark::kMillisecond);

// The window as the main menu opens it, filled and sorted, then closed.
void PickWindow(benchmark::State& state)
{
    ensureOpen();
    const int type = int(state.range(0));
    FrmPick pick;
    for (auto _ : state) {
        pick.PickItems(type, false);
        state.PauseTiming();
        state.counters["rows"] = double(pick.findChild<QTreeView*>(QStringLiteral("LstvItems"))->model()->rowCount());
        pick.Unload();
        state.ResumeTiming();
    }
}
BENCHMARK(PickWindow)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Clicking a column heading of the filled invoice list.
void SortInvoiceList(benchmark::State& state)
{
    ensureOpen();
    const int column = int(state.range(0));
    FrmPick pick;
    pick.PickItems(1, false);
    QAbstractItemModel* model = pick.findChild<QTreeView*>(QStringLiteral("LstvItems"))->model();
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        model->sort(column, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    pick.Unload();
}
BENCHMARK(SortInvoiceList)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_path = LargeDb::pathOrComplain("bench_picklist");
    if (g_path.isEmpty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak resident memory: %.1f MB\n", double(PeakMemory::residentKb()) / 1024.0);
    CompanyDatabase::closeAll();
    return 0;
}
