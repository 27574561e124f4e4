#pragma once
#include "PagePictures.h"
#include "PrintRequest.h"

class QWidget;

// Every printed document goes through here: to the printer, to the preview or to a PDF.
namespace PrintService {
// Kind 1 invoice or 2 statement with its key, to the printer or shown in the preview. A
// kind or key of 0 keeps the one asked for last, so (0, 0, true) prints the last document
// again. Where printing cannot start the preview is offered (except from the preview itself).
void PrintReport(int pReport, long pReportParam, bool PToPrinter, QWidget* parent = nullptr);
// Any request (the statements of several customers) to the printer or the preview.
void PrintRequestRun(const PrintRequest& request, bool toPrinter, QWidget* parent = nullptr);
// The document asked for last.
const PrintRequest& storedRequest();
void storedRequestClear();

// The document on the session's printer as one job. False when no printer answers or the
// job could not start (the "Printer Error" box has been shown), or the user cancelled a
// run of statements (no job then).
bool PrintToPrinter(const PrintRequest& request, QWidget* parent = nullptr);
// The same, but where printing cannot start the "Printer Error" box asks whether to open
// the preview instead, and opens it for Yes. True when the document was printed.
bool PrintOrPreview(const PrintRequest& request, QWidget* parent = nullptr);
// The document's pages for the preview; `about` is filled from its data. No pages when
// the user cancelled a run of statements.
PagePictures PreviewRecord(const PrintRequest& request, PrintedDocument* about, QWidget* parent = nullptr);
// The document as a PDF file at `path`. False, with the reason told to the user, when it
// cannot be written, and false without a word when the user cancelled a run of
// statements; nothing is left at `path` then (a file that was there stays as it was).
bool PdfSave(const PrintRequest& request, const QString& path, const QString& title, QWidget* parent = nullptr);
}
