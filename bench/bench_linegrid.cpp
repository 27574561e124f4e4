// The invoice line grid at the size of a long invoice: filling 200 lines as loading a stored
// invoice does, and one keystroke in the edit bar with the repaint that shows it.
#include "invoicing/InvoiceLineGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {
constexpr int kLines = 200;

void fill(InvoiceLineGrid& grid)
{
    for (int i = 0; i < kLines; ++i) {
        if (grid.rowCount() <= i)
            grid.RowAdd();
        grid.setCell(i, InvoiceLineGrid::Taxable, i % 3 ? QStringLiteral("Y") : QStringLiteral("N"));
        grid.setCell(i, InvoiceLineGrid::Text, QStringLiteral("Consulting services, item %1").arg(i + 1));
        grid.setCell(i, InvoiceLineGrid::Quantity, QString::number(i % 7 + 1));
        grid.setCell(i, InvoiceLineGrid::Price, QString::number(12.5 + i));
    }
    grid.LineGoTo(0);
}

// From a cleared grid on screen to 200 filled lines with the edit bar on the first, painted.
void Fill200Lines(benchmark::State& state)
{
    InvoiceLineGrid grid;
    grid.show();
    for (auto _ : state) {
        state.PauseTiming();
        grid.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        fill(grid);
        grid.repaint();
        benchmark::DoNotOptimize(grid.rowCount());
    }
}
BENCHMARK(Fill200Lines)->Unit(benchmark::kMillisecond);

// Emptying the grid again, as closing or clearing the invoice window does.
void Reset200Lines(benchmark::State& state)
{
    InvoiceLineGrid grid;
    grid.show();
    for (auto _ : state) {
        state.PauseTiming();
        fill(grid);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        grid.reset();
    }
}
BENCHMARK(Reset200Lines)->Unit(benchmark::kMillisecond);

// One key typed into the quantity box of line 150 of 200, then the grid repainted.
void KeystrokeAndRepaint(benchmark::State& state)
{
    InvoiceLineGrid grid;
    grid.show();
    fill(grid);
    grid.LineGoTo(150);
    QCoreApplication::processEvents();
    QLineEdit* box = grid.editBox(InvoiceLineGrid::Quantity);
    box->setFocus();
    int n = 0;
    for (auto _ : state) {
        if (++n % 10 == 0)
            box->clear();
        QTest::keyClick(box, Qt::Key_1);
        grid.repaint();
        benchmark::DoNotOptimize(grid.cell(150, InvoiceLineGrid::Quantity));
    }
}
BENCHMARK(KeystrokeAndRepaint)->Unit(benchmark::kMicrosecond);

// Inserting a line at the top of 200, the worst case for moving lines down.
void InsertAtTopOf200(benchmark::State& state)
{
    InvoiceLineGrid grid;
    grid.show();
    for (auto _ : state) {
        state.PauseTiming();
        grid.reset();
        fill(grid);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        grid.LineInsert();
    }
}
BENCHMARK(InsertAtTopOf200)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
