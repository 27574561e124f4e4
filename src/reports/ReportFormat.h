#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

class QIODevice;
class Recordset;
class RowScan;

// One row of a text report, each field already formatted, texts as stored (the export
// writes them so). In the fixed-width lines text fields keep their widths (12, the payment
// text 25); numbers, dates and amounts are never cut: one wider than its column makes its
// line longer, with a blank before the next field.
struct ReportLine
{
    QString InvoiceNumber, InvoiceDate, SubTotal, TaxTotal, GrandTotal, CustomerRef, PaymentDate, Amount, PaymentText;
    // The row's amount (amount due or payment), null when the row has none.
    QVariant AmountValue;
};

namespace ReportFormat {
constexpr int kFieldWidth = 12;
constexpr int kPaymentTextWidth = 25;

// A column value as the reports show it: "" for Null, the medium date for a date, the
// plain number for a number, the text otherwise.
QString cellText(const QVariant& v);

// The report's column headings (type 0 invoices, 1 payments).
ReportLine ReportAssignHeadings(int type, const QString& taxHeading);
// Where the report's columns stand in a record set, looked up once rather than per row;
// -1 for a column the query does not deliver (read as Null).
struct Columns
{
    explicit Columns(const Recordset& rs);
    explicit Columns(const RowScan& rows);
    explicit Columns(const std::function<int(const QString&)>& indexOf);
    int InvoiceNumber, InvoiceDate, PaymentDate, CustomerRef, SubTotal, TaxTotal, GrandTotal, TotalPayments,
        PaymentAmount, PaymentText;
};
// The current row of `rs` (a query of that report type); `field` gives a column's value
// by position.
ReportLine ReportAssign(int type, const std::function<QVariant(int)>& field, const Columns& columns);
ReportLine ReportAssign(int type, const Recordset& rs, const Columns& columns);

// The fixed-width lines of the two reports, without line ends; a control character of a
// text shows as a blank.
QString invoiceLine(const ReportLine& l);
QString paymentLine(const ReportLine& l);

// " From: " + first + " To: " + last in the short date form; empty unless both are dates.
QString dateCaption(const QDate& from, const QDate& to);

// What the heading block shows.
struct Heading
{
    QString companyName;
    QString taxHeading;
    QString dateCaption;       // " From: ... To: ...", or empty
    QString customerCaption;   // the customer's name, or empty
    QDate today;
};

// Writes the whole report (heading block, one line per row, totals, end line; CR LF line
// ends, UTF-8) for the rows `rows` reads. With openItemsOnly the invoice report leaves out
// rows whose amount due comes to zero cents. Totals are the sums of the row values in
// cents, never of the texts. When `shown` is given it receives the same text with LF line
// ends, for the window that shows the report without reading the file back. Returns the
// number of rows read. Throws AppError when the device cannot be written.
qint64 InvoicesSpool(RowScan& rows, const Heading& heading, bool openItemsOnly, QIODevice& out, QString* shown = nullptr);
qint64 PaymentsSpool(RowScan& rows, const Heading& heading, QIODevice& out, QString* shown = nullptr);

// Writes `write`'s output to `path` through a temporary file renamed into place, so a
// failure leaves any earlier file whole. Throws AppError on failure.
void writeFileSafely(const QString& path, const std::function<void(QIODevice&)>& write);
}
