// The payment window's work for a customer with about 3,000 invoices: gathering their
// invoices, Auto Fill with the allocation totals, and posting a payment spread over 100
// invoices (a durable commit with the engine's own settings, printed with the results).
// Runs on a temporary copy of the large database (TAVREL_LARGE_DB, default
// build/large.tvl); its busiest customer is topped up to 3,000 invoices there.
//
//   cmake --build build/rel --target gen_large_db bench_payments
//   build/rel/bench/gen_large_db && build/rel/bench/bench_payments
#include "LargeDb.h"
#include "SqlitePragma.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/Customers.h"
#include "payments/FrmPayments.h"
#include "payments/PaymentPosting.h"
#include "payments/StatementRecords.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <memory>

namespace {
constexpr long kWanted = 3000;
long g_customer = 0;

QVariant one(const QString& sql, const QVariantList& params = {})
{
    auto rs = CompanyDb->OpenRecordset(sql, dbOpenForwardOnly, dbReadOnly, params);
    return rs->Eof() ? QVariant() : rs->Field(0);
}

// The customer with the most invoices, given copies of their own invoices under new
// numbers until they have kWanted.
void prepareCustomer()
{
    auto rs = CompanyDb->OpenRecordset(
        QStringLiteral("SELECT CustomerId, count(*) FROM Invoices GROUP BY CustomerId ORDER BY 2 DESC LIMIT 1"),
        dbOpenForwardOnly, dbReadOnly);
    g_customer = long(rs->Field(0).toLongLong());
    const long have = long(rs->Field(1).toLongLong());
    rs.reset();
    std::printf("customer %ld has %ld invoices", g_customer, have);
    const auto count = [] {
        return long(one(QStringLiteral("SELECT count(*) FROM Invoices WHERE CustomerId = ?"), {qlonglong(g_customer)})
                        .toLongLong());
    };
    CompanyWorkspace->BeginTrans();
    for (long n = have; n < kWanted; n = count()) {
        const double offset = one(QStringLiteral("SELECT max(InvoiceNumber) FROM Invoices")).toDouble();
        CompanyDb->Execute(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, Discount, "
                                          "TaxRate, SubTotal, TaxTotal, GrandTotal, TotalPayments) "
                                          "SELECT InvoiceNumber + ?, CustomerId, InvoiceDate, Discount, TaxRate, "
                                          "SubTotal, TaxTotal, GrandTotal, 0 FROM Invoices WHERE CustomerId = ? "
                                          "ORDER BY InvoiceId LIMIT ?"),
                           {offset, qlonglong(g_customer), qlonglong(kWanted - n)});
    }
    CompanyWorkspace->CommitTrans();
    std::printf(", now %ld\n", count());
}

void StatementRecordsOfTheCustomer(benchmark::State& state)
{
    int counter = 0;
    long all = 0;
    for (auto _ : state) {
        if (!StatementRecordsGet(g_customer, false, counter, std::nullopt, &all)) {
            state.SkipWithError("StatementRecordsGet failed");
            break;
        }
    }
    state.SetLabel(QStringLiteral("%1 listed of %2").arg(counter).arg(all).toStdString());
}
BENCHMARK(StatementRecordsOfTheCustomer)->Unit(benchmark::kMillisecond);

// The Auto Fill button: every unpaid amount allocated, then the totals the window shows.
void AutoFillAndAllocation(benchmark::State& state)
{
    int counter = 0;
    if (!StatementRecordsGet(g_customer, false, counter)) {
        state.SkipWithError("StatementRecordsGet failed");
        return;
    }
    double owed = 0;
    for (const StatementRecord& r : StatementRecords)
        owed += r.unpaid();
    const QString payment = Formats::currency(owed);
    for (auto _ : state) {
        AutoFill(StatementRecords);
        const Allocation a = AllocationCompute(payment, StatementRecords);
        benchmark::DoNotOptimize(a);
    }
    state.SetLabel(QStringLiteral("%1 rows").arg(counter).toStdString());
}
BENCHMARK(AutoFillAndAllocation)->Unit(benchmark::kMillisecond);

void PostPaymentOver100Invoices(benchmark::State& state)
{
    int counter = 0;
    if (!StatementRecordsGet(g_customer, false, counter) || counter < 100) {
        state.SkipWithError("fewer than 100 invoices");
        return;
    }
    std::vector<StatementRecord> rows = StatementRecords;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].AmountPaid = i % (rows.size() / 100) == 0 ? 0.01 : 0.0;
    const QDate today = QDate::currentDate();
    for (auto _ : state)
        PaymentsPostWrite(QStringLiteral("Bench cheque"), today, rows);
    state.SetLabel(QStringLiteral("synchronous=%1 journal_mode=%2")
                       .arg(pragma("synchronous"), pragma("journal_mode"))
                       .toStdString());
}
BENCHMARK(PostPaymentOver100Invoices)->Unit(benchmark::kMillisecond);

// The window itself, as the payments list opens it (the customer list already read),
// with every invoice listed rather than only the open ones.
void OpenPaymentWindow(benchmark::State& state)
{
    SettingsStore::SaveSetting(QStringLiteral("PAYMENTS"), QStringLiteral("OpenItems"), QStringLiteral("0"));
    CustomersView->Requery();
    CustomerGet(g_customer);
    for (auto _ : state) {
        FrmPayments w;
        w.show();
        if (!w.CustomerOpen(g_customer)) {
            state.SkipWithError("the customer did not open");
            break;
        }
        QApplication::processEvents();
    }
}
BENCHMARK(OpenPaymentWindow)->Unit(benchmark::kMillisecond);

void AutoFillInWindow(benchmark::State& state)
{
    SettingsStore::SaveSetting(QStringLiteral("PAYMENTS"), QStringLiteral("OpenItems"), QStringLiteral("0"));
    FrmPayments w;
    w.show();
    w.CustomerOpen(g_customer);
    for (auto _ : state) {
        w.PaymentsAutoFill();
        w.repaint();
    }
    w.hide();
}
BENCHMARK(AutoFillInWindow)->Unit(benchmark::kMillisecond);

void ScrollByARowInWindow(benchmark::State& state)
{
    SettingsStore::SaveSetting(QStringLiteral("PAYMENTS"), QStringLiteral("OpenItems"), QStringLiteral("0"));
    FrmPayments w;
    w.show();
    w.CustomerOpen(g_customer);
    QScrollBar* bar = w.scrollBar();
    int step = 1;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
            step = -step;
        bar->setValue(bar->value() + step);
        w.repaint();
    }
    w.hide();
}
BENCHMARK(ScrollByARowInWindow)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    ScriptedMessages quiet;   // a message box would stop the measurement
    setMessageService(&quiet);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString source = LargeDb::pathOrComplain("bench_payments");
    if (source.isEmpty())
        return 1;
    // Beside the source, so that commits are timed on the same disk.
    QTemporaryDir dir(QFileInfo(source).absolutePath() + QStringLiteral("/bench_payments-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("large.tvl"));
    if (!QFile::copy(source, path)) {
        std::fprintf(stderr, "bench_payments: cannot copy %s\n", qPrintable(source));
        return 1;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    try {
        LargeDb::openCompany(path);
        prepareCustomer();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_payments: %s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CompanyDatabase::closeAll();
    setMessageService(nullptr);
    return 0;
}
