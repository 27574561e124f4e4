/*
 * Turns the rows of invoice and payment queries into fixed-width text reports. Columns looks up
 * each needed column by name once. ReportAssign then formats one row into a ReportLine, and
 * invoiceLine or paymentLine lays its fields out with FixedLine. The two spool functions loop over
 * a RowScan and write the heading block, one line per row, and a totals line through a LineWriter.
 * Their running totals are kept in cents from the row values rather than from the formatted texts.
 * writeFileSafely lets a caller write a report file through QSaveFile.
 */
#include "ReportFormat.h"
#include "ReportLines.h"
#include "database/Recordset.h"
#include "database/RowScan.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include <QDateTime>
#include <QIODevice>
#include <QSaveFile>
#include <functional>

namespace ReportFormat {
namespace {
// Null gives an empty text, so a missing amount leaves its column blank rather than showing zero.
QString amountText(const QVariant& v)
{
    return v.isNull() ? QString() : Formats::currency(v.toDouble());
}
}

// Date-times show only their date. Every type other than dates and floating-point numbers,
// integers included, uses QVariant's own text.
QString cellText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return Formats::mediumDate(v.toDate());
    case QMetaType::QDateTime:
        return Formats::mediumDate(v.toDateTime().date());
    case QMetaType::Double:
    case QMetaType::Float:
        return Formats::plain(v.toDouble());
    default:
        return v.toString();
    }
}

QString dateCaption(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid())
        return QString();
    return QStringLiteral(" From: ") + Formats::shortDate(from) + QStringLiteral(" To: ") + Formats::shortDate(to);
}

// Type 0 gives the invoice headings, and any other value gives the payment headings. The tax
// heading is upper-cased, so "vat" gives "INV VAT".
ReportLine ReportAssignHeadings(int type, const QString& taxHeading)
{
    ReportLine l;
    l.InvoiceNumber = QStringLiteral("INVOICE NO");
    l.InvoiceDate = QStringLiteral("INV DATE");
    l.SubTotal = QStringLiteral("INV NET");
    l.TaxTotal = QStringLiteral("INV ") + taxHeading.toUpper();
    l.GrandTotal = QStringLiteral("INV TOTAL");
    l.CustomerRef = QStringLiteral("CUST REF");
    l.PaymentDate = QStringLiteral("PAY DATE");
    l.Amount = type == 0 ? QStringLiteral("AMOUNT DUE") : QStringLiteral("PAY AMOUNT");
    l.PaymentText = type == 0 ? QStringLiteral("PAYMENT TYPE") : QStringLiteral("TEXT");
    return l;
}

// A negative index from `indexOf` marks a column the query lacks, and ReportAssign reads such a
// column as Null.
Columns::Columns(const std::function<int(const QString&)>& indexOf)
    : InvoiceNumber(indexOf(QStringLiteral("InvoiceNumber"))),
      InvoiceDate(indexOf(QStringLiteral("InvoiceDate"))),
      PaymentDate(indexOf(QStringLiteral("PaymentDate"))),
      CustomerRef(indexOf(QStringLiteral("CustomerRef"))),
      SubTotal(indexOf(QStringLiteral("SubTotal"))),
      TaxTotal(indexOf(QStringLiteral("TaxTotal"))),
      GrandTotal(indexOf(QStringLiteral("GrandTotal"))),
      TotalPayments(indexOf(QStringLiteral("TotalPayments"))),
      PaymentAmount(indexOf(QStringLiteral("PaymentAmount"))),
      PaymentText(indexOf(QStringLiteral("PaymentText")))
{
}

// The lambda captures `rs` by reference but is used only during construction, so the record set
// need not outlive the Columns.
Columns::Columns(const Recordset& rs) : Columns([&rs](const QString& name) { return rs.FieldIndex(name); }) {}

Columns::Columns(const RowScan& rows) : Columns([&rows](const QString& name) { return rows.column(name); }) {}

ReportLine ReportAssign(int type, const Recordset& rs, const Columns& c)
{
    return ReportAssign(type, [&rs](int index) { return rs.Field(index); }, c);
}

