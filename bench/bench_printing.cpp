// Printing on the large database, each next to a bare QPdfWriter + QPainter loop that draws
// the same texts at the same positions in the same fonts (captured from the layout first):
//   - an invoice of 50 lines laid out into a PDF file;
//   - the statements of every customer whose account does not balance into one PDF, with the
//     run's progress callback called as the program's progress box is;
//   - the preview of a run of about 100 statement pages: laying it out and painting its first
//     page, as the user waits for it.
// Peak resident memory is printed at the end: run with --benchmark_filter=AllStatementsToPdf
// (or PreviewAllStatements) alone to see that run's own peak.
//
//   cmake --build build/release --target gen_large_db bench_printing
//   build/release/bench/gen_large_db && build/release/bench/bench_printing
#include "LargeDb.h"
#include "PeakMemory.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "payments/StatementRun.h"
#include "platform/MessageService.h"
#include "printing/InvoiceDocument.h"
#include "printing/PagePictures.h"
#include "printing/PainterSurface.h"
#include "printing/PdfOutput.h"
#include "printing/PrintEngine.h"
#include "printing/PrintRequest.h"
#include "printing/StatementDocument.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {
QString g_out;                       // a scratch PDF path
std::vector<long> g_unbalanced;      // every unbalanced customer, in print order
std::vector<long> g_hundredPages;    // enough of them for about 100 pages

// A painter surface that also keeps what it drew, so the bare loop can draw the same.
class CapturingSurface : public PainterSurface
{
public:
    struct Item
    {
        int page;
        double x, y;
        QString text;
        QFont font;
    };
    using PainterSurface::PainterSurface;
    std::vector<Item> items;
    int page = 0;

protected:
    void drawText(double x, double y, const QString& text) override
    {
        items.push_back({page, x, y, text, Font()});
        PainterSurface::drawText(x, y, text);
    }
    void startNewPage() override
    {
        ++page;
        PainterSurface::startNewPage();
    }
};

std::vector<CapturingSurface::Item> capture(const std::function<void(PrintEngine&)>& layout)
{
    QPdfWriter writer(g_out);
    writer.setPageLayout(PdfPageLayout());
    CapturingSurface surface(writer);
    PrintEngine engine(surface, true);
    engine.MarginsSet(CompanyDetails);
    layout(engine);
    surface.EndDoc();
    return std::move(surface.items);
}

// The baseline: the captured texts drawn straight onto a PDF writer, in twips as the
// surface draws them (a point is 20 twips).
void bareLoop(const std::vector<CapturingSurface::Item>& items)
{
    QPdfWriter writer(g_out);
    writer.setPageLayout(PdfPageLayout());
    QPainter p(&writer);
    p.scale(writer.logicalDpiX() / 1440.0, writer.logicalDpiY() / 1440.0);
    int page = 0;
    for (const auto& item : items) {
        if (item.page != page) {
            writer.newPage();
            page = item.page;
        }
        QFont f = item.font;
        f.setPixelSize(qMax(1, qRound((f.pointSizeF() > 0 ? f.pointSizeF() : 10) * 20)));
        p.setFont(f);
        p.drawText(QPointF(item.x, item.y + QFontMetricsF(f).ascent()), item.text);
    }
    p.end();
}

InvoiceDocumentData fiftyLines()
{
    InvoiceDocumentData data;
    if (!InvoiceDocumentLoad(1, data))
        std::fprintf(stderr, "invoice 1 not found\n");
    const InvoiceLineRecord first = data.lines.empty() ? InvoiceLineRecord() : data.lines.front();
    data.lines.clear();
    for (int i = 0; i < 50; ++i) {
        InvoiceLineRecord line = first;
        line.InvoiceLine = QStringLiteral("Line %1: printing and finishing of a long run of brochures").arg(i + 1);
        data.lines.push_back(line);
    }
    return data;
}

void layoutFifty(PrintEngine& e)
{
    static const InvoiceDocumentData data = fiftyLines();
    InvoiceDocumentLayout(e, data);
}

void Invoice50ToPdf(benchmark::State& state)
{
    for (auto _ : state)
        PdfWrite(g_out, QStringLiteral("Invoice"), layoutFifty);
}
BENCHMARK(Invoice50ToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void Invoice50BareLoop(benchmark::State& state)
{
    const auto items = capture(layoutFifty);
    for (auto _ : state)
        bareLoop(items);
    state.counters["texts"] = double(items.size());
}
BENCHMARK(Invoice50BareLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void AllStatementsToPdf(benchmark::State& state)
{
    int done = 0;
    for (auto _ : state) {
        PdfWrite(g_out, QStringLiteral("Statements"), [&](PrintEngine& e) {
            StatementsPrint(e, g_unbalanced, [&](int n, int) {
                done = n;
                QCoreApplication::processEvents();
                return true;
            });
        });
    }
    state.counters["statements"] = double(done);
    state.counters["MB"] = double(QFile(g_out).size()) / 1e6;
}
BENCHMARK(AllStatementsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void AllStatementsBareLoop(benchmark::State& state)
{
    const auto items = capture([](PrintEngine& e) { StatementsPrint(e, g_unbalanced); });
    for (auto _ : state)
        bareLoop(items);
    state.counters["pages"] = double(items.empty() ? 0 : items.back().page + 1);
}
BENCHMARK(AllStatementsBareLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// From the request to the first page on screen: the run laid out into page pictures and
// page 1 painted at a window's size.
void PreviewFirstPageOf100(benchmark::State& state)
{
    size_t pages = 0;
    for (auto _ : state) {
        const PagePictures pictures = PagePictures::record(PdfPageLayout().fullRectPoints().size() * 20, [](PrintEngine& e) {
            PrintRequestLayout(e, PrintRequest::of(PrintRequest::Statement, g_hundredPages));
        });
        QImage screen(900, 1200, QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::white);
        QPainter p(&screen);
        const double s = 900.0 / pictures.area.width() / pictures.pictureUnitsPerTwip();
        p.scale(s, s);
        p.drawPicture(0, 0, pictures.pages.front());
        p.end();
        pages = pictures.pages.size();
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(PreviewFirstPageOf100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole run in the preview: every page is kept as a picture while the window is open.
void PreviewAllStatements(benchmark::State& state)
{
    size_t pages = 0;
    for (auto _ : state) {
        const PagePictures pictures = PagePictures::record(PdfPageLayout().fullRectPoints().size() * 20, [](PrintEngine& e) {
            PrintRequestLayout(e, PrintRequest::of(PrintRequest::Statement, g_unbalanced));
        });
        pages = pictures.pages.size();
    }
    state.counters["pages"] = double(pages);
}
BENCHMARK(PreviewAllStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
    const QString source = LargeDb::pathOrComplain("bench_printing");
    if (source.isEmpty())
        return 1;
    const QString path = scratch.filePath(QStringLiteral("large.tvl"));
    QFile::copy(source, path);
    g_out = scratch.filePath(QStringLiteral("out.pdf"));
    LargeDb::openCompany(path);
    CompanyDetailsRead(*CompanyDb, CompanyDetails);
    PrintSettings = PrintSettingsRecord();
    g_unbalanced = UnbalancedCustomers();
    // The large database's statements are a little over a page each.
    g_hundredPages.assign(g_unbalanced.begin(), g_unbalanced.begin() + std::min<size_t>(90, g_unbalanced.size()));
    std::printf("unbalanced customers: %zu\n", g_unbalanced.size());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak resident memory: %.1f MB\n", double(PeakMemory::residentKb()) / 1024.0);
    CompanyDatabase::closeAll();
    return 0;
}
