#pragma once
#include <QString>
#include <functional>

class QWidget;

// How a window starts a window of a subsystem above its own (the pick list opens the
// invoice editor, the invoice editor prints): by name, through this table. The program
// fills it at start-up; a test fills it with the windows or fakes it needs.
namespace Openers {
// Shows the window for the record `id` (0 when there is none) over `parent` and returns
// when it is done: true when stored data changed, so the caller refreshes what it shows.
using Opener = std::function<bool(QWidget* parent, long id)>;

// The names in use; `id` is what each works on.
inline const QString kInvoiceNew = QStringLiteral("new invoice");           // none
inline const QString kInvoiceOpen = QStringLiteral("open invoice");         // invoice
inline const QString kInvoiceDelete = QStringLiteral("delete invoice");     // invoice
inline const QString kPaymentOpen = QStringLiteral("open payment");         // customer
inline const QString kDocumentPrint = QStringLiteral("print document");     // invoice, to the printer
inline const QString kDocumentPreview = QStringLiteral("preview document"); // invoice, in the preview
inline const QString kStatementPrint = QStringLiteral("print statement");   // customer, -99: all

// Registers `opener` under `name`, replacing one there; an empty opener removes it.
void set(const QString& name, Opener opener);
bool has(const QString& name);
// Runs the opener of `name`. Throws AppError when none is registered, so the calling
// window reports it with its own location code.
bool open(const QString& name, QWidget* parent, long id = 0);
// Removes every opener.
void clear();
}
