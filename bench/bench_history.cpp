// The history of changes: what recording costs a save, and how fast the History window opens
// on a long history.
//
//  - SaveInvoiceOf50Lines/0 and /1: the statements of a new invoice of 50 lines (the company
//    row locked and its next number moved on, the invoice, its lines a hundred to a
//    statement) in one durable transaction, without and with a change set recording them.
//    The same statements both times, in the same run: the difference is the history's.
//  - InvoiceWriteOf50Lines: the save as the invoice window makes it, history included.
//  - OpenHistoryWindow: the History window made and shown on a company whose history holds
//    1,000,000 change sets (made once by the benchmark in a scratch file).
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF -DTAVREL_BENCH=ON
//   cmake --build build/release --target bench_history && build/release/bench/bench_history
#include "InvoiceInput.h"
#include "ScratchSettings.h"
#include "database/History.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/InvoiceStore.h"
#include "masterdata/CompanyDetails.h"
#include "shell/FrmHistory.h"
#include "shell/HistoryListModel.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <memory>
#include <optional>

namespace {
std::unique_ptr<QTemporaryDir> g_dir;

void openCopy(const QString& name)
{
    const QString path = g_dir->filePath(name);
    QFile::remove(path);
    QFile::copy(QStringLiteral(TAVREL_TEMPLATE_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    CompanyDatabase::install(CompanyDatabase::open(path));
    CompanyDetailsRead(*CompanyDb, CompanyDetails);
}

void SaveInvoiceOf50Lines(benchmark::State& state)
{
    const bool recorded = state.range(0) != 0;
    openCopy(QStringLiteral("save.tvl"));
    Database& db = *CompanyDb;
    QString lines = QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, taxable) VALUES ");
    for (int i = 0; i < 50; ++i)
        lines += (i ? QStringLiteral(", ") : QString()) + QStringLiteral("(?, ?, ?, ?, ?)");
    double number = 100000;
    for (auto _ : state) {
        CompanyWorkspace->BeginTrans();
        {
            std::optional<ChangeSet> set;
            if (recorded)
                set.emplace(db, QStringLiteral("Saved invoice %1").arg(number), QLatin1String(History::kInvoice));
            db.LockRow(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]"));
            db.Execute(QStringLiteral("UPDATE [Company Details] SET NextInvoiceNumber = ?"), {number + 1});
            const qlonglong id = db.Insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, "
                                                          "Discount, TaxRate, SubTotal, TaxTotal, GrandTotal, TotalPayments) "
                                                          "VALUES (?, 1, '2026-03-01', 5, 10, 1234.5, 123.45, 1357.95, 0)"),
                                           {number}, QStringLiteral("Invoices"));
            QVariantList values;
            for (int i = 0; i < 50; ++i)
                values << id << QStringLiteral("Consulting, day %1 of the O'Neill project").arg(i + 1) << double(i % 7 + 1)
                       << 1234.5 << (i % 2 == 1);
            db.Execute(lines, values);
        }
        CompanyWorkspace->CommitTrans();
        ++number;
    }
    state.SetLabel(recorded ? "with history" : "without history");
    CompanyDatabase::closeAll();
}
BENCHMARK(SaveInvoiceOf50Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

void InvoiceWriteOf50Lines(benchmark::State& state)
{
    openCopy(QStringLiteral("write.tvl"));
    const std::vector<GridLine> rows = gridOf(50);
    InvoiceHeaderInput h = headerOf(rows);
    h.TakeNextNumber = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(InvoiceWrite(0, h, LinesParse(rows)));
    CompanyDatabase::closeAll();
}
BENCHMARK(InvoiceWriteOf50Lines)->Unit(benchmark::kMillisecond)->MinTime(3);

// A company whose history holds a million change sets of one row each.
QString longHistory()
{
    const QString path = g_dir->filePath(QStringLiteral("history.tvl"));
    if (QFile::exists(path))
        return path;
    openCopy(QStringLiteral("history.tvl"));
    // Once through the program, so the history's tables are there as it makes them.
    CompanyWorkspace->BeginTrans();
    {
        const ChangeSet set(*CompanyDb, QStringLiteral("Saved customer A"), QLatin1String(History::kCustomer));
        CompanyDb->Execute(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('A', 'A')"));
    }
    CompanyWorkspace->CommitTrans();
    CompanyDatabase::closeAll();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i <= 1000000) "
                 "INSERT INTO TavrelChangeSets (ChangeSetId, ChangedAt, UserName, Action, RecordKind) "
                 "SELECT i, datetime('2020-01-01', '+' || (i / 200) || ' minutes'), 'anna', 'Saved invoice ' || i, "
                 "'Invoice' FROM n;"
                 "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i <= 1000000) "
                 "INSERT INTO TavrelChangeRows (ChangeSetId, TableName, RowKey, Operation, BeforeValues, AfterValues) "
                 "SELECT i, 'Invoices', i, 'U', '{\"InvoiceNumber\":' || i || ',\"Discount\":0}', "
                 "'{\"InvoiceNumber\":' || i || ',\"Discount\":5}' FROM n;",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

void OpenHistoryWindow(benchmark::State& state)
{
    const QString path = longHistory();
    CompanyDatabase::install(CompanyDatabase::open(path));
    qint64 sets = 0;
    for (auto _ : state) {
        FrmHistory w(nullptr);
        w.show();
        QApplication::processEvents();
        sets = w.model()->rowCount();
    }
    state.counters["history"] = double(History::size(*CompanyDb).first);
    state.counters["listed"] = double(sets);
    CompanyDatabase::closeAll();
}
BENCHMARK(OpenHistoryWindow)->Unit(benchmark::kMillisecond)->MinTime(3);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    ScratchSettings::keepIn(home);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    g_dir = std::make_unique<QTemporaryDir>();
    if (!QFile::exists(QStringLiteral(TAVREL_TEMPLATE_DB))) {
        std::fprintf(stderr, "bench_history: no template database at %s\n", TAVREL_TEMPLATE_DB);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CompanyDatabase::closeAll();
    g_dir.reset();
    return 0;
}
