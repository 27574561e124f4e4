#include "PrintService.h"
#include "FrmPrint.h"
#include "PainterSurface.h"
#include "PdfOutput.h"
#include "PrintEngine.h"
#include "RunProgress.h"
#include "SessionPrinter.h"
#include "masterdata/CompanyDetails.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include <QPrinter>

namespace {
PrintRequest& stored()
{
    static PrintRequest request;
    return request;
}

int runLength(const PrintRequest& request)
{
    return request.kind == PrintRequest::Statement ? int(request.keys.size()) : 1;
}

void jobRefused(const QPrinter& printer)
{
    ErrorReport(AppInfo::description() + QStringLiteral(" can't print this report for the following reason : \n")
                    + QStringLiteral("The printer %1 did not accept the job.").arg(printer.printerName()),
                QString(), 0, QStringLiteral("PRN020"));
}

// A run the user may cancel is laid out in full before the job starts: a job once begun
// goes to the printer when it ends (not every printer can abort one), and a cancelled run
// sends nothing.
bool printCancellable(QPrinter& printer, const PrintRequest& request, RunProgress& progress)
{
    const PagePictures pages = PagePictures::record(PagePictures::areaOf(printer), [&](PrintEngine& engine) {
        PrintRequestLayout(engine, request, nullptr, progress.callback());
    });
    if (progress.wasCancelled())
        return false;
    if (!pages.paint(printer)) {
        jobRefused(printer);
        return false;
    }
    return true;
}

void printFailed()
{
    const ErrInfo err = currentError();
    ErrorReport(AppInfo::description() + QStringLiteral(" can't print this report for the following reason : \n")
                    + QString::number(err.number) + QLatin1Char(' ') + err.description,
                QString(), 0, QStringLiteral("PRN020"));
}
}

namespace PrintService {
const PrintRequest& storedRequest() { return stored(); }
void storedRequestClear() { stored() = {}; }

void PrintReport(int pReport, long pReportParam, bool PToPrinter, QWidget* parent)
{
    PrintRequest request = stored();
    if (pReport > 0)
        request.kind = pReport;
    if (pReportParam > 0)
        request.keys = {pReportParam};
    PrintRequestRun(request, PToPrinter, parent);
}

void PrintRequestRun(const PrintRequest& request, bool toPrinter, QWidget* parent)
{
    try {
        stored() = request;
        if (request.isEmpty())
            return;
        if (toPrinter) {
            PrintToPrinter(request, parent);
            return;
        }
        FrmPrint::previewShow(request, parent);
    } catch (...) {
        printFailed();
    }
}

bool PrintToPrinter(const PrintRequest& request, QWidget* parent)
{
    if (!PrinterCheck())
        return false;
    QPrinter& printer = SessionPrinter::printer();
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(AppInfo::description());
    FormParts::WaitCursor wait;
    RunProgress progress(parent, runLength(request), QStringLiteral("Print"));
    if (progress.cancellable())
        return printCancellable(printer, request, progress);
    PainterSurface surface(printer);
    if (!surface.isActive()) {
        jobRefused(printer);
        return false;
    }
    PrintEngine engine(surface, true);
    engine.MarginsSet(CompanyDetails);
    PrintRequestLayout(engine, request, nullptr, progress.callback());
    surface.EndDoc();
    return true;
}

PagePictures PreviewRecord(const PrintRequest& request, PrintedDocument* about, QWidget* parent)
{
    FormParts::WaitCursor wait;
    RunProgress progress(parent, runLength(request), QStringLiteral("Print Preview"));
    PagePictures pages = PagePictures::record(SessionPrinter::pageArea(), [&](PrintEngine& engine) {
        PrintRequestLayout(engine, request, about, progress.callback());
    });
    // A cancelled run shows nothing: part of it would pass for the whole.
    if (progress.wasCancelled())
        return {};
    return pages;
}

bool PdfSave(const PrintRequest& request, const QString& path, const QString& title, QWidget* parent)
{
    QString error;
    bool written = false;
    bool cancelled = false;
    {
        FormParts::WaitCursor wait;
        RunProgress progress(parent, runLength(request), QStringLiteral("Save as PDF"));
        // A cancelled run leaves no file: part of it would pass for the whole.
        const auto abandoned = [&] { return cancelled = progress.wasCancelled(); };
        written = PdfWrite(path, title, [&](PrintEngine& engine) {
            PrintRequestLayout(engine, request, nullptr, progress.callback());
        }, &error, abandoned);
    }
    if (!written && !cancelled)
        ErrorReport(QStringLiteral("The PDF file was not saved.\n") + error);
    return written;
}
}
