#include "PagePictures.h"
#include "PainterSurface.h"
#include "PrintEngine.h"
#include "masterdata/CompanyDetails.h"
#include <QPagedPaintDevice>
#include <QPainter>

PagePictures PagePictures::record(const PageFrame& frame, const std::function<void(PrintEngine&)>& layout)
{
    PagePictures result;
    const QRectF printed = frame.areaTwips();
    result.area = printed.size();
    result.paper = frame.paperTwips();
    result.origin = printed.topLeft();
    const QSizeF area = result.area;
    // Pictures are appended only while no painter is open on one, so a page is never moved
    // while it is being drawn.
    result.pages.emplace_back();
    QPainter painter(&result.pages.back());
    {
        PainterSurface surface(painter, area, [&]() -> QPainter* {
            painter.end();
            result.pages.emplace_back();
            painter.begin(&result.pages.back());
            return &painter;
        });
        PrintEngine engine(surface, true);
        engine.MarginsSet(CompanyDetails);
        layout(engine);
    }
    if (painter.isActive())
        painter.end();
    return result;
}

double PagePictures::pictureUnitsPerTwip() const
{
    return pages.empty() ? 1.0 : pages.front().logicalDpiX() / 1440.0;
}

bool PagePictures::paint(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // A picture played on a device of another resolution scales itself to it.
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        painter.drawPicture(0, 0, pages[i]);
    }
    return painter.end();
}