ReportLine ReportAssign(int type, const std::function<QVariant(int)>& value, const Columns& c)
{
    // A negative index gives Null without calling `value`, so a column absent from the query shows
    // as blank.
    const auto field = [&value](int index) { return index < 0 ? QVariant() : value(index); };
    ReportLine l;
    l.InvoiceNumber = cellText(field(c.InvoiceNumber));
    l.InvoiceDate = cellText(field(c.InvoiceDate));
    l.PaymentDate = cellText(field(c.PaymentDate));
    l.CustomerRef = cellText(field(c.CustomerRef));
    l.SubTotal = amountText(field(c.SubTotal));
    l.TaxTotal = amountText(field(c.TaxTotal));
    const QVariant grand = field(c.GrandTotal);
    l.GrandTotal = amountText(grand);
    // For invoices the amount is what is still owed. A grand total of 120.00 with payments of
    // 20.00 gives 100.00, and a Null TotalPayments converts to 0, leaving 120.00 due.
    if (type == 0) {
        // An invoice without recorded payments owes its whole total.
        l.AmountValue = grand.isNull() ? QVariant() : QVariant(grand.toDouble() - field(c.TotalPayments).toDouble());
    } else {
        // For payments the amount is taken as stored, and a Null amount stays Null.
        l.AmountValue = field(c.PaymentAmount);
        l.PaymentText = cellText(field(c.PaymentText));
    }
    l.Amount = amountText(l.AmountValue);
    return l;
}

// The heading line is built by this same function from ReportAssignHeadings, so headings and data
// always share the column order.
QString invoiceLine(const ReportLine& l)
{
    return FixedLine()
        .left(l.InvoiceNumber)
        .left(l.InvoiceDate)
        .leftCut(l.CustomerRef)
        .right(l.SubTotal)
        .right(l.TaxTotal)
        .right(l.GrandTotal)
        .right(l.Amount)
        .text();
}

// The column order here is also used for the heading line, through ReportAssignHeadings(1, ...).
QString paymentLine(const ReportLine& l)
{
    // The payment text stands one blank after the amount's column.
    return FixedLine()
        .left(l.InvoiceNumber)
        .leftCut(l.CustomerRef)
        .left(l.PaymentDate)
        .right(l.Amount)
        .left(QLatin1Char(' ') + l.PaymentText.left(kPaymentTextWidth), kPaymentTextWidth + 1)
        .text();
}

// Rows that openItemsOnly leaves out still count in the returned number, because `read` grows
// before the check.
qint64 InvoicesSpool(RowScan& rows, const Heading& heading, bool openItemsOnly, QIODevice& out, QString* shown)
{
    LineWriter w(out, shown);
    headingBlock(w, heading, QStringLiteral("Invoices: "), invoiceLine(ReportAssignHeadings(0, heading.taxHeading)));
    double tax = 0, grand = 0, due = 0;
    qint64 read = 0;
    const Columns columns(rows);
    const auto value = [&rows](int index) { return rows.value(index); };
    while (rows.next()) {
        ++read;
        const ReportLine l = ReportAssign(0, value, columns);
        const double amount = Money::cents(l.AmountValue.toDouble());
        // The zero test uses the amount after Money::cents. Only rows that are kept add to the
        // three totals.
        if (openItemsOnly && amount == 0)
            continue;
        // Tax and grand totals come from the raw column numbers, each rounded to cents per row
        // before it is added.
        tax += Money::cents(rows.number(columns.TaxTotal));
        grand += Money::cents(rows.number(columns.GrandTotal));
        due += amount;
        w.line(invoiceLine(l));
    }
    const QString totals = FixedLine(QString(39, QLatin1Char(' ')) + QStringLiteral("   Totals:  "))
                               .right(Formats::currency(Money::cents(tax)))
                               .right(Formats::currency(Money::cents(grand)))
                               .right(Formats::currency(Money::cents(due)))
                               .text();
    endBlock(w, totals);
    return read;
}

// A payment with a Null amount is still printed, with its amount column blank, but adds nothing to
// the total.
qint64 PaymentsSpool(RowScan& rows, const Heading& heading, QIODevice& out, QString* shown)
{
    LineWriter w(out, shown);
    headingBlock(w, heading, QStringLiteral("Payments: "), paymentLine(ReportAssignHeadings(1, heading.taxHeading)));
    double total = 0;
    qint64 read = 0;
    const Columns columns(rows);
    const auto value = [&rows](int index) { return rows.value(index); };
    while (rows.next()) {
        ++read;
        const ReportLine l = ReportAssign(1, value, columns);
        if (!l.AmountValue.isNull())
            total += Money::cents(l.AmountValue.toDouble());
        w.line(paymentLine(l));
    }
    const QString totals = FixedLine(QString(27, QLatin1Char(' ')) + QStringLiteral("   Totals:  "))
                               .right(Formats::currency(Money::cents(total)))
                               .text();
    endBlock(w, totals);
    return read;
}

void writeFileSafely(const QString& path, const std::function<void(QIODevice&)>& write)
{
    // QSaveFile writes to a temporary file. cancelWriting on an exception discards that file
    // before the exception propagates, and a failed commit likewise leaves the earlier file at
    // `path` in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(75, QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    try {
        write(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw AppError(75, QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}
}
