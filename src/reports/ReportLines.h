#pragma once
#include "ReportFormat.h"
#include <QByteArray>
#include <QString>

class QIODevice;

// The pieces every fixed-width text report is made of: lines written in blocks, fields of
// fixed widths, and the heading and end blocks.
namespace ReportFormat {
inline const QString kIndent = QStringLiteral("   ");

// Writes lines in UTF-8 with CR LF, in blocks, so a 100,000-row report is not one
// write call per line.
class LineWriter
{
public:
    LineWriter(QIODevice& out, QString* shown);
    void line(const QString& text = QString());
    void flush();

private:
    QIODevice& m_out;
    QString* m_shown;
    QByteArray m_buffer;
};

// One line of fields, each at least its width. A value wider than its field is written
// whole and moves the later fields right by what it takes, with one blank before the next
// field where its own padding leaves none, so two values never run together. A control
// character of a stored text shows as a blank, so a value never splits or shifts the line.
class FixedLine
{
public:
    explicit FixedLine(const QString& start = kIndent) : m_text(start) {}
    FixedLine& left(const QString& text, int width = kFieldWidth);
    // Cut to the width: the text fields of the report.
    FixedLine& leftCut(const QString& text, int width = kFieldWidth) { return left(text.left(width), width); }
    FixedLine& right(const QString& text, int width = kFieldWidth);
    const QString& text() const { return m_text; }

private:
    FixedLine& add(const QString& field);
    QString m_text;
};

// The company, the report's title with its date caption, the customer when one is chosen,
// the day the report is as at, and the column headings.
void headingBlock(LineWriter& w, const Heading& h, const QString& title, const QString& headingLine);
// The totals line and the end line; flushes.
void endBlock(LineWriter& w, const QString& totals);
}
