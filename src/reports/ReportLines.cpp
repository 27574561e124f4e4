/*
 * Provides the line writer and the fixed-width line builder that the reports use, together with
 * their heading and closing blocks. LineWriter buffers each line as UTF-8 with a CR LF end and,
 * when given a string, mirrors it there with LF. FixedLine appends padded fields, inserting a
 * blank only where two fields would otherwise touch. endBlock finishes a report with the totals
 * and a final flush of the buffer.
 */
#include "ReportLines.h"
#include "ReportFormat.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include <QIODevice>

namespace ReportFormat {

LineWriter::LineWriter(QIODevice& out, QString* shown) : m_out(out), m_shown(shown)
{
    if (m_shown)
        m_shown->clear();
}

void LineWriter::line(const QString& text)
{
    if (m_shown) {
        *m_shown += text;
        *m_shown += QLatin1Char('\n');
    }
    m_buffer += text.toUtf8();
    m_buffer += "\r\n";
    // The buffer is flushed once it passes 65,536 bytes, so a long report is written in pieces
    // rather than held whole.
    if (m_buffer.size() > (1 << 16))
        flush();
}

void LineWriter::flush()
{
    // A short write throws before the buffer is cleared.
    if (!m_buffer.isEmpty() && m_out.write(m_buffer) != m_buffer.size())
        throw AppError(75, QStringLiteral("The report file cannot be written: ") + m_out.errorString());
    m_buffer.clear();
}

FixedLine& FixedLine::left(const QString& text, int width)
{
    return add(Formats::fixedWidthText(text).leftJustified(width));
}

FixedLine& FixedLine::right(const QString& text, int width)
{
    return add(Formats::fixedWidthText(text).rightJustified(width));
}

FixedLine& FixedLine::add(const QString& field)
{
    const QChar blank(QLatin1Char(' '));
    // A blank goes between two fields only when neither side already has one: "ABC" followed by
    // "DEF" gives "ABC DEF", while a padded "ABC   " followed by "DEF" stays unchanged.
    if (!m_text.isEmpty() && !field.isEmpty() && m_text.back() != blank && field.front() != blank)
        m_text += blank;
    m_text += field;
    return *this;
}

void headingBlock(LineWriter& w, const Heading& h, const QString& title, const QString& headingLine)
{
    w.line();
    w.line();
    w.line(kIndent + Formats::fixedWidthText(h.companyName));
    w.line(kIndent + title + h.dateCaption);
    if (!h.customerCaption.isEmpty())
        w.line(kIndent + QStringLiteral("Customer: ") + Formats::fixedWidthText(h.customerCaption));
    w.line(kIndent + QStringLiteral("As at : ") + Formats::longDate(h.today));
    w.line();
    w.line();
    w.line(headingLine);
}

void endBlock(LineWriter& w, const QString& totals)
{
    w.line();
    w.line(totals);
    w.line();
    w.line(kIndent + QStringLiteral("*** END OF REPORT ***"));
    w.flush();
}

}

