/*
 * Wires printing into the rest of the program at start-up. It first sweeps PDFs left for the mail
 * program. It then registers invoice print and preview openers and the statement dialog's printer,
 * each of which builds a request and hands it to the print service.
 */
#include "PrintOpeners.h"
#include "MailHandover.h"
#include "PrintService.h"
#include "payments/FrmStatements.h"
#include "shell/Openers.h"

namespace PrintOpeners {
void install()
{
    // PDFs handed to the mail program in an earlier session are not needed any more.
    MailHandover::sweep();
    // Print and preview differ only in the to-printer flag. Both hand over the opener's invoice id
    // as the key and return false.
    Openers::set(Openers::kDocumentPrint, [](QWidget* parent, long invoiceId) {
        PrintService::PrintReport(PrintRequest::Invoice, invoiceId, true, parent);
        return false;
    });
    Openers::set(Openers::kDocumentPreview, [](QWidget* parent, long invoiceId) {
        PrintService::PrintReport(PrintRequest::Invoice, invoiceId, false, parent);
        return false;
    });
    FrmStatements::printerSet([](QWidget* parent, const std::vector<long>& customers, bool preview,
                                 const StatementChoice& choice) {
        PrintRequest request = PrintRequest::of(PrintRequest::Statement, customers);
        request.statement = choice;
        // The dialog says "preview", while the service takes "to printer", so the flag is
        // inverted.
        PrintService::PrintRequestRun(request, !preview, parent);
    });
}
}
