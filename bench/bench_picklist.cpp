// The pick list on the large company database: the invoice list (every invoice with its
// customer's reference and name) filled and shown next to a bare SQLite read of the same
// columns in table order with a hash join to the customers, the customer list, sorting the
// invoice list by each column, a keystroke in its search box, and the process's memory with
// it open and after it closed. The database is found through TAVREL_LARGE_DB (default
// build/large.tvl).
#include "LargeDb.h"
#include "PeakMemory.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/FrmPick.h"
#include "masterdata/PickListData.h"
#include "masterdata/PickListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>

namespace {
QString g_path;

// Tavrel holds its database exclusively, so it is opened only after the bare read is done.
void ensureOpen()
{
    if (!CompanyDb)
        LargeDb::openCompany(g_path);
}

// The rows the invoice list shows, straight from SQLite: invoices joined to their
// customers in the list's order, every column read as the list would.
void BareInvoiceCustomerJoin(benchmark::State& state)
{
    sqlite3* db = LargeDb::openBare(state, g_path);
    if (!db)
        return;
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

// The same columns read bare in table order, each invoice's customer found in a hash of
// every customer built once: the least any list of every invoice can cost.
void BareInvoiceScanHashJoin(benchmark::State& state)
{
    sqlite3* db = LargeDb::openBare(state, g_path);
    if (!db)
        return;
    for (auto _ : state) {
        QHash<qint64, int> customers;
        std::vector<QString> refs, names;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT CustomerId, CustomerRef, CustomerName FROM Customers", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            customers.insert(sqlite3_column_int64(stmt, 0), int(refs.size()));
            refs.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
            names.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2))));
        }
        sqlite3_finalize(stmt);
        sqlite3_prepare_v2(db,
                           "SELECT InvoiceId, CustomerId, InvoiceNumber, InvoiceDate, GrandTotal, TotalPayments "
                           "FROM Invoices",
                           -1, &stmt, nullptr);
        long long rows = 0, sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            sum += sqlite3_column_int64(stmt, 0) + customers.value(sqlite3_column_int64(stmt, 1), -1);
            sum += static_cast<long long>(sqlite3_column_double(stmt, 2) + sqlite3_column_double(stmt, 4)
                                          + sqlite3_column_double(stmt, 5));
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 3));
            sum += sqlite3_column_bytes(stmt, 3);
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = double(rows);
    }
    sqlite3_close(db);
}
BENCHMARK(BareInvoiceScanHashJoin)->Unit(benchmark::kMillisecond);

// The invoice list's rows with every text formatted, without the window.
void InvoiceListRows(benchmark::State& state)
{
    ensureOpen();
    for (auto _ : state) {
        const auto rows = PickListData::rows(1);
        state.counters["rows"] = double(rows.size());
    }
}
BENCHMARK(InvoiceListRows)->Unit(benchmark::kMillisecond);

// The window as the main menu opens it, filled, sorted and painted, then closed.
void PickWindow(benchmark::State& state)
{
    ensureOpen();
    const int type = int(state.range(0));
    FrmPick pick;
    for (auto _ : state) {
        pick.PickItems(type, false);
        QApplication::processEvents();
        state.PauseTiming();
        state.counters["rows"] = double(pick.findChild<QAbstractItemView*>(QStringLiteral("LstvItems"))->model()->rowCount());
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
    QAbstractItemModel* model = pick.findChild<QAbstractItemView*>(QStringLiteral("LstvItems"))->model();
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        model->sort(column, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    pick.Unload();
}
BENCHMARK(SortInvoiceList)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A person looking at the list before typing: the program is idle, and makes meanwhile
// what the search compares.
void readTheList(int ms)
{
    const QDeadlineTimer until(ms);
    while (!until.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

// One keystroke in the search box of the filled invoice list, with the list repainted:
// from the whole list to the rows the keystroke's search found (the rest are added in
// slices afterwards; "rest ms" is how long that went on, not part of the time). "read ms" is how long the list had been
// open, the program idle, before that first keystroke (0: typed at once, 1000: a second
// later, as a person reads it before typing); -1 is a later keystroke, once the first one
// has made what the search compares.
void SearchKeystroke(benchmark::State& state)
{
    ensureOpen();
    static const char* const texts[] = {"7", "bakery", "2024", "1,2"};
    const QString text = QString::fromLatin1(texts[state.range(0)]);
    const int readMs = int(state.range(1));
    FrmPick pick;
    pick.PickItems(1, false);
    QApplication::processEvents();
    auto* box = pick.findChild<QLineEdit*>(QStringLiteral("TxtSearch"));
    auto* model = qobject_cast<PickListModel*>(pick.findChild<QAbstractItemView*>(QStringLiteral("LstvItems"))->model());
    if (readMs < 0) {
        box->setText(text);
        while (model->searching())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    double restMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (readMs >= 0) {
            pick.Unload();
            pick.PickItems(1, false);
            readTheList(readMs);
        }
        box->clear();
        QApplication::processEvents();
        state.ResumeTiming();
        box->setText(text);
        pick.repaint();
        QApplication::processEvents();
        // Not timed: the rest of the rows, found in slices while the window takes events.
        state.PauseTiming();
        QElapsedTimer rest;
        rest.start();
        while (model->searching())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        restMs = std::max(restMs, double(rest.elapsed()));
        state.ResumeTiming();
    }
    // The longest any of the timed keystrokes' searches went on after it, filling in rows.
    state.counters["rest ms"] = restMs;
    state.SetLabel(QStringLiteral("\"%1\": %2 rows").arg(text).arg(model->rowCount()).toStdString());
    pick.Unload();
}
BENCHMARK(SearchKeystroke)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1000, -1}})
    ->ArgNames({"text", "read ms"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

long residentNowKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Resident memory before the invoice list opens, with it shown, and once it is closed.
void memoryAroundTheList()
{
    ensureOpen();
    QApplication::processEvents();
    const long before = residentNowKb();
    long shown = 0;
    {
        FrmPick pick;
        pick.PickItems(1, false);
        readTheList(1500);
        shown = residentNowKb();
        pick.Unload();
        QApplication::processEvents();
    }
    std::printf("resident memory: %.1f MB before the invoice list, %.1f MB with it shown, %.1f MB after it closed\n",
                double(before) / 1024.0, double(shown) / 1024.0, double(residentNowKb()) / 1024.0);
}

}


int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_path = LargeDb::pathOrComplain("bench_picklist");
    if (g_path.isEmpty())
        return 1;
    benchmark::Initialize(&argc, argv);
    // Alone, so that the figures are of the list and nothing else.
    if (qEnvironmentVariableIsSet("TAVREL_MEMORY_ONLY")) {
        memoryAroundTheList();
        std::printf("peak resident memory: %.1f MB\n", double(PeakMemory::residentKb()) / 1024.0);
        CompanyDatabase::closeAll();
        return 0;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak resident memory: %.1f MB\n", double(PeakMemory::residentKb()) / 1024.0);
    CompanyDatabase::closeAll();
    return 0;
}
