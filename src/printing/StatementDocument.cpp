/*
 * Loads one customer's statement data and lays it out on a print engine. StatementDocumentLoad
 * picks a balance-forward account, open items as at a past day, or today's open items, depending
 * on the choice. StatementLayout then prints the header, the lines, the ageing block and the boxed
 * footer, in that order, reading only the loaded data. StatementDocumentPrint wraps load and
 * layout for one customer and reports failures. StatementsPrint runs it over many customers,
 * starting each after the first on a new page, and tells the progress callback after each.
 */
#include "StatementDocument.h"
#include "PrintEngine.h"
#include "PrintSurface.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "payments/AccountBalance.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include "shell/Errors.h"
#include <algorithm>
#include <cmath>

namespace {
using LineEnd = PrintSurface::LineEnd;

// Amounts are rounded to cents and right-justified in 12 characters, so the column edges line up
// in the fixed font.
QString amountText(double value)
{
    return PrintEngine::RightJustify(Formats::currency(Money::cents(value)), 12);
}

// Invoice numbers are right-justified in 8 characters, the width of the NUMBER heading.
QString numberText(double invoiceNumber)
{
    return PrintEngine::RightJustify(Formats::plain(invoiceNumber), 8);
}

// Holds references to the engine, its surface and the loaded data, so the data must outlive the
// layout. Each printing step checks for a page break first and reprints the header. The row
// printers set the fixed font (2) again after every header.
class StatementLayout
{
public:
    StatementLayout(PrintEngine& engine, const StatementDocumentData& data) : e(engine), out(engine.out), d(data) {}

    void PageHeaderPrint()
    {
        ::PageHeaderPrint(e, d.parties, [this] { titleBlockPrint(); });
    }

    void StatementLinesPrint()
    {
        // An exception is reported as PRN005 and skips the remaining lines only. The ageing block
        // and footer still print.
        try {
            e.SetFonts(2);
            // A balance-forward statement prints dated movements instead of open invoice rows.
            if (d.choice.kind == StatementChoice::BalanceForward) {
                movementsPrint();
                return;
            }
            for (const StatementRecord& row : d.rows) {
                // Compared in cents: a paid invoice whose sums differ by binary dust is closed.
                if (PrintSettings.PrintOpenItemsOnly && Money::sameCents(row.GrandTotal, row.TotalPayments))
                    continue;
                rowPrint(row);
                // A row's payment history follows directly under its invoice row.
                if (PrintSettings.PrintPaymentHistory)
                    PaymentHistoryPrint(row.InvoiceNumber, row.InvoiceId);
            }
        } catch (...) {
            ErrorReport(QString(), QString(), 0, QStringLiteral("PRN005"));
        }
    }

    void PaymentHistoryPrint(double InvoiceNumber, long InvoiceId)
    {
        try {
            e.SetFonts(2);
            // An invoice with no loaded payments prints no history rows.
            const auto found = d.payments.find(InvoiceId);
            if (found == d.payments.end())
                return;
            for (const PaymentRecord& payment : found->second) {
                // The break check asks for no extra height, so it only checks whether one more row
                // fits.
                if (e.PageBreakCheck(0)) {
                    PageHeaderPrint();
                    e.SetFonts(2);
                }
                e.ColumnSet(0);
                // Each payment row repeats its invoice number, so the row stays tied to its
                // invoice across a page break.
                out.Print(numberText(InvoiceNumber), LineEnd::Stay);
                e.ColumnSet(12);
                out.Print(QStringLiteral("PAYMENT:"), LineEnd::Stay);
                e.ColumnSet(25);
                out.Print(Formats::mediumDate(payment.PaymentDate), LineEnd::Stay);
                e.ColumnSet(60);
                out.Print(amountText(payment.PaymentAmount));
            }
        } catch (...) {
            ErrorReport(QString(), QString(), 0, QStringLiteral("PRN022"));
        }
    }

