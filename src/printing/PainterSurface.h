#pragma once
#include "PrintSurface.h"
#include <QPainter>
#include <QSizeF>
#include <functional>

class QPagedPaintDevice;

// The surface over a QPainter: a printer (QPrinter), a PDF file (QPdfWriter) or a page
// picture of the preview (QPicture). The painter is scaled so that one unit is one twip;
// fonts are set in twips too (a point is 20 twips), so measures do not depend on the
// device's resolution.
class PainterSurface : public PrintSurface
{
public:
    // Pages of a printer or PDF writer: the painter is begun on the device here, its pages
    // are the device's pages, and EndDoc ends the painter.
    explicit PainterSurface(QPagedPaintDevice& device);
    // Any other device (a page picture): `area` is the page in twips; `nextPage` is called
    // for NewPage and returns the painter of the next page (begun, unscaled), or nullptr.
    PainterSurface(QPainter& painter, QSizeF area, std::function<QPainter*()> nextPage);
    ~PainterSurface() override;

    // False when the painter could not be begun on the device (a file that cannot be written).
    bool isActive() const;

    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text = QString()) const override;
    void Line(double x1, double y1, double x2, double y2) override;
    void PaintPicture(const QImage& picture, double x, double y, double width, double height) override;
    void EndDoc() override;
    double ScaleWidth() const override { return m_area.width(); }
    double ScaleHeight() const override { return m_area.height(); }

protected:
    void drawText(double x, double y, const QString& text) override;
    void startNewPage() override;

private:
    QFont deviceFont() const;
    void setUpPainter(double dpiX, double dpiY);

    QPainter m_ownPainter;
    QPainter* m_painter = nullptr;
    QPagedPaintDevice* m_paged = nullptr;
    std::function<QPainter*()> m_nextPage;
    QSizeF m_area;
    double m_dpiX = 1440;
    double m_dpiY = 1440;
};
