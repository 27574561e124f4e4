// Reports on the large company database: the invoice report of every invoice spooled and
// shown, re-sorted, and exported, each next to a bare SQLite read of the same rows plus
// writing the same bytes to a file; the purge of every paid invoice older than a year next
// to a bare DELETE of the same invoices plus a file copy of the database; and the process's
// memory with the report shown. The database is found through TAVREL_LARGE_DB (default
// build/large.tvl); the purge works on temporary copies.
#include "LargeDb.h"
#include "PeakMemory.h"
#include "database/RowScan.h"
#include "database/company/CompanyDatabase.h"
#include "database/company/DatabaseBackup.h"
#include "masterdata/CompanyDetails.h"
#include "platform/SettingsStore.h"
#include "reports/DataExport.h"
#include "reports/FrmDateRange.h"
#include "reports/FrmReports.h"
#include "reports/ReportFormat.h"
#include "reports/PaidInvoicePurge.h"
#include "reports/ReportQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>

namespace {
QString g_path;
QTemporaryDir g_dir;
qint64 g_reportBytes = 0;

void ensureOpen()
{
    if (!CompanyDb) {
        LargeDb::openCompany(g_path);
        CompanyDetailsLoad();
    }
}

void closeOpen() { CompanyDatabase::closeAll(); }

// The invoice report's rows straight from SQLite, every column read, and `bytes` bytes
// written to a file in lines of the report's width: what any report must at least do.
void bareRowsAndWrite(benchmark::State& state, const char* orderBy, qint64 bytes)
{
    closeOpen();
    sqlite3* db = LargeDb::openBare(state, g_path);
    if (!db)
        return;
    const QByteArray sql = QByteArray(
        "SELECT Invoices.InvoiceId, 'X', Invoices.InvoiceNumber, Invoices.InvoiceDate, Invoices.SubTotal, "
        "Invoices.TaxTotal, Invoices.GrandTotal, Invoices.TotalPayments, Customers.CustomerId, Customers.CustomerRef, "
        "Customers.CustomerName FROM Customers INNER JOIN Invoices ON Customers.CustomerId = Invoices.CustomerId "
        "WHERE Customers.CustomerId > 0 ORDER BY ") + orderBy;
    const QByteArray line = QByteArray(87, 'x') + "\r\n";
    const QString target = g_dir.filePath(QStringLiteral("bare.txt"));
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        long long rows = 0, sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < 11; ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                sum += sqlite3_column_bytes(stmt, c);
            }
        }
        sqlite3_finalize(stmt);
        QFile out(target);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (qint64 written = 0; written < bytes; written += line.size())
            out.write(line);
        out.close();
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = double(rows);
    }
    sqlite3_close(db);
}

// A report window on the invoice report, no period, all customers, sorted as given.
std::unique_ptr<FrmReports> invoiceReportWindow()
{
    // The window remembers its sort and Open Items Only; an earlier run's choice would
    // make another query than the baseline's.
    SettingsStore::SaveSetting(QStringLiteral("RPT0"), QStringLiteral("SortOrder"), QStringLiteral("InvoiceDate ASC"));
    SettingsStore::SaveSetting(QStringLiteral("RPT0"), QStringLiteral("OpenItems"), QStringLiteral("0"));
    auto w = std::make_unique<FrmReports>();
    w->askDateRange = [](FrmReports&) {
        FrmDateRange::DateFrom.clear();
        FrmDateRange::DateTo.clear();
        return true;
    };
    w->show();
    w->findChild<QListWidget*>(QStringLiteral("CboReports"))->setCurrentRow(0);
    return w;
}

void InvoiceReportShown(benchmark::State& state)
{
    ensureOpen();
    auto w = invoiceReportWindow();
    for (auto _ : state) {
        w->findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
        QApplication::processEvents();
        state.PauseTiming();
        g_reportBytes = QFileInfo(w->ReportFile).size();
        state.counters["bytes"] = double(g_reportBytes);
        w->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
        state.ResumeTiming();
    }
    w->close();
}
BENCHMARK(InvoiceReportShown)->Unit(benchmark::kMillisecond);

// The part of it before the window: the rows read and the file written from them.
void InvoiceReportFile(benchmark::State& state)
{
    ensureOpen();
    const ReportQuery::Query q = ReportQuery::ReportSql(0, 0, QDate(), QDate(), QStringLiteral("InvoiceDate ASC"));
    const ReportFormat::Heading heading{QStringLiteral("Large"), QStringLiteral("GST"), QString(), QString(),
                                        QDate::currentDate()};
    for (auto _ : state) {
        RowScan rows(*CompanyDb, q.sql, q.params);
        QString shown;
        ReportFormat::writeFileSafely(g_dir.filePath(QStringLiteral("spool.txt")), [&](QIODevice& out) {
            state.counters["rows"] = double(ReportFormat::InvoicesSpool(rows, heading, false, out, &shown));
        });
    }
}
BENCHMARK(InvoiceReportFile)->Unit(benchmark::kMillisecond);

void BareInvoiceRowsAndFile(benchmark::State& state)
{
    bareRowsAndWrite(state, "InvoiceDate ASC", g_reportBytes);
}
BENCHMARK(BareInvoiceRowsAndFile)->Unit(benchmark::kMillisecond);

