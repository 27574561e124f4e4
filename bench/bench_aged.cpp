// What customers owed on a past day, on the large company database: the aged receivables
// worked out, and shown in the report window, next to one bare SQLite query that works out
// the same per-customer columns (by invoice date, which needs no payment terms) in the same
// run; and balance-forward statements to PDF next to today's open-item statements of the
// same customers. Works on a copy of TAVREL_LARGE_DB (default build/large.tvl).
#include "LargeDb.h"
#include "PeakMemory.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "payments/Receivables.h"
#include "payments/StatementRun.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "printing/PdfOutput.h"
#include "printing/StatementDocument.h"
#include "reports/FrmDateRange.h"
#include "reports/FrmReports.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cmath>
#include <cstdio>

namespace {
QString g_path;
QString g_out;
QDate g_asAt;
std::vector<long> g_customers;   // the statement runs' customers

double g_routineTotal = 0, g_bareTotal = 0;
long g_routineRows = 0, g_bareRows = 0;

void AgedRoutineByInvoiceDate(benchmark::State& state)
{
    for (auto _ : state) {
        const auto rows = Receivables::AgedReceivables(*CompanyDb, {g_asAt, Receivables::Basis::InvoiceDate, 0, false});
        g_routineRows = long(rows.size());
        g_routineTotal = Receivables::Totals(rows).total();
    }
    state.counters["customers"] = double(g_routineRows);
}
BENCHMARK(AgedRoutineByInvoiceDate)->Unit(benchmark::kMillisecond)->UseRealTime();

void AgedRoutineByDueDate(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Receivables::AgedReceivables(*CompanyDb, {g_asAt, Receivables::Basis::DueDate, 0, false}));
}
BENCHMARK(AgedRoutineByDueDate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole report as the user gets it: worked out, sorted, written to its file and shown.
void AgedReportShown(benchmark::State& state)
{
    auto w = std::make_unique<FrmReports>();
    w->askDateRange = [](FrmReports&) {
        FrmDateRange::DateFrom = Formats::entryDate(g_asAt.addDays(-30));
        FrmDateRange::DateTo = Formats::entryDate(g_asAt);
        return true;
    };
    w->show();
    w->findChild<QListWidget*>(QStringLiteral("CboReports"))->setCurrentRow(3);
    for (auto _ : state) {
        w->findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
        QApplication::processEvents();
        state.PauseTiming();
        if (!w->reportShown())
            state.SkipWithError("the report was not shown");
        w->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
        state.ResumeTiming();
    }
}
BENCHMARK(AgedReportShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// One query does it all: each invoice's amount open on the day, aged from its date, summed
// into the columns per customer.
void BareSqlBuckets(benchmark::State& state)
{
    CompanyDatabase::closeAll();
    sqlite3* db = LargeDb::openBare(state, g_path);
    if (!db)
        return;
    // Materialized, so that each invoice's payments are summed once and not once for every
    // column that reads the amount.
    const char* sql =
        "WITH Dated AS MATERIALIZED (SELECT i.CustomerId AS CustomerId, "
        "CAST(julianday(?1) - julianday(substr(i.InvoiceDate, 1, 10)) AS INTEGER) AS age, "
        "round(round(coalesce(i.GrandTotal, 0), 2) - round(coalesce((SELECT SUM(p.PaymentAmount) FROM Payments p "
        "WHERE p.InvoiceId = i.InvoiceId AND (p.PaymentDate IS NULL OR p.PaymentDate < ?2)), 0), 2), 2) AS open "
        "FROM Invoices i WHERE i.InvoiceDate IS NULL OR i.InvoiceDate < ?2) "
        "SELECT CustomerId, "
        "SUM(CASE WHEN open > 0 AND age <= 0 THEN open ELSE 0 END), "
        "SUM(CASE WHEN open > 0 AND age BETWEEN 1 AND 30 THEN open ELSE 0 END), "
        "SUM(CASE WHEN open > 0 AND age BETWEEN 31 AND 60 THEN open ELSE 0 END), "
        "SUM(CASE WHEN open > 0 AND age BETWEEN 61 AND 90 THEN open ELSE 0 END), "
        "SUM(CASE WHEN open > 0 AND age > 90 THEN open ELSE 0 END), "
        "SUM(CASE WHEN open < 0 THEN open ELSE 0 END), SUM(open) "
        "FROM Dated WHERE open <> 0 GROUP BY CustomerId";
    const QByteArray day = g_asAt.toString(Qt::ISODate).toUtf8();
    const QByteArray after = g_asAt.addDays(1).toString(Qt::ISODate).toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, day.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, after.constData(), -1, SQLITE_STATIC);
        long rows = 0;
        double total = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 1; c < 8; ++c)
                benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
            total += sqlite3_column_double(stmt, 7);
        }
        sqlite3_finalize(stmt);
        g_bareRows = rows;
        g_bareTotal = total;
    }
    sqlite3_close(db);
    LargeDb::openCompany(g_path);
    CompanyDetailsRead(*CompanyDb, CompanyDetails);
    state.counters["customers"] = double(g_bareRows);
}
BENCHMARK(BareSqlBuckets)->Unit(benchmark::kMillisecond)->UseRealTime();

