#include "PagePictures.h"
#include "PainterSurface.h"
#include "PrintEngine.h"
#include "masterdata/CompanyDetails.h"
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
