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
    // A file is written on the page the preview shows; a printer keeps its own.
    if (SessionPrinter::writesFile())
        printer.setPageLayout(SessionPrinter::pageFrame().layout());
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(AppInfo::description());
    FormParts::WaitCursor wait;
    RunProgress progress(parent, runLength(request), QStringLiteral("Print"));
    PainterSurface surface(printer);
    if (!surface.isActive()) {
        ErrorReport(AppInfo::description() + QStringLiteral(" can't print this report for the following reason : \n")
                        + QStringLiteral("The printer %1 did not accept the job.").arg(printer.printerName()),
                    QString(), 0, QStringLiteral("PRN020"));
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
    return PagePictures::record(SessionPrinter::pageFrame(), [&](PrintEngine& engine) {
        PrintRequestLayout(engine, request, about, progress.callback());
    });
}

bool PdfSave(const PrintRequest& request, const QString& path, const QString& title, QWidget* parent)
{
    QString error;
    bool written = false;
    {
        FormParts::WaitCursor wait;
        RunProgress progress(parent, runLength(request), QStringLiteral("Save as PDF"));
        written = PdfWrite(path, title, [&](PrintEngine& engine) {
            PrintRequestLayout(engine, request, nullptr, progress.callback());
        }, &error);
    }
    if (!written)
        ErrorReport(QStringLiteral("The PDF file was not saved.\n") + error);
    return written;
}
}
