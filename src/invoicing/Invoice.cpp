/*
 * Holds the invoice being worked on in two globals and fills them. InvoiceInitialize resets them
 * to a blank invoice dated today. InvoiceGet resets them, then loads one stored invoice and its
 * lines from the company database. It recomputes each line total and the invoice totals through
 * InvoiceSums, so CurrentInvoice carries the shared calculation rather than the stored total
 * columns. Failures inside either function are caught and reported through ErrorReport instead of
 * reaching the caller.
 */
#include "Invoice.h"
#include "InvoiceCalculation.h"
#include "database/DbError.h"
#include "database/company/CompanyDatabase.h"
#include "shell/Errors.h"

InvoiceRecord CurrentInvoice;
// Starts with one empty entry, the same shape InvoiceInitialize restores.
std::vector<InvoiceLineRecord> InvoiceLines(1);

namespace {
double numberOrZero(const QVariant& v)
{
    // A NULL column becomes 0 here, so a line stored without a quantity loads with Quantity 0.
    return v.isNull() ? 0.0 : v.toDouble();
}
}

void InvoiceInitialize()
{
    try {
        CurrentInvoice = InvoiceRecord();
        CurrentInvoice.InvoiceDate = QDate::currentDate();
        InvoiceLines.assign(1, InvoiceLineRecord());
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV044"));
    }
}

bool InvoiceGet(long InvoiceId)
{
    // Resetting before the try means every return, found or not, leaves nothing of the previously
    // loaded invoice behind.
    InvoiceInitialize();
    try {
        // The invoice's own row rather than a search of the kept invoice list: after a save
        // that list would first be read again in full, years of invoices for one row.
        const qint64 version = CompanyDatabase::openDb().RowVersion(QStringLiteral("Invoices"), InvoiceId);
        auto found = CompanyDatabase::openDb().OpenRecordset(QStringLiteral("SELECT * FROM Invoices WHERE InvoiceId = ?"),
                                                             dbOpenForwardOnly, dbReadOnly, {qlonglong(InvoiceId)});
        Recordset& view = *found;
        // Not found: CurrentInvoice stays the blank invoice from InvoiceInitialize.
        if (view.Eof()) {
            ErrorReport(QStringLiteral("No Invoice record found for Invoice: ") + QString::number(InvoiceId),
                        QStringLiteral("InvoiceGet"));
            return false;
        }
        InvoiceRecord& inv = CurrentInvoice;
        inv.Version = version;
        inv.InvoiceId = long(view.Field(QStringLiteral("InvoiceId")).toLongLong());
        inv.InvoiceNumber = numberOrZero(view.Field(QStringLiteral("InvoiceNumber")));
        inv.CustomerId = long(view.Field(QStringLiteral("CustomerId")).toLongLong());
        inv.InvoiceDate = view.Field(QStringLiteral("InvoiceDate")).toDate();
        inv.Discount = numberOrZero(view.Field(QStringLiteral("Discount")));
        inv.TaxRate = numberOrZero(view.Field(QStringLiteral("TaxRate")));
        inv.TotalPayments = numberOrZero(view.Field(QStringLiteral("TotalPayments")));
        // The stored totals are read, then replaced by the ones computed from the lines.
        inv.SubTotal = 0;
        inv.TaxTotal = 0;
        inv.GrandTotal = 0;

        // Row ids grow with every insert, so they give the order the lines were written in.
        auto lines = CompanyDatabase::openDb().OpenRecordset(
            QStringLiteral("Select * from [Invoice Details] where InvoiceId = ? order by InvoiceDetailId"),
            dbOpenForwardOnly, dbReadOnly, {qlonglong(InvoiceId)});
        std::vector<InvoiceLineRecord> loaded;
        InvoiceSums sums;
        for (; !lines->Eof(); lines->MoveNext()) {
            InvoiceLineRecord line;
            line.Taxable = lines->Field(QStringLiteral("taxable")).toBool();
            line.InvoiceLine = lines->Field(QStringLiteral("InvoiceLine")).toString();
            line.Quantity = numberOrZero(lines->Field(QStringLiteral("Quantity")));
            line.UnitPrice = numberOrZero(lines->Field(QStringLiteral("UnitPrice")));
            // A stored quantity of 0 counts as 1 for the total while Quantity itself keeps the 0.
            // For example, 0 × 12.50 gives a line total of 12.50.
            const double quantity = line.Quantity == 0 ? 1.0 : line.Quantity;
            line.LineTotal = sums.lineAdd(quantity, line.UnitPrice, inv.Discount, line.Taxable);
            loaded.push_back(std::move(line));
        }
        lines->Close();

        // No lines: the header fields are already filled, but the totals stay 0 and InvoiceLines
        // keeps the single blank entry from InvoiceInitialize. The call still returns true.
        if (loaded.empty()) {
            ErrorReport(QStringLiteral("no Invoices detail records found for Invoice: ") + QString::number(InvoiceId),
                        QStringLiteral("InvoiceLoad"));
            return true;
        }
        // Tax is worked out only once all lines are added, on the summed taxable base.
        sums.finish(inv.TaxRate);
        inv.SubTotal = sums.SubTotal;
        inv.TaxTotal = sums.TaxTotal;
        inv.GrandTotal = sums.GrandTotal;
        inv.LineCount = int(loaded.size());
        InvoiceLines = std::move(loaded);
        return true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV032"));
        return false;
    }
}
