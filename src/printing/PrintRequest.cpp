/*
 * Turns a print request into laid-out pages. It loads the invoice or statement data, fills the
 * optional PrintedDocument from that data, then hands the engine to the matching document layout.
 * A run of several statements goes to StatementsPrint, which ends the document itself. A single
 * statement ends it here when the engine goes to a printer.
 */
#include "PrintRequest.h"
#include "InvoiceDocument.h"
#include "PrintEngine.h"
#include "PrintSurface.h"
#include "StatementDocument.h"
#include "masterdata/CompanyDetails.h"
#include <QDate>

namespace {
QString companyName() { return CompanyDetails.CompanyName.trimmed(); }

void describe(PrintedDocument* about, const QString& title, const QString& subject, const QString& address)
{
    if (!about)
        return;
    about->title = title;
    about->fileName = FileNameSafe(title) + QStringLiteral(".pdf");
    // Without a company name the subject stays bare, e.g. "Invoice 1042". With one it reads
    // "Invoice 1042 from" and the name.
    about->mailSubject = companyName().isEmpty() ? subject : subject + QStringLiteral(" from ") + companyName();
    about->mailAddress = address.trimmed();
}

QString billingEmail(const DocumentParties& parties)
{
    return parties.billingAddress ? parties.billingAddress->Email : QString();
}

QString dayOf(const StatementChoice& c) { return c.day().toString(Qt::ISODate); }
}

QString FileNameSafe(const QString& text)
{
    QString safe;
    for (const QChar c : text)
        safe += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) ? QLatin1Char('-') : c;
    safe = safe.trimmed();
    // A name of dots alone would name a folder.
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    // Text that is empty, blank or only dots comes back as "Document".
    return safe.isEmpty() ? QStringLiteral("Document") : safe;
}

void PrintRequestLayout(PrintEngine& engine, const PrintRequest& request, PrintedDocument* about,
                        const std::function<bool(int done, int total)>& progress)
{
    // An empty request lays out nothing and leaves `about` untouched.
    if (request.isEmpty())
        return;
    if (request.kind == PrintRequest::Other) {
        describe(about, request.title, request.title, QString());
        request.layout(engine);
        return;
    }
    if (request.kind == PrintRequest::Invoice) {
        InvoiceDocumentData data;
        // Only the first key is read for an invoice. A failed load returns with the engine blank
        // and `about` unfilled.
        if (!InvoiceDocumentLoad(request.keys.front(), data))
            return;
        const QString number = QString::number(qint64(data.invoice.InvoiceNumber));
        // A negative grand total titles the document "Credit Note" instead of "Invoice".
        const QString kind = data.invoice.GrandTotal < 0 ? QStringLiteral("Credit Note ") : QStringLiteral("Invoice ");
        describe(about, kind + number, kind + number, billingEmail(data.parties));
        InvoiceDocumentLayout(engine, data);
        return;
    }
    if (request.kind != PrintRequest::Statement)
        return;
    // With one customer, the title carries that customer's reference and the statement's day, and
    // the mail goes to that customer's billing address.
    if (request.keys.size() == 1) {
        StatementDocumentData data;
        if (!StatementDocumentLoad(request.keys.front(), data, request.statement))
            return;
        describe(about, QStringLiteral("Statement ") + data.parties.customer.CustomerRef.trimmed() + QLatin1Char(' ') + dayOf(request.statement),
                 QStringLiteral("Statement"), billingEmail(data.parties));
        StatementDocumentLayout(engine, data);
        if (progress)
            progress(1, 1);
        // The document is ended here only when the engine prints. On other engines this code makes
        // no EndDoc call.
        if (engine.ToPrinter)
            engine.out.EndDoc();
        return;
    }
    // Several customers share no one address, so the mail address is left empty.
    describe(about, QStringLiteral("Statements ") + dayOf(request.statement), QStringLiteral("Statements"), QString());
    StatementsPrint(engine, request.keys, progress, request.statement);
}
