/*
 * Lays an invoice out on a PrintEngine: the shared page header with the invoice title block, one
 * row per invoice line with its text wrapped, and a totals block pinned to the foot of the last
 * page. InvoiceLayout holds the engine, its surface and the loaded data, and calls PageHeaderPrint
 * again on every page break so the headings repeat. InvoiceDocumentLoad fills InvoiceDocumentData
 * from the records that InvoiceGet and CustomerGet make current, and InvoiceDocumentLayout prints
 * it; failures are reported through ErrorReport under their own codes rather than thrown to the
 * caller.
 */
#include "InvoiceDocument.h"
#include "PrintEngine.h"
#include "PrintSurface.h"
#include "TextWrap.h"
#include "masterdata/CompanyDetails.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include "shell/Errors.h"

namespace {
using LineEnd = PrintSurface::LineEnd;

class InvoiceLayout
{
public:
    InvoiceLayout(PrintEngine& engine, const InvoiceDocumentData& data) : e(engine), out(engine.out), d(data) {}

    // The title block is passed as the header's kindBlock, so each new page gets the title,
    // number, page and column headings.
    void PageHeaderPrint()
    {
        ::PageHeaderPrint(e, d.parties, [this] { titleBlockPrint(); });
    }

    void InvoiceLinesPrint()
    {
        // Each line has its own catch, so a line that fails is reported under PRN004 and the rest
        // still print.
        for (const InvoiceLineRecord& line : d.lines) {
            try {
                linePrint(line);
            } catch (...) {
                ErrorReport(QString(), QString(), 0, QStringLiteral("PRN004"));
            }
        }
    }

    void InvoiceTotalsPrint()
    {
        try {
            e.SetFonts(1);
            // The totals block takes nine text lines in font 1; when that does not fit, a new page
            // starts.
            const double blockHeight = 9 * out.TextHeight(QStringLiteral("PRINT"));
            if (e.PageBreakCheck(long(blockHeight)))
                PageHeaderPrint();
            // The header changes the font, so font 1 is set again before the positions are worked
            // out.
            e.SetFonts(1);
            // On one long scroll the foot of the last page lies PageNumber pages down.
            const double pageFoot = double(e.PageHeight) * (e.ToPrinter ? 1 : e.PageNumber);
            const double top = pageFoot - (blockHeight + double(e.PrinterBottomMargin));
            out.CurrentY = top;
            e.BoxDraw(1850);
            // BoxDraw moves the current y, so y is reset to the box's top before the message rows.
            out.CurrentY = top;
            out.Print();

            const double rowsTop = out.CurrentY;
            for (const QString& message : {CompanyDetails.InvoiceMsgLine1, CompanyDetails.InvoiceMsgLine2,
                                           CompanyDetails.InvoiceMsgLine3}) {
                e.ColumnSet(0);
                out.Print(message);
            }

            const InvoiceRecord& inv = d.invoice;
            // E.g. a SubTotal of 100.00 and a TaxTotal of 15.00 give 115.00; with 40.00 paid,
            // Total Due is 75.00.
            const double invoiceTotal = Money::cents(inv.SubTotal + inv.TaxTotal);
            // Back to the top of the message rows, so the totals print to the right of the three
            // messages.
            out.CurrentY = rowsTop;
            totalRowPrint(QStringLiteral("Sub Total:"), inv.SubTotal);
            totalRowPrint(CompanyDetails.TaxHeading + QLatin1Char(' ') + Formats::plain(inv.TaxRate) + QStringLiteral("% :"),
                          inv.TaxTotal);
            totalRowPrint(QStringLiteral("Invoice Total:"), invoiceTotal);
            totalRowPrint(QStringLiteral("Amount Paid:"), inv.TotalPayments);
            e.SetFonts(1);
            // A blank line sets Total Due apart.
            out.Print();
            totalRowPrint(QStringLiteral("Total Due:"), Money::cents(invoiceTotal - inv.TotalPayments));
        } catch (...) {
            ErrorReport(QString(), QString(), 0, QStringLiteral("PRN002"));
        }
    }

private:
    void titleBlockPrint()
    {
        const InvoiceRecord& inv = d.invoice;
        // The discount and payment term go into the customer band from column 75 only when a
        // discount is given.
        if (inv.Discount > 0)
            BlockPrint(e, HeaderBlockOf(e, 75, 100, HeaderBand::Customer),
                       {{QStringLiteral("Discount: ") + Formats::plain(inv.Discount) + QStringLiteral("%")},
                        {d.parties.customer.PaymentTerm}});

        // Back to the page top, since BlockPrint leaves y under its last line.
        out.CurrentY = double(e.PageTop);
        QFont font = out.Font();
        const double size = font.pointSizeF();
        e.ColumnSet(75);
        font.setPointSizeF(22);
        out.SetFont(font);
        // A negative grand total prints the credit title instead of the invoice title, at 22
        // points, and then the size is restored.
        out.Print(inv.GrandTotal < 0 ? CompanyDetails.CreditTitle : CompanyDetails.InvoiceTitle);
        font.setPointSizeF(size);
        out.SetFont(font);
        e.ColumnSet(75);
        out.Print(QStringLiteral("Number: ") + Formats::plain(inv.InvoiceNumber) + QStringLiteral("    Page: ")
                  + QString::number(e.PageNumber));
        e.ColumnSet(75);
        out.Print(QStringLiteral("Date: ") + Formats::shortDate(inv.InvoiceDate));

        out.CurrentY = double(e.DetailTop);
        e.SetFonts(2);
        e.ColumnSet(0);
        out.Print(QStringLiteral("PRODUCT/SERVICE"), LineEnd::Stay);
        e.ColumnSet(35);
        // The headings use the same columns and justified widths (10, 10, 6, 15) as linePrint, so
        // the values line up under them.
        out.Print(PrintEngine::RightJustify(QStringLiteral("QUANTITY"), 10), LineEnd::Stay);
        e.ColumnSet(55);
        out.Print(PrintEngine::RightJustify(QStringLiteral("UNIT PRICE"), 10), LineEnd::Stay);
        e.ColumnSet(70);
        out.Print(PrintEngine::RightJustify(CompanyDetails.TaxHeading, 6), LineEnd::Stay);
        e.ColumnSet(80);
        out.Print(PrintEngine::RightJustify(QStringLiteral("LINE TOTAL"), 15));
    }