void statementsToPdf(benchmark::State& state, const StatementChoice& choice)
{
    for (auto _ : state)
        PdfWrite(g_out, QStringLiteral("Statements"), [&](PrintEngine& e) { StatementsPrint(e, g_customers, {}, choice); });
    state.counters["statements"] = double(g_customers.size());
    state.counters["MB"] = double(QFile(g_out).size()) / 1e6;
}

void OpenItemStatementsToday(benchmark::State& state) { statementsToPdf(state, StatementChoice()); }
BENCHMARK(OpenItemStatementsToday)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BalanceForwardStatements(benchmark::State& state)
{
    StatementChoice c;
    c.kind = StatementChoice::BalanceForward;
    c.from = QDate(g_asAt.year(), g_asAt.month(), 1).addMonths(-2);
    c.asAt = g_asAt;
    statementsToPdf(state, c);
}
BENCHMARK(BalanceForwardStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
    QApplication app(argc, argv);
    ScriptedMessages quiet;   // a message box would stop the measurement
    setMessageService(&quiet);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString source = LargeDb::pathOrComplain("bench_aged");
    if (source.isEmpty())
        return 1;
    g_path = scratch.filePath(QStringLiteral("large.tvl"));
    QFile::copy(source, g_path);
    g_out = scratch.filePath(QStringLiteral("out.pdf"));
    LargeDb::openCompany(g_path);
    CompanyDetailsRead(*CompanyDb, CompanyDetails);
    PrintSettings = PrintSettingsRecord();
    // As at the end of the month before last: a past day with later entries after it.
    const QDate today = QDate::currentDate();
    g_asAt = QDate(today.year(), today.month(), 1).addMonths(-1).addDays(-1);
    // Statement runs of the first customers who owe something today: both runs print the same.
    const std::vector<long> owing = UnbalancedCustomers();
    const size_t count = std::min<size_t>(owing.size(), size_t(qEnvironmentVariableIntValue("TAVREL_BENCH_STATEMENTS") > 0
                                                                 ? qEnvironmentVariableIntValue("TAVREL_BENCH_STATEMENTS")
                                                                 : 2000));
    g_customers.assign(owing.begin(), owing.begin() + long(count));
    std::printf("as at %s; statements of %zu customers (of %zu owing)\n", qPrintable(g_asAt.toString(Qt::ISODate)),
                g_customers.size(), owing.size());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_bareRows > 0 && g_routineRows > 0)
        std::printf("same figures: routine %ld customers, %.2f owed; bare query %ld customers, %.2f owed\n",
                    g_routineRows, g_routineTotal, g_bareRows, g_bareTotal);
    std::printf("peak resident memory: %.1f MB\n", double(PeakMemory::residentKb()) / 1024.0);
    CompanyDatabase::closeAll();
    return 0;
}