    // The balance brought forward, then each movement of the period with the balance after it.
    void movementsPrint()
    {
        const BalanceForward::Account& a = d.account;
        // The running balance adds each movement's effect and is rounded to cents after every
        // step. For example, an effect of 50.00 on 100.00 gives 150.00, and rounding never
        // accumulates.
        double balance = a.broughtForward;
        // The opening row is dated the day before the period's first day.
        movementRow(QString(), QStringLiteral("BALANCE FORWARD"), a.from.addDays(-1), QString(), QString(), balance);
        for (const BalanceForward::Movement& m : a.movements) {
            balance = Money::cents(balance + m.effect());
            const bool payment = m.kind == BalanceForward::Movement::Payment;
            const QString item = payment ? QStringLiteral("PAYMENT:")
                                 : m.kind == BalanceForward::Movement::Credit ? QStringLiteral("CREDIT:")
                                                                              : QStringLiteral("INVOICE:");
            // Payments fill the payments column and leave charges blank. Invoices and credits fill
            // the charges column instead.
            movementRow(numberText(m.invoiceNumber), item, m.date, payment ? QString() : amountText(m.amount),
                        payment ? amountText(m.amount) : QString(), balance);
        }
    }

    void movementRow(const QString& number, const QString& item, const QDate& date, const QString& charge,
                     const QString& payment, double balance)
    {
        if (e.PageBreakCheck(0)) {
            PageHeaderPrint();
            e.SetFonts(2);
        }
        e.ColumnSet(0);
        out.Print(number, LineEnd::Stay);
        e.ColumnSet(12);
        out.Print(item, LineEnd::Stay);
        // An item longer than 12 characters, such as "BALANCE FORWARD" with 15, pushes the date to
        // column 32 so the two don't overlap.
        e.ColumnSet(item.size() > 12 ? 32 : 25);
        out.Print(Formats::mediumDate(date), LineEnd::Stay);
        e.ColumnSet(40);
        out.Print(PrintEngine::RightJustify(charge, 12), LineEnd::Stay);
        e.ColumnSet(60);
        out.Print(PrintEngine::RightJustify(payment, 12), LineEnd::Stay);
        e.ColumnSet(80);
        out.Print(amountText(balance));
    }

    // Under the rows: what the customer owed on the statement's day by age, and the credit.
    void ageingPrint()
    {
        // Only the loaders that set showAgeing print this block. The today path leaves it off.
        if (!d.showAgeing)
            return;
        try {
            e.SetFonts(2);
            // The check reserves four fixed-font lines, so the blank line, the captions and the
            // amounts never split across pages.
            if (e.PageBreakCheck(long(std::ceil(4 * out.TextHeight(QStringLiteral("PRINT")))))) {
                PageHeaderPrint();
                e.SetFonts(2);
            }
            out.Print();
            const Receivables::CustomerAgeing& a = d.agedAtDay;
            // Wide enough for an amount in the millions, with a blank before it.
            constexpr int kAgeWidth = 14;
            const QString captions[] = {QStringLiteral("CURRENT"),    QStringLiteral("1-30 DAYS"),
                                        QStringLiteral("31-60 DAYS"), QStringLiteral("61-90 DAYS"),
                                        QStringLiteral("OVER 90"),    QStringLiteral("CREDIT")};
            // Six columns 16 apart sit at 0, 16, 32, 48, 64 and 80. The sixth ends the line.
            for (int i = 0; i < 6; ++i) {
                e.ColumnSet(i * 16);
                out.Print(PrintEngine::RightJustify(captions[i], kAgeWidth), i < 5 ? LineEnd::Stay : LineEnd::End);
            }
            for (int i = 0; i < 6; ++i) {
                e.ColumnSet(i * 16);
                // The first five amounts come from the age buckets, and the sixth from the credit.
                const double amount = i < 5 ? a.buckets[size_t(i)] : a.credit;
                out.Print(PrintEngine::RightJustify(Formats::currency(Money::cents(amount)), kAgeWidth),
                          i < 5 ? LineEnd::Stay : LineEnd::End);
            }
        } catch (...) {
            ErrorReport(QString(), QString(), 0, QStringLiteral("PRN005"));
        }
    }

