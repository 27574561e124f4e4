/*
 * Keeps one high-resolution QPrinter for the session, created on first use, and records the user's
 * pick in PrinterChoice. pageFrame reads that pick to decide which page layout documents are laid
 * out on. reset drops both the printer and the pick, so the next printer() call starts fresh.
 */
#include "SessionPrinter.h"
#include "shell/Errors.h"
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

namespace {
std::unique_ptr<QPrinter>& instance()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}
}

namespace SessionPrinter {
QPrinter& printer()
{
    auto& p = instance();
    if (!p) {
        // Created lazily in portrait, so every caller shares one printer and its settings.
        p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setPageOrientation(QPageLayout::Portrait);
    }
    return *p;
}

bool setup(QWidget* parent)
{
    QPrintDialog dialog(&printer(), parent);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only an accepted dialog records the printer's settings as the choice.
    choose();
    return true;
}

void choose()
{
    QPrinter& p = printer();
    PrinterChoice::set(p.printerName(), p.outputFormat() == QPrinter::PdfFormat);
}

PageFrame pageFrame()
{
    QPrinter& p = printer();
    // A chosen file output lays out on the printer's own page layout, without looking for a real
    // printer.
    if (PrinterChoice::isSet() && PrinterChoice::toFile())
        return PageFrame::of(p.pageLayout(), false);
    const bool hasPrinter = PrinterChoice::isSet() ? !QPrinterInfo::printerInfo(PrinterChoice::printerName()).isNull()
                                                   : !QPrinterInfo::defaultPrinter().isNull();
    // When neither the chosen printer nor a default printer exists, standard paper in portrait
    // with zero margins is used.
    if (!hasPrinter)
        return PageFrame::of(QPageLayout(PageFrame::standardPaper(), QPageLayout::Portrait, QMarginsF()), false);
    return PageFrame::of(p.pageLayout(), true);
}

bool writesFile(QString* path)
{
    QPrinter& p = printer();
    // A set output file name counts as writing a file, even when the format is not PDF.
    const bool toFile = p.outputFormat() == QPrinter::PdfFormat || !p.outputFileName().isEmpty();
    if (toFile && path)
        *path = p.outputFileName();
    return toFile;
}

void reset()
{
    instance().reset();
    PrinterChoice::clear();
}
}
