#include "TextWrap.h"
#include "PrintSurface.h"
#include <QRegularExpression>

namespace {
// The parts of a word that each fit within `width`, taken character by character (whole
// characters, so a letter outside the basic plane is never cut in two).
QStringList splitWord(const PrintSurface& out, const QString& word, double width)
{
    QStringList parts;
    QString part;
    for (const uint c : word.toUcs4()) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        if (!part.isEmpty() && out.TextWidth(part + ch) > width) {
            parts << part;
            part.clear();
        }
        part += ch;
    }
    if (!part.isEmpty())
        parts << part;
    return parts;
}
}

QStringList WrapText(const PrintSurface& out, const QString& text, double width)
{
    QStringList lines;
    static const QRegularExpression kBreaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString& paragraph : text.split(kBreaks)) {
        // No room at all (margins wider than the page): the text stays whole.
        if (width <= 0) {
            lines << paragraph;
            continue;
        }
        QString current;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            if (out.TextWidth(joined) <= width) {
                current = joined;
                continue;
            }
            if (!current.isEmpty())
                lines << current;
            QStringList parts = splitWord(out, word, width);
            current = parts.takeLast();
            lines << parts;
        }
        lines << current;
    }
    return lines;
}