    void StatementFooterPrint()
    {
        try {
            // The footer is measured before the break check, so a footer that won't fit moves to a
            // new page whole.
            const FooterMeasure m = footerMeasure();
            if (e.PageBreakCheck(long(std::ceil(m.height))))
                PageHeaderPrint();
            e.SetFonts(1);
            // On one long scroll the foot of the last page lies PageNumber pages down.
            const double pageFoot = double(e.PageHeight) * (e.ToPrinter ? 1 : e.PageNumber);
            // The footer starts its own height plus the bottom margin above the foot, so its box
            // ends exactly at the margin.
            const double top = pageFoot - (m.height + double(e.PrinterBottomMargin));
            out.CurrentY = top;
            e.BoxDraw(long(m.height));
            // The box is drawn from the top first, then the position returns to the top to print
            // inside it.
            out.CurrentY = top;
            out.Print();
            for (const QString& message : {CompanyDetails.StatementMsgLine1, CompanyDetails.StatementMsgLine2,
                                           CompanyDetails.StatementMsgLine3}) {
                e.ColumnSet(0);
                out.Print(message);
            }
            e.SetFonts(1);
            // What the total is of stands on its line, apart from the messages.
            if (d.ageing > 0)
                out.Print();
            // This is where the total row starts, so the second total can be placed one total row
            // below it.
            const double totalTop = out.CurrentY;
            if (d.ageing > 0) {
                e.ColumnSet(0);
                out.Print(QStringLiteral("Invoices more than %1 days old").arg(d.ageing), LineEnd::Stay);
            }
            e.ColumnSet(70);
            out.Print(QStringLiteral("Total Due:"), LineEnd::Stay);
            // The right edge of "Total Due:" is kept to align the second label under it.
            const double labelEnd = out.CurrentX;
            e.SetFonts(2);
            e.ColumnSet(80);
            out.Print(amountText(d.totalDue));
            if (d.ageing > 0) {
                // The second total is placed by the measured total row and not by the current
                // line, because the label and the amount use different fonts.
                out.CurrentY = totalTop + m.totalRow;
                e.SetFonts(1);
                // Its colon under the one of "Total Due:".
                const QString label = QStringLiteral("Account Balance:");
                // For example, with the label's end at 9000 and a label width of 2400, the label
                // starts at 6600.
                out.CurrentX = labelEnd - out.TextWidth(label);
                out.Print(label, LineEnd::Stay);
                e.SetFonts(2);
                e.ColumnSet(80);
                out.Print(amountText(d.accountBalance));
            }
        } catch (...) {
            ErrorReport(QString(), QString(), 0, QStringLiteral("PRN003"));
        }
    }

private:
    struct FooterMeasure
    {
        double height;     // the footer with its box
        double totalRow;   // one line of a total: a label in the normal font, the amount in the fixed
    };

    // The footer holds an empty line, the three messages (and an empty line under an
    // ageing choice) and its totals, with half a line to spare below them; it is never
    // shorter than the box at the invoice's foot. Its box is as tall as the footer, so it
    // ends at the bottom margin.
    FooterMeasure footerMeasure()
    {
        // The 1850-twip box is the footer's minimum height.
        constexpr double kBoxHeight = 1850;
        // The current font is saved and restored, because measuring switches between fonts 1 and
        // 2.
        const QFont current = out.Font();
        e.SetFonts(1);
        const double normal = out.TextHeight(QStringLiteral("PRINT"));
        e.SetFonts(2);
        const double totalRow = std::max(normal, out.TextHeight(QStringLiteral("PRINT")));
        out.SetFont(current);
        const bool aged = d.ageing > 0;
        // With 240-twip lines and no ageing, 4.5 × 240 + 240 = 1320, so the 1850 minimum applies.
        // With ageing it is 5.5 × 240 + 480 = 1800, still 1850.
        const double lines = (aged ? 5.5 : 4.5) * normal + (aged ? 2 : 1) * totalRow;
        return {std::max(kBoxHeight, lines), totalRow};
    }