    void linePrint(const InvoiceLineRecord& line)
    {
        // The whole text, wrapped to end a blank short of the quantity column; the page
        // break counts every wrapped line, plus room for the continuation text.
        e.SetFonts(2);
        const double width = e.ColumnX(35) - e.ColumnX(0) - out.TextWidth(QStringLiteral(" "));
        const QStringList wrapped = WrapText(out, line.InvoiceLine, width);
        const double lineHeight = out.TextHeight();
        // E.g. a text that wraps to 3 lines of height 200 asks for 800: the three lines plus one
        // more.
        if (e.PageBreakCheck(long(wrapped.size() * lineHeight + lineHeight)))
            PageHeaderPrint();
        // Set again because a new page header changes the font.
        e.SetFonts(2);

        e.ColumnSet(0);
        // The first wrapped line shares its row with the figures; Stay keeps y so each column
        // prints on that row, and only the line total ends it.
        out.Print(wrapped.first(), LineEnd::Stay);
        e.ColumnSet(35);
        // A quantity of 0 leaves the column blank.
        out.Print(PrintEngine::RightJustify(line.Quantity == 0 ? QString() : Formats::plain(line.Quantity), 10),
                  LineEnd::Stay);
        e.ColumnSet(55);
        out.Print(PrintEngine::RightJustify(Formats::fixed(line.UnitPrice), 10), LineEnd::Stay);
        e.ColumnSet(70);
        out.Print(PrintEngine::RightJustify(Formats::yesNo(line.Taxable), 6), LineEnd::Stay);
        e.ColumnSet(80);
        out.Print(PrintEngine::RightJustify(Formats::currency(line.LineTotal), 15));
        // The remaining wrapped lines print under the text column, below the figures.
        for (qsizetype i = 1; i < wrapped.size(); ++i) {
            e.ColumnSet(0);
            out.Print(wrapped.at(i));
        }
    }

    void totalRowPrint(const QString& label, double amount)
    {
        // Labels print in font 1 from column 68; amounts print in font 2, right-justified to 15 in
        // column 80, and end the row.
        e.SetFonts(1);
        e.ColumnSet(68);
        out.Print(label, LineEnd::Stay);
        e.SetFonts(2);
        e.ColumnSet(80);
        out.Print(PrintEngine::RightJustify(Formats::currency(amount), 15));
    }

    PrintEngine& e;
    PrintSurface& out;
    const InvoiceDocumentData& d;
};
}

bool InvoiceDocumentLoad(long InvoiceId, InvoiceDocumentData& into)
{
    if (!InvoiceGet(InvoiceId))
        return false;
    // Copied from CurrentInvoice, which the successful InvoiceGet made current.
    into.invoice = CurrentInvoice;
    // Copies at most LineCount lines, and never more than InvoiceLines holds.
    into.lines.assign(InvoiceLines.begin(), InvoiceLines.begin() + qMin<qsizetype>(CurrentInvoice.LineCount, qsizetype(InvoiceLines.size())));
    if (!CustomerGet(CurrentInvoice.CustomerId))
        return false;
    into.parties.customer = CurrentCustomer;
    DocumentAddressesLoad(into.parties);
    return true;
}

namespace {
void invoiceFailed()
{
    // The message adds the number and description of the error that is current when it is
    // reported.
    const ErrInfo err = currentError();
    ErrorReport(AppInfo::description() + QStringLiteral(" could not print invoice for the following reason : \n")
                    + QString::number(err.number) + QLatin1Char(' ') + err.description,
                QString(), 0, QStringLiteral("PRN011"));
}
}

void InvoiceDocumentLayout(PrintEngine& engine, const InvoiceDocumentData& data)
{
    try {
        // PrintInit comes first, so each layout starts from a fresh page.
        engine.PrintInit();
        InvoiceLayout layout(engine, data);
        layout.PageHeaderPrint();
        layout.InvoiceLinesPrint();
        layout.InvoiceTotalsPrint();
        // Only a printer job is ended here; a preview surface is left to its caller.
        if (engine.ToPrinter)
            engine.out.EndDoc();
    } catch (...) {
        invoiceFailed();
    }
}

void InvoiceDocumentPrint(PrintEngine& engine, long InvoiceId)
{
    try {
        InvoiceDocumentData data;
        if (InvoiceDocumentLoad(InvoiceId, data))
            InvoiceDocumentLayout(engine, data);
    } catch (...) {
        invoiceFailed();
    }
}
