/*
 * Turns per-customer ageing rows into the aged receivables report and its delimited export.
 * sortRows sets the row order first. headingLine, customerLine, itemLine and totalsLine each build
 * one fixed-width line through FixedLine with the same left columns, so their columns line up
 * under one another. Spool writes those lines in report order, with the heading block before them
 * and the totals line after them. Export writes the same customer figures as delimited records
 * instead, buffered in memory and passed to writeFileSafely.
 */
#include "AgedReport.h"
#include "DataExport.h"
#include "ReportLines.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "platform/TextOrder.h"
#include <QIODevice>
#include <algorithm>

namespace AgedReport {
namespace {
using Receivables::CustomerAgeing;
using ReportFormat::FixedLine;
constexpr int kNameWidth = 16;

// Amounts without the currency sign and grouping: seven columns of them have to fit the
// width of a page in the report font.
QString amount(double value) { return Formats::fixed(value); }

// Appends each bucket in its stored order, then credit, then total, all right-aligned. The
// customer and totals lines both end with it, so their amount columns match.
FixedLine& amounts(FixedLine& line, const CustomerAgeing& c)
{
    for (double b : c.buckets)
        line.right(amount(b));
    return line.right(amount(c.credit)).right(amount(c.total()));
}
}

// Works on an index list and moves the rows only at the end. The references are views into the
// rows, so the reference order must be computed before any row is moved.
void sortRows(std::vector<CustomerAgeing>& rows, Order order)
{
    std::vector<QStringView> refs;
    refs.reserve(rows.size());
    for (const CustomerAgeing& c : rows)
        refs.emplace_back(c.customerRef);
    // byRef holds row indexes in folded reference order, so case does not change the order.
    std::vector<int> byRef = TextOrder::ascending(refs, TextOrder::Units::Folded);
    // The sort is stable, so customers with equal totals keep their reference order. Example: B
    // 50, A 50 and C 80 come out as C, A, B.
    if (order == Order::ByBalance)
        std::stable_sort(byRef.begin(), byRef.end(),
                         [&rows](int a, int b) { return rows[size_t(a)].total() > rows[size_t(b)].total(); });
    std::vector<CustomerAgeing> sorted;
    sorted.reserve(rows.size());
    // Each row is moved exactly once. The moved-from originals are dropped when `sorted` replaces
    // `rows`.
    for (int i : byRef)
        sorted.push_back(std::move(rows[size_t(i)]));
    rows = std::move(sorted);
}

QString basisCaption(Receivables::Basis basis)
{
    return basis == Receivables::Basis::DueDate ? QStringLiteral(" (age from due date)")
                                                : QStringLiteral(" (age from invoice date)");
}

QString headingLine()
{
    FixedLine line;
    line.left(QStringLiteral("CUST REF")).left(QStringLiteral("NAME"), kNameWidth);
    for (const char* h : {"CURRENT", "1-30 DAYS", "31-60 DAYS", "61-90 DAYS", "OVER 90", "CREDIT", "TOTAL"})
        line.right(QString::fromLatin1(h));
    return line.text();
}

QString customerLine(const CustomerAgeing& c)
{
    FixedLine line;
    line.leftCut(c.customerRef).leftCut(c.customerName, kNameWidth);
    return amounts(line, c).text();
}

QString itemLine(const Receivables::OpenItem& item)
{
    FixedLine line;
    line.left(QStringLiteral("  ") + Formats::plain(item.invoiceNumber))
        .left(Formats::mediumDate(item.invoiceDate) + QString::number(item.days).rightJustified(6) + QLatin1Char('d'),
              kNameWidth);
    // Each bucket column is blank except the one the item's bucket indexes. For example, an
    // invoice in bucket 2 with 40 open shows 40 in the third age column. A credit item leaves
    // every bucket blank and puts its open amount in the credit column instead.
    for (int b = 0; b < Receivables::BucketCount; ++b)
        line.right(!item.isCredit() && item.bucket == b ? amount(item.open) : QString());
    return line.right(item.isCredit() ? amount(item.open) : QString()).text();
}

QString totalsLine(const CustomerAgeing& totals)
{
    FixedLine line;
    line.left(QString()).left(QStringLiteral("Totals:"), kNameWidth);
    return amounts(line, totals).text();
}

// With withItems, each customer line is followed by its open invoices and a blank line. The totals
// cover all rows either way. The return value counts customers, not lines.
qint64 Spool(const std::vector<CustomerAgeing>& rows, const ReportFormat::Heading& heading, bool withItems,
             QIODevice& out, QString* shown)
{
    ReportFormat::LineWriter w(out, shown);
    ReportFormat::headingBlock(w, heading, QStringLiteral("Aged Receivables: "), headingLine());
    if (withItems)
        w.line(FixedLine().left(QStringLiteral("  INVOICE")).left(QStringLiteral("DATE        AGE"), kNameWidth).text());
    for (const CustomerAgeing& c : rows) {
        w.line(customerLine(c));
        if (!withItems)
            continue;
        for (const Receivables::OpenItem& item : c.items)
            w.line(itemLine(item));
        w.line();
    }
    ReportFormat::endBlock(w, totalsLine(Receivables::Totals(rows)));
    return qint64(rows.size());
}

long Export(const std::vector<CustomerAgeing>& rows, const QString& path, bool includeHeader,
            const QString& separator)
{
    if (!DataExport::isUsableSeparator(separator))
        throw AppError(5, QStringLiteral("The separator must be one character other than a double quote."));
    // The first `textFields` fields are written as text and the rest as numbers. Each record ends
    // in CR LF and is encoded as UTF-8. The header record passes 0 text fields.
    const auto record = [&separator](const QStringList& texts, int textFields) {
        QString out;
        for (int i = 0; i < texts.size(); ++i) {
            if (i > 0)
                out += separator;
            out += DataExport::field(texts.at(i), separator, i < textFields);
        }
        return (out + QStringLiteral("\r\n")).toUtf8();
    };
    // Two fixed decimals with no grouping, so 1234.5 becomes "1234.50".
    const auto number = [](double v) { return QString::number(v, 'f', 2); };
    long written = 0;
    ReportFormat::writeFileSafely(path, [&](QIODevice& out) {
        QByteArray buffer;
        if (includeHeader)
            buffer += record({QStringLiteral("CUST REF"), QStringLiteral("NAME"), QStringLiteral("CURRENT"),
                              QStringLiteral("1-30 DAYS"), QStringLiteral("31-60 DAYS"), QStringLiteral("61-90 DAYS"),
                              QStringLiteral("OVER 90"), QStringLiteral("CREDIT"), QStringLiteral("TOTAL")},
                             0);
        for (const CustomerAgeing& c : rows) {
            QStringList texts{c.customerRef.trimmed(), c.customerName.trimmed()};
            for (double b : c.buckets)
                texts << number(b);
            texts << number(c.credit) << number(c.total());
            buffer += record(texts, 2);
            ++written;
            // The buffer goes to the device each time it passes 64 KiB, which keeps memory bounded
            // on long lists. A short write raises AppError 75.
            if (buffer.size() > (1 << 16)) {
                if (out.write(buffer) != buffer.size())
                    throw AppError(75, QStringLiteral("The export file cannot be written: ") + out.errorString());
                buffer.clear();
            }
        }
        // Writes whatever is left, which may be nothing.
        if (out.write(buffer) != buffer.size())
            throw AppError(75, QStringLiteral("The export file cannot be written: ") + out.errorString());
    });
    return written;
}
}
