// Measures the engine on the large company database made by gen_large_db, next to a bare
// SQLite read of the same tables, so the cost of the engine's own layer shows.
// The database is found through TAVREL_LARGE_DB (default build/large.tvl).

#include "database/Database.h"
#include "database/DbError.h"
#include "database/PasswordVerifier.h"
#include "database/Recordset.h"
#include "database/Workspace.h"

#include "LargeDb.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

QString g_path;

const QString kCustomersView = QStringLiteral(
    "SELECT Customers.*, PaymentTerms.PaymentTerm, Addresses.ContactName, Addresses.PhoneNumber, "
    "Addresses.FaxNumber, Addresses.Email FROM PaymentTerms RIGHT JOIN (Addresses RIGHT JOIN Customers ON "
    "Addresses.AddressID = Customers.BillingAddressId) ON PaymentTerms.PtermId = Customers.Ptermid "
    "ORDER BY Customers.CustomerName");
// The same rows written with LEFT JOINs: SQLite 3.40 plans the nested RIGHT JOINs above as
// a scan of Addresses for every customer, which this form avoids.
const QString kCustomersViewLeftJoin = QStringLiteral(
    "SELECT Customers.*, PaymentTerms.PaymentTerm, Addresses.ContactName, Addresses.PhoneNumber, "
    "Addresses.FaxNumber, Addresses.Email FROM Customers LEFT JOIN Addresses ON "
    "Addresses.AddressID = Customers.BillingAddressId LEFT JOIN PaymentTerms ON "
    "PaymentTerms.PtermId = Customers.Ptermid ORDER BY Customers.CustomerName");
const QString kProductsSql = QStringLiteral("SELECT * FROM Products order by ProductName");
const QString kInvoicesSql = QStringLiteral("SELECT * FROM Invoices order by CustomerId");

std::shared_ptr<Database> openLarge(const std::shared_ptr<Workspace>& ws)
{
    return ws->OpenDatabase(g_path, false, false, QStringLiteral(";pwd=") + PasswordVerifier::defaultPassword());
}

// Every row and column of a table through sqlite3 alone: the floor the engine is measured against.
void SqliteReadAll(benchmark::State& state, const char* table)
{
    sqlite3* db = LargeDb::openBare(state, g_path);
    if (!db)
        return;
    const std::string sql = std::string("SELECT * FROM ") + table;
    long long rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        rows = 0;
        long long ints = 0, bytes = 0;
        double reals = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: ints += sqlite3_column_int64(stmt, c); break;
                case SQLITE_FLOAT: reals += sqlite3_column_double(stmt, c); break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                    bytes += sqlite3_column_bytes(stmt, c);
                    break;
                default: break;
                }
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(ints);
        benchmark::DoNotOptimize(reals);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
}

// Opening the file: the checks of format and password included.
void OpenDatabase(benchmark::State& state)
{
    try {
        auto ws = Workspace::CreateWorkspace(QStringLiteral("bench"), QStringLiteral("admin"), QString());
        for (auto _ : state) {
            auto db = openLarge(ws);
            benchmark::DoNotOptimize(db.get());
            db->Close();
        }
    } catch (const AppError& e) {
        state.SkipWithError(e.what());
    }
}

// Opening a record set and reaching its last row, as a list window does when it shows
// the row count.
void OpenRecordset(benchmark::State& state, const QString& sql, int type)
{
    try {
        auto ws = Workspace::CreateWorkspace(QStringLiteral("bench"), QStringLiteral("admin"), QString());
        auto db = openLarge(ws);
        long rows = 0;
        for (auto _ : state) {
            auto rs = db->OpenRecordset(sql, type);
            rs->MoveLast();
            rows = rs->RecordCount();
            benchmark::DoNotOptimize(rows);
        }
        state.counters["rows"] = double(rows);
    } catch (const AppError& e) {
        state.SkipWithError(e.what());
    }
}

// Opening a snapshot and reading every field of every row: the engine's counterpart of
// SqliteReadAll.
void ReadRecordset(benchmark::State& state, const QString& sql)
{
    try {
        auto ws = Workspace::CreateWorkspace(QStringLiteral("bench"), QStringLiteral("admin"), QString());
        auto db = openLarge(ws);
        long rows = 0;
        for (auto _ : state) {
            auto rs = db->OpenRecordset(sql, dbOpenSnapshot);
            const int fields = rs->FieldCount();
            rows = 0;
            for (; !rs->Eof(); rs->MoveNext()) {
                ++rows;
                for (int f = 0; f < fields; ++f)
                    benchmark::DoNotOptimize(rs->Field(f));
            }
        }
        state.counters["rows"] = double(rows);
    } catch (const AppError& e) {
        state.SkipWithError(e.what());
    }
}

void registerAll()
{
    for (const char* table : {"Customers", "Products", "Invoices"})
        benchmark::RegisterBenchmark((std::string("SqliteReadAll/") + table).c_str(), SqliteReadAll, table)
            ->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("OpenDatabase", OpenDatabase)->Unit(benchmark::kMillisecond);

    const struct
    {
        const char* name;
        QString sql;
    } sources[] = {{"Products", kProductsSql}, {"Invoices", kInvoicesSql}, {"CustomersView", kCustomersView}};
    for (const auto& s : sources) {
        benchmark::RegisterBenchmark((std::string("OpenRecordset/Snapshot/") + s.name).c_str(), OpenRecordset, s.sql,
                                     int(dbOpenSnapshot))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("OpenRecordset/Dynaset/") + s.name).c_str(), OpenRecordset, s.sql,
                                     int(dbOpenDynaset))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("ReadRecordset/Snapshot/") + s.name).c_str(), ReadRecordset, s.sql)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("OpenRecordset/Snapshot/CustomersViewLeftJoin", OpenRecordset,
                                 kCustomersViewLeftJoin, int(dbOpenSnapshot))
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);   // the settings store is named after the program

    g_path = LargeDb::pathOrComplain("bench_engine");
    if (g_path.isEmpty())
        return 1;
    std::printf("Large database: %s\n", qPrintable(QFileInfo(g_path).absoluteFilePath()));

    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
