#pragma once
#include "PrintSurface.h"
#include <QSizeF>
#include <vector>

// A surface that draws nothing and keeps a list of what was drawn, page by page. Its text
// measure depends only on the font's point size and the number of characters, so layouts
// come out the same on every machine: a character is 10 twips wide per point, a line 24
// twips high per point (a 10-point line: 100 twips a character, 240 a line).
class RecordingSurface : public PrintSurface
{
public:
    struct Text
    {
        int page;
        double x, y;
        QString text;
        QString family;
        double pointSize;
        bool bold;
    };
    struct Rect
    {
        int page;
        double x1, y1, x2, y2;
    };
    struct Picture
    {
        int page;
        double x, y, width, height;
    };

    explicit RecordingSurface(QSizeF area = QSizeF(11000, 16000)) : m_area(area) {}

    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text = QString()) const override;
    void Line(double x1, double y1, double x2, double y2) override;
    void PaintPicture(const QImage& picture, double x, double y, double width, double height) override;
    void EndDoc() override { ++endDocs; }
    double ScaleWidth() const override { return m_area.width(); }
    double ScaleHeight() const override { return m_area.height(); }

    int page = 1;          // the page being drawn, from 1
    int endDocs = 0;
    std::vector<Text> texts;
    std::vector<Rect> rects;
    std::vector<Picture> pictures;

    // The texts of one page, or of every page when page is 0.
    QStringList textsOf(int onPage = 0) const;
    // The first recorded text equal to `text` (nullptr when none).
    const Text* find(const QString& text, int onPage = 0) const;
    // The first recorded text that contains `part`.
    const Text* findContaining(const QString& part, int onPage = 0) const;

protected:
    void drawText(double x, double y, const QString& text) override;
    void startNewPage() override { ++page; }

private:
    double pointSize() const;
    QSizeF m_area;
};
