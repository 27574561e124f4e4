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
#include <QDir>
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

enum class Job { Printed, NotStarted, Cancelled };

// The document on the session's printer as one job. NotStarted, with why, when no printer
// answers or the printer does not take the job; Cancelled when the user stopped a run of
// statements (no job then). Nothing has been printed unless it says Printed.
Job printJob(const PrintRequest& request, QWidget* parent, long* number, QString* reason)
{
    if (PrinterTrouble(number, reason))
        return Job::NotStarted;
    QPrinter& printer = SessionPrinter::printer();
    QString file;
    const bool toFile = SessionPrinter::writesFile(&file);
    // A file is written on the page the preview shows; a printer keeps its own.
    if (toFile)
        printer.setPageLayout(SessionPrinter::pageFrame().layout());
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(AppInfo::description());
    const auto refused = [&] {
        *number = 482;
        *reason = toFile ? QStringLiteral("The file %1 could not be written.").arg(QDir::toNativeSeparators(file))
                         : QStringLiteral("The printer %1 did not accept the job.").arg(printer.printerName());
        return Job::NotStarted;
    };
    {
        FormParts::WaitCursor wait;
        RunProgress progress(parent, runLength(request), QStringLiteral("Print"));
        if (progress.cancellable()) {
            // A run the user may cancel is laid out in full before the job starts: a job once
            // begun goes to the printer when it ends (not every printer can abort one), and a
            // cancelled run sends nothing.
            const PagePictures pages = PagePictures::record(SessionPrinter::pageFrame(), [&](PrintEngine& engine) {
                PrintRequestLayout(engine, request, nullptr, progress.callback());
            });
            if (progress.wasCancelled())
                return Job::Cancelled;
            if (!pages.paint(printer))
                return refused();
        } else {
            PainterSurface surface(printer);
            if (!surface.isActive())
                return refused();
            PrintEngine engine(surface, true);
            engine.MarginsSet(CompanyDetails);
            PrintRequestLayout(engine, request, nullptr, progress.callback());
            surface.EndDoc();
        }
    }
    // A file chosen as the printer is written again at every print: say which.
    if (toFile)
        UserInfo(QStringLiteral("The document was printed to the file ") + QDir::toNativeSeparators(file)
                 + QStringLiteral(".\nPrinter Setup has this file as the printer, so each print replaces it."));
    return Job::Printed;
}

// Prints; where printing cannot start, says why and, when asked, offers the preview instead.
bool printOrTell(const PrintRequest& request, QWidget* parent, bool offerPreview)
{
    long number = 0;
    QString reason;
    const Job job = printJob(request, parent, &number, &reason);
    if (job != Job::NotStarted)
        return job == Job::Printed;
    // Without the offer the box has only OK, so this is never true then.
    if (PrinterErrorShow(number, reason, offerPreview))
        FrmPrint::previewShow(request, parent);
    return false;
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
        if (!toPrinter) {
            FrmPrint::previewShow(request, parent);
            return;
        }
        // From the preview itself there is nothing more to offer than the box.
        if (parent && qobject_cast<FrmPrint*>(parent->window())) {
            PrintToPrinter(request, parent);
            return;
        }
        PrintOrPreview(request, parent);
    } catch (...) {
        printFailed();
    }
}

bool PrintOrPreview(const PrintRequest& request, QWidget* parent) { return printOrTell(request, parent, true); }

bool PrintToPrinter(const PrintRequest& request, QWidget* parent) { return printOrTell(request, parent, false); }

PagePictures PreviewRecord(const PrintRequest& request, PrintedDocument* about, QWidget* parent)
{
    FormParts::WaitCursor wait;
    RunProgress progress(parent, runLength(request), QStringLiteral("Print Preview"));
    PagePictures pages = PagePictures::record(SessionPrinter::pageFrame(), [&](PrintEngine& engine) {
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