    void titleBlockPrint()
    {
        out.CurrentY = double(e.PageTop);
        QFont font = out.Font();
        const double size = font.pointSizeF();
        // The title prints at 22 points, then the previous size is put back for the date and page
        // lines.
        font.setPointSizeF(22);
        out.SetFont(font);
        const QString title = QStringLiteral("STATEMENT");
        // Ends flush with the right margin.
        out.CurrentX = out.ScaleWidth() - (out.TextWidth(title) + double(e.PrinterRightMargin));
        out.Print(title);
        font.setPointSizeF(size);
        out.SetFont(font);
        e.ColumnSet(80);
        out.Print(QStringLiteral("Date: ") + Formats::shortDate(d.choice.day()));
        e.ColumnSet(80);
        out.Print(QStringLiteral("Page: ") + QString::number(e.PageNumber));

        // The column headings start at DetailTop, from the left margin, in the fixed font.
        out.CurrentY = double(e.DetailTop);
        e.SetFonts(2);
        out.CurrentX = double(e.PrinterLeftMargin);
        out.Print(PrintEngine::RightJustify(QStringLiteral("NUMBER"), 8), LineEnd::Stay);
        e.ColumnSet(12);
        out.Print(QStringLiteral("ITEM"), LineEnd::Stay);
        e.ColumnSet(25);
        out.Print(QStringLiteral("DATE"), LineEnd::Stay);
        const bool forward = d.choice.kind == StatementChoice::BalanceForward;
        e.ColumnSet(40);
        // Balance-forward headings name charges, payments and the running balance. Open-item
        // headings name the invoice total, the amount paid and the amount due.
        out.Print(PrintEngine::RightJustify(forward ? QStringLiteral("CHARGES") : QStringLiteral("INV. TOTAL"), 12), LineEnd::Stay);
        e.ColumnSet(60);
        out.Print(PrintEngine::RightJustify(forward ? QStringLiteral("PAYMENTS") : QStringLiteral("AMOUNT PAID"), 12), LineEnd::Stay);
        e.ColumnSet(80);
        out.Print(PrintEngine::RightJustify(forward ? QStringLiteral("BALANCE") : QStringLiteral("AMOUNT DUE"), 12));
    }

    void rowPrint(const StatementRecord& row)
    {
        if (e.PageBreakCheck(0)) {
            PageHeaderPrint();
            e.SetFonts(2);
        }
        // The stored total in cents, as the total due counts it, so that the rows add up to
        // it even where the stored sub total and tax hold parts of a cent.
        const double invoiceTotal = Money::cents(row.GrandTotal);
        e.ColumnSet(0);
        out.Print(numberText(row.InvoiceNumber), LineEnd::Stay);
        e.ColumnSet(12);
        // A negative total is labelled as a credit.
        out.Print(row.GrandTotal < 0 ? QStringLiteral("CREDIT:") : QStringLiteral("INVOICE:"), LineEnd::Stay);
        e.ColumnSet(25);
        out.Print(Formats::mediumDate(row.InvoiceDate), LineEnd::Stay);
        e.ColumnSet(40);
        out.Print(amountText(invoiceTotal), LineEnd::Stay);
        // With the history on, the payments follow on rows of their own instead.
        if (!PrintSettings.PrintPaymentHistory) {
            e.ColumnSet(60);
            out.Print(amountText(row.TotalPayments), LineEnd::Stay);
        }
        e.ColumnSet(80);
        // The amount due is the cent-rounded total less the payments.
        out.Print(amountText(invoiceTotal - row.TotalPayments));
    }

