/*
 * Turns the rows of a report recordset into delimited UTF-8 records and writes them to a file
 * through ReportFormat::writeFileSafely. columns gives the field list for the report type. For
 * each line, record walks that list, passes each value through valueOf (capped to the report width
 * and stripped of blanks) and then through field (quoting and the formula guard), and appends a CR
 * LF record to a byte buffer. DataExport checks the report type and the separator before any file
 * is touched. It then writes the optional header and each row, flushing the buffer once it passes
 * 64 KiB and once more at the end.
 */
#include "DataExport.h"
#include "ReportFormat.h"
#include "database/Recordset.h"
#include "platform/AppError.h"
#include <QIODevice>

namespace DataExport {
namespace {
// One output column: the member pointer picks the ReportLine string that fills it, and isText
// marks the values that get the formula guard in field.
struct Column
{
    QString ReportLine::*field;
    bool isText;
};

// Type 0 gives the seven invoice columns and any other value gives the five payment columns, in
// record order. DataExport only ever passes 0 or 1. Both lists are built once, on the first call.
const QList<Column>& columns(int type)
{
    static const QList<Column> invoices{{&ReportLine::InvoiceNumber, false}, {&ReportLine::InvoiceDate, false},
                                        {&ReportLine::CustomerRef, true},    {&ReportLine::SubTotal, false},
                                        {&ReportLine::TaxTotal, false},      {&ReportLine::GrandTotal, false},
                                        {&ReportLine::Amount, false}};
    static const QList<Column> payments{{&ReportLine::InvoiceNumber, false}, {&ReportLine::CustomerRef, true},
                                        {&ReportLine::PaymentDate, false},   {&ReportLine::Amount, false},
                                        {&ReportLine::PaymentText, true}};
    return type == 0 ? invoices : payments;
}

// Text fields keep the report's widths; the blanks around a value are not data. Only
// blanks go: a line break or tab stored in a text stays as it is, and quoting carries it.
QString valueOf(const ReportLine& l, const Column& c)
{
    // The value is capped to the report width before trimming, so the trim works on the text the
    // report would show.
    QString v = l.*c.field;
    if (c.field == &ReportLine::CustomerRef)
        v = v.left(ReportFormat::kFieldWidth);
    else if (c.field == &ReportLine::PaymentText)
        v = v.left(ReportFormat::kPaymentTextWidth);
    const QChar blank(QLatin1Char(' '));
    // Two indexes close in from both ends: for "  AB " begin stops at 2 and end at 4, so mid(2, 2)
    // gives "AB". A value made only of blanks meets at begin == end and comes out empty.
    qsizetype begin = 0, end = v.size();
    while (begin < end && v.at(begin) == blank)
        ++begin;
    while (end > begin && v.at(end - 1) == blank)
        --end;
    return v.mid(begin, end - begin);
}

// Each value except the first is preceded by the separator, so an empty separator runs the values
// together. The reserve only avoids early reallocation.
void record(QByteArray& into, const ReportLine& l, int type, const QString& separator, bool header)
{
    QString out;
    out.reserve(128);
    bool first = true;
    for (const Column& c : columns(type)) {
        if (!first)
            out += separator;
        first = false;
        // The header record turns the formula guard off, so headings keep their text as written.
        out += field(valueOf(l, c), separator, c.isText && !header);
    }
    // Every record ends with CR LF, including the last one.
    out += QStringLiteral("\r\n");
    into += out.toUtf8();
}
}

// "" is accepted and anything longer than one character is refused. A double quote, CR or LF would
// clash with the quoting or with the record ends, so ";" passes but "\"" fails.
bool isUsableSeparator(const QString& separator)
{
    if (separator.isEmpty())
        return true;
    if (separator.size() != 1)
        return false;
    const QChar c = separator.front();
    return c != QLatin1Char('"') && c != QLatin1Char('\r') && c != QLatin1Char('\n');
}

QString field(const QString& value, const QString& separator, bool isText)
{
    QString v = value;
    // The separator test is skipped when there is no separator.
    bool quote = (!separator.isEmpty() && v.contains(separator)) || v.contains(QLatin1Char('"'))
        || v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\n'));
    // A text value starting with a formula character is prefixed and quoted: =SUM(A1) is written
    // as "'=SUM(A1)".
    if (isText && !v.isEmpty()) {
        const QChar c = v.front();
        if (c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
            || c == QLatin1Char('\t') || c == QLatin1Char('\r')) {
            v.prepend(QLatin1Char('\''));
            quote = true;
        }
    }
    if (!quote)
        return v;
    // Inner quotes are doubled, so a"b becomes "a""b".
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

long DataExport(Recordset& rs, int reportType, const QString& path, bool includeHeader, const QString& separator,
                const QString& taxHeading)
{
    // Both checks throw before writeFileSafely runs, so a bad call never opens the target.
    if (reportType != 0 && reportType != 1)
        throw AppError(5, QStringLiteral("Can't find report : ") + QString::number(reportType));
    if (!isUsableSeparator(separator))
        throw AppError(5, QStringLiteral("The separator must be one character other than a double quote."));
    long rows = 0;
    ReportFormat::writeFileSafely(path, [&](QIODevice& out) {
        QByteArray buffer;
        // The buffer is cleared only after the whole write succeeds. A short write throws,
        // carrying the device's error text.
        const auto flush = [&] {
            if (out.write(buffer) != buffer.size())
                throw AppError(75, QStringLiteral("The export file cannot be written: ") + out.errorString());
            buffer.clear();
        };
        if (includeHeader)
            record(buffer, ReportFormat::ReportAssignHeadings(reportType, taxHeading), reportType, separator, true);
        // The column lookup is built from the recordset only when there are rows, and the walk
        // starts from MoveFirst.
        if (rs.RecordCount() > 0) {
            const ReportFormat::Columns columns(rs);
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                record(buffer, ReportFormat::ReportAssign(reportType, rs, columns), reportType, separator, false);
                ++rows;
                // Once the buffer passes 65,536 bytes it is written out, which keeps memory flat
                // on large reports.
                if (buffer.size() > (1 << 16))
                    flush();
            }
        }
        // Writes what is left: the last rows, a lone header, or nothing at all, since a zero-byte
        // write matches a size of 0.
        flush();
    });
    return rows;
}
}