void InvoiceReportResorted(benchmark::State& state)
{
    ensureOpen();
    auto w = invoiceReportWindow();
    w->findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
    auto* sort = w->findChild<QComboBox*>(QStringLiteral("CboSrt"));
    int next = 2;   // customer reference, ascending and descending in turn
    for (auto _ : state) {
        sort->setCurrentIndex(next);
        emit sort->activated(next);
        QApplication::processEvents();
        next = next == 2 ? 3 : 2;
    }
    w->close();
}
BENCHMARK(InvoiceReportResorted)->Unit(benchmark::kMillisecond);

void BareInvoiceRowsResortedAndFile(benchmark::State& state)
{
    bareRowsAndWrite(state, "CustomerRef DESC", g_reportBytes);
}
BENCHMARK(BareInvoiceRowsResortedAndFile)->Unit(benchmark::kMillisecond);

void ExportInvoices(benchmark::State& state)
{
    ensureOpen();
    const ReportQuery::Query q = ReportQuery::ReportSql(0, 0, QDate(), QDate(), QStringLiteral("InvoiceDate ASC"));
    auto rs = CompanyDb->OpenRecordset(q.sql, dbOpenSnapshot, dbReadOnly, q.params);
    const QString target = g_dir.filePath(QStringLiteral("export.csv"));
    for (auto _ : state) {
        DataExport::DataExport(*rs, 0, target, true, QStringLiteral(","), QStringLiteral("GST"));
        state.counters["bytes"] = double(QFileInfo(target).size());
    }
}
BENCHMARK(ExportInvoices)->Unit(benchmark::kMillisecond);

void BareExportRowsAndFile(benchmark::State& state)
{
    bareRowsAndWrite(state, "InvoiceDate ASC", QFileInfo(g_dir.filePath(QStringLiteral("export.csv"))).size());
}
BENCHMARK(BareExportRowsAndFile)->Unit(benchmark::kMillisecond);

// A fresh copy of the large database for each purge.
QString freshCopy()
{
    const QString copy = g_dir.filePath(QStringLiteral("purge.tvl"));
    QFile::remove(copy);
    QFile::copy(g_path, copy);
    for (const QString& f : QDir(g_dir.path()).entryList({QStringLiteral("purge.before-purge-*")}))
        QFile::remove(g_dir.filePath(f));
    return copy;
}

const QDate kFirst(1900, 1, 1);
QDate lastYear() { return QDate::currentDate().addYears(-1); }

// What the purge does once the user said Yes: find, report, back up, delete in one transaction.
void PurgePaidOlderThanAYear(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        closeOpen();
        const QString copy = freshCopy();
        LargeDb::openCompany(copy);
        // A large file takes no writes until its check at open has passed.
        state.ResumeTiming();
        const auto rows = PaidInvoicePurge::PaidInvoices(*CompanyDb, kFirst, lastYear());
        PaidInvoicePurge::ReportData(rows, g_dir.filePath(QStringLiteral("delete.txt")), QDate::currentDate());
        DatabaseBackup::copyTo(*CompanyDb, PaidInvoicePurge::backupPathFor(copy, QDateTime::currentDateTime()));
        PaidInvoicePurge::deleteInvoices(*CompanyWorkspace, *CompanyDb, rows);
        state.counters["invoices"] = double(rows.size());
    }
    closeOpen();
}
BENCHMARK(PurgePaidOlderThanAYear)->Unit(benchmark::kMillisecond)->Iterations(3);

// The least any purge must do: copy the file, then one DELETE of the same invoices (with
// their lines and payments through the schema) in a transaction.
void BareDeleteAndFileCopy(benchmark::State& state)
{
    closeOpen();
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy = freshCopy();
        state.ResumeTiming();
        QFile::copy(copy, g_dir.filePath(QStringLiteral("purge.copy.tvl")));
        sqlite3* db = nullptr;
        sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray sql = "PRAGMA foreign_keys = ON; BEGIN; DELETE FROM Invoices WHERE InvoiceDate <= '"
            + lastYear().toString(Qt::ISODate).toLatin1()
            + "' AND ROUND(GrandTotal, 2) = ROUND(TotalPayments, 2); COMMIT;";
        char* error = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            state.SkipWithError(error ? error : "delete failed");
            sqlite3_free(error);
        }
        state.counters["invoices"] = double(sqlite3_changes(db));
        sqlite3_close(db);
        state.PauseTiming();
        QFile::remove(g_dir.filePath(QStringLiteral("purge.copy.tvl")));
        state.ResumeTiming();
    }
}
BENCHMARK(BareDeleteAndFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_path = LargeDb::pathOrComplain("bench_reports");
    if (g_path.isEmpty())
        return 1;
    // Memory first, before the purge runs make their copies: the 100,000-row report shown.
    {
        ensureOpen();
        auto w = invoiceReportWindow();
        w->findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
        QApplication::processEvents();
        g_reportBytes = QFileInfo(w->ReportFile).size();
        std::printf("peak resident memory with the invoice report shown: %.1f MB (%lld bytes of report)\n",
                    double(PeakMemory::residentKb()) / 1024.0, static_cast<long long>(g_reportBytes));
        w->close();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CompanyDatabase::closeAll();
    return 0;
}