    PrintEngine& e;
    PrintSurface& out;
    const StatementDocumentData& d;
};
}

namespace {
// Open items as at a day: the invoices open then with their payments then, highest number
// first, under the ageing choice counted back from that day.
bool asAtLoad(long CustomerId, StatementDocumentData& into)
{
    const QDate day = into.choice.day();
    Database& db = CompanyDatabase::openDb();
    const std::vector<Receivables::CustomerAgeing> aged =
        Receivables::AgedReceivables(db, {day, Receivables::Basis::DueDate, CustomerId, true});
    if (!aged.empty())
        into.agedAtDay = aged.front();
    into.showAgeing = true;
    into.ageing = AgeingDays(PrintSettings.AgeIng);
    // With 30 ageing days, only items with a valid invoice date 30 or more days before the
    // statement's day are listed. With 0 days, every open item is listed.
    const QDate oldEnough = day.addDays(-into.ageing);
    into.rows.clear();
    double due = 0;
    for (const Receivables::OpenItem& item : into.agedAtDay.items) {
        if (into.ageing > 0 && !(item.invoiceDate.isValid() && item.invoiceDate <= oldEnough))
            continue;
        StatementRecord r;
        r.InvoiceId = item.invoiceId;
        r.InvoiceNumber = item.invoiceNumber;
        r.InvoiceDate = item.invoiceDate;
        r.SubTotal = item.total;
        // Both the sub total and the grand total take the item's total.
        r.GrandTotal = item.total;
        r.TotalPayments = item.paid;
        into.rows.push_back(r);
        // The total due sums only the listed items' open amounts. The account balance below covers
        // every aged item.
        due += item.open;
    }
    std::sort(into.rows.begin(), into.rows.end(),
              [](const StatementRecord& a, const StatementRecord& b) { return a.InvoiceNumber > b.InvoiceNumber; });
    // CurrentCustomer is read only after CustomerGet succeeds. If CustomerGet fails, the rows are
    // already filled but the load reports failure.
    if (!CustomerGet(CustomerId))
        return false;
    into.totalDue = Money::cents(due);
    into.accountBalance = into.agedAtDay.total();
    into.parties.customer = CurrentCustomer;
    DocumentAddressesLoad(into.parties);
    into.payments.clear();
    if (PrintSettings.PrintPaymentHistory) {
        for (const StatementRecord& row : into.rows) {
            if (!PaymentsGet(row.InvoiceId))
                continue;
            std::vector<PaymentRecord>& kept = into.payments[row.InvoiceId];
            for (const PaymentRecord& p : PaymentRecords) {
                // Payments after the day are left out, so the history matches the as-at view.
                // Payments without a valid date are kept.
                if (!p.PaymentDate.isValid() || p.PaymentDate <= day)
                    kept.push_back(p);
            }
        }
    }
    return true;
}

bool balanceForwardLoad(long CustomerId, StatementDocumentData& into)
{
    const StatementChoice& c = into.choice;
    into.account = BalanceForward::Load(CompanyDatabase::openDb(), CustomerId, c.from, c.day());
    // The end-of-period ageing serves as both the ageing block and the total due. An ageing of 0
    // keeps the footer to a single total.
    into.agedAtDay = into.account.atEnd;
    into.showAgeing = true;
    into.totalDue = into.account.atEnd.total();
    into.accountBalance = into.totalDue;
    into.ageing = 0;
    // Rows and payments are cleared because the movements come from the loaded account instead.
    into.rows.clear();
    into.payments.clear();
    if (!CustomerGet(CustomerId))
        return false;
    into.parties.customer = CurrentCustomer;
    DocumentAddressesLoad(into.parties);
    return true;
}
}

