// The invoice window as a user meets it, on a copy of the template database holding one
// invoice of 200 lines: opening that invoice, one keystroke in the edit bar with the
// recalculation and repaint it causes, and saving a changed invoice of 50 lines (checks,
// header, lines, and the reload of the window from the database).
//
//   cmake --build build/rel --target bench_invoicewindow && build/rel/bench/bench_invoicewindow
#include "database/company/CompanyDatabase.h"
#include "invoicing/FrmInvoices.h"
#include "invoicing/InvoiceLineGrid.h"
#include "masterdata/CompanyDetails.h"
#include "platform/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_dir;

// A fresh company with one customer and one invoice of `lines` lines; returns its id.
qlonglong companyWithInvoice(int lines)
{
    const QString path = g_dir->filePath(QStringLiteral("window.tvl"));
    CompanyDatabase::closeAll();
    QFile::remove(path);
    QFile::copy(QStringLiteral(TAVREL_TEMPLATE_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    CompanyDatabase::install(CompanyDatabase::open(path));
    CompanyDetailsRead(*CompanyDb, CompanyDetails);
    CompanyDb->Execute(QStringLiteral("INSERT INTO Customers (CustomerId, CustomerRef, CustomerName) VALUES (1, 'BENCH', 'Bench Ltd')"));
    CompanyDb->Execute(QStringLiteral("INSERT INTO Invoices (InvoiceId, InvoiceNumber, CustomerId, InvoiceDate, TaxRate, "
                                      "Discount, TotalPayments) VALUES (1, 1, 1, '2026-03-01', 10, 5, 0)"));
    for (int i = 0; i < lines; ++i)
        CompanyDb->Execute(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, "
                                          "taxable) VALUES (1, ?, ?, ?, ?)"),
                           {QStringLiteral("Consulting, day %1").arg(i + 1), double(i % 7 + 1), 1234.5, i % 2});
    CustomersView->Requery();
    InvoicesView->Requery();
    return 1;
}

void OpenInvoiceOf200Lines(benchmark::State& state)
{
    const qlonglong id = companyWithInvoice(200);
    for (auto _ : state) {
        FrmInvoices w;
        w.show();
        w.InvoiceOpen(long(id));
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.grid()->rowCount());
    }
}
BENCHMARK(OpenInvoiceOf200Lines)->Unit(benchmark::kMillisecond);

void KeystrokeInInvoiceOf200Lines(benchmark::State& state)
{
    const qlonglong id = companyWithInvoice(200);
    FrmInvoices w;
    w.show();
    w.InvoiceOpen(long(id));
    w.grid()->LineGoTo(150);
    QLineEdit* quantity = w.grid()->editBox(InvoiceLineGrid::Quantity);
    quantity->setFocus();
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        // Alternately type a digit and take it back, so the figures keep changing.
        const bool type = (n++ % 2) == 0;
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_3 : Qt::Key_Backspace, Qt::NoModifier,
                        type ? QStringLiteral("3") : QString());
        QApplication::sendEvent(quantity, &press);
        w.repaint();
    }
    w.hide();
}
BENCHMARK(KeystrokeInInvoiceOf200Lines)->Unit(benchmark::kMillisecond);

void SaveChangedInvoiceOf50Lines(benchmark::State& state)
{
    const qlonglong id = companyWithInvoice(50);
    FrmInvoices w;
    w.show();
    w.InvoiceOpen(long(id));
    QAction* save = w.findChild<QAction*>(QStringLiteral("MnuSave"));
    QLineEdit* text = w.grid()->editBox(InvoiceLineGrid::Text);
    int n = 0;
    for (auto _ : state) {
        text->setText(QStringLiteral("Changed %1").arg(++n));
        save->trigger();
        if (save->isEnabled()) {
            state.SkipWithError("the save did not go through");
            break;
        }
    }
    w.hide();
}
BENCHMARK(SaveChangedInvoiceOf50Lines)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_dir = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, g_dir->filePath(QStringLiteral("config")));
    QApplication app(argc, argv);
    ScriptedMessages quiet;   // a message box would stop the measurement
    setMessageService(&quiet);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CompanyDatabase::closeAll();
    setMessageService(nullptr);
    return 0;
}
