#pragma once
#include <QFont>
#include <QString>

class QImage;

// What the print engine draws on: a printer-like page in twips (1440 per inch) measured on
// the printable area, with a current position that text printing moves on. The document
// routines only ever use these members, so the same layout goes to a printer, a PDF file,
// a preview page or a recording for tests.
class PrintSurface
{
public:
    enum class LineEnd { Stay, End };

    virtual ~PrintSurface() = default;

    double CurrentX = 0;
    double CurrentY = 0;

    const QFont& Font() const { return m_font; }
    void SetFont(const QFont& font) { m_font = font; }

    // Prints text with its top at the current position. Stay: the current x moves past the
    // text. End: the current x returns to 0 and the current y moves down one line of the
    // current font (an empty text only ends the line).
    void Print(const QString& text = QString(), LineEnd end = LineEnd::End);

    virtual double TextWidth(const QString& text) const = 0;
    // Height of a line of the current font (the same for every text).
    virtual double TextHeight(const QString& text = QString()) const = 0;
    // The outline of the rectangle with corners (x1, y1) and (x2, y2).
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    // The picture with its top left corner at (x, y), drawn width x height twips.
    virtual void PaintPicture(const QImage& picture, double x, double y, double width, double height) = 0;
    // Ends the page; the next one starts with the position at (0, 0).
    void NewPage();
    virtual void EndDoc() = 0;

    // The printable area.
    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;

protected:
    virtual void drawText(double x, double y, const QString& text) = 0;
    virtual void startNewPage() = 0;

private:
    QFont m_font;
};