bool StatementDocumentLoad(long CustomerId, StatementDocumentData& into, const StatementChoice& choice)
{
    into.choice = choice;
    // showAgeing is reset first. Today's path never sets it, so only the other loaders print the
    // ageing block.
    into.showAgeing = false;
    if (choice.kind == StatementChoice::BalanceForward)
        return balanceForwardLoad(CustomerId, into);
    // Any day other than today goes through the as-at loader.
    if (!choice.isToday())
        return asAtLoad(CustomerId, into);
    int count = 0;
    const std::optional<int> ageing = PrintSettings.AgeIng;
    if (!StatementRecordsGet(CustomerId, false, count, ageing))
        return false;
    // Only the first `count` gathered records are kept, clamped to the buffer. A count of 5 with 3
    // records takes 3, and a negative count takes none.
    into.rows.assign(StatementRecords.begin(),
                     StatementRecords.begin() + std::clamp<qsizetype>(count, 0, qsizetype(StatementRecords.size())));
    // The gathering leaves its totals on the customer record, which CustomerGet keeps.
    if (!CustomerGet(CustomerId))
        return false;
    // The total due is the customer's invoiced total less paid, rounded to cents.
    into.totalDue = Money::cents(CurrentCustomer.TotalInvoiced - CurrentCustomer.TotalPaid);
    into.ageing = AgeingDays(PrintSettings.AgeIng);
    // With ageing days set, the account balance is read separately. Without them it equals the
    // total due.
    into.accountBalance = into.ageing > 0 ? Money::cents(AccountBalanceGet(CustomerId)) : into.totalDue;
    into.parties.customer = CurrentCustomer;
    DocumentAddressesLoad(into.parties);
    into.payments.clear();
    if (PrintSettings.PrintPaymentHistory) {
        for (const StatementRecord& row : into.rows) {
            if (PaymentsGet(row.InvoiceId))
                into.payments[row.InvoiceId] = PaymentRecords;
        }
    }
    return true;
}

void StatementDocumentLayout(PrintEngine& engine, const StatementDocumentData& data)
{
    // The order matters: the engine is initialised and the normal font set before the header, and
    // the footer comes last so it is placed after all the rows.
    engine.PrintInit();
    StatementLayout layout(engine, data);
    engine.SetFonts(1);
    layout.PageHeaderPrint();
    layout.StatementLinesPrint();
    layout.ageingPrint();
    layout.StatementFooterPrint();
}

bool StatementDocumentPrint(PrintEngine& engine, long CustomerId, bool newPage, const StatementChoice& choice)
{
    try {
        StatementDocumentData data;
        if (!StatementDocumentLoad(CustomerId, data, choice))
            return false;
        // Only a printer engine gets a new page here. Other engines get no NewPage call between
        // statements.
        if (newPage && engine.ToPrinter)
            engine.out.NewPage();
        StatementDocumentLayout(engine, data);
        return true;
    } catch (...) {
        const ErrInfo err = currentError();
        ErrorReport(AppInfo::description() + QStringLiteral(" could not print statement for the following reason : \n")
                        + QString::number(err.number) + QLatin1Char(' ') + err.description,
                    QString(), 0, QStringLiteral("PRN012"));
        // A failure is reported and answered with false, so a run over many customers goes on with
        // the next one.
        return false;
    }
}

void StatementsPrint(PrintEngine& engine, const std::vector<long>& customers,
                     const std::function<bool(int done, int total)>& progress, const StatementChoice& choice)
{
    bool printed = false;
    const int total = int(customers.size());
    for (int i = 0; i < total; ++i) {
        // `printed` turns true only after a statement loads, so a first customer that fails leaves
        // no blank page before the next.
        if (StatementDocumentPrint(engine, customers[size_t(i)], printed, choice))
            printed = true;
        // Progress is told after every customer, loaded or not. A false answer stops the run, and
        // what was laid out stays.
        if (progress && !progress(i + 1, total))
            break;
    }
    // The whole run is ended with one EndDoc, and only on a printer engine.
    if (engine.ToPrinter)
        engine.out.EndDoc();
}
