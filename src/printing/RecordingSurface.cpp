/*
 * Records every draw call, tagged with the current page, into plain vectors and answers lookups
 * over the recorded texts. The base class's NewPage calls startNewPage, which bumps the page
 * number, so records drawn after it carry the next page.
 */
#include "RecordingSurface.h"
#include <QStringList>

double RecordingSurface::pointSize() const
{
    const double size = Font().pointSizeF();
    // A font whose point size is not set (pointSizeF gives -1, e.g. for a pixel-sized font) is
    // measured as 10 points.
    return size > 0 ? size : 10;
}

double RecordingSurface::TextWidth(const QString& text) const
{
    // Characters, not UTF-16 units, so that letters outside the basic plane count once.
    return double(text.toUcs4().size()) * pointSize() * 10;
}

double RecordingSurface::TextHeight(const QString&) const
{
    // The height ignores the text. A 12-point font gives 12 × 24 = 288 twips a line.
    return pointSize() * 24;
}

void RecordingSurface::Line(double x1, double y1, double x2, double y2)
{
    rects.push_back({page, x1, y1, x2, y2});
}

void RecordingSurface::PaintPicture(const QImage&, double x, double y, double width, double height)
{
    pictures.push_back({page, x, y, width, height});
}

void RecordingSurface::drawText(double x, double y, const QString& text)
{
    texts.push_back({page, x, y, text, Font().family(), pointSize(), Font().bold()});
}

QStringList RecordingSurface::textsOf(int onPage) const
{
    QStringList out;
    for (const Text& t : texts) {
        // Page 0 matches every page.
        if (onPage == 0 || t.page == onPage)
            out << t.text;
    }
    return out;
}

const RecordingSurface::Text* RecordingSurface::find(const QString& text, int onPage) const
{
    for (const Text& t : texts) {
        if (t.text == text && (onPage == 0 || t.page == onPage))
            return &t;
    }
    return nullptr;
}

const RecordingSurface::Text* RecordingSurface::findContaining(const QString& part, int onPage) const
{
    for (const Text& t : texts) {
        // This is a substring match, and the first text in drawing order wins.
        if (t.text.contains(part) && (onPage == 0 || t.page == onPage))
            return &t;
    }
    return nullptr;
}
