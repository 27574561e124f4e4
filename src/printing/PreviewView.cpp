/*
 * Shows recorded page pictures as whole sheets stacked one under another in a scroll area. All of
 * the geometry comes from one scale in pixels per twip, which depends on the zoom mode and the
 * viewport size. So layoutChanged() must run after the pages, the zoom or the size change, to
 * reset the scroll ranges. Scrolling repaints and reports the current page, and paintEvent draws
 * only the sheets that reach the view, scaling each picture from its own units to the screen.
 */
#include "PreviewView.h"
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace {
constexpr int kGap = 12;              // pixels around and between the pages
constexpr double kTwipsPerInch = 1440;
constexpr double kMinScale = 0.01;    // about a tenth of real size
constexpr double kMaxScale = 0.4;     // about six times real size
}

PreviewView::PreviewView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void PreviewView::setPages(PagePictures pages)
{
    m_pages = std::move(pages);
    m_lastReportedPage = -1;
    layoutChanged();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

double PreviewView::scale() const
{
    const QSizeF sheet = sheetTwips();
    if (sheet.isEmpty())
        return 0;
    // Real size is the logical dpi over 1440: at 96 dpi that is about 0.0667 pixels per twip.
    const double actual = logicalDpiX() / kTwipsPerInch;
    // A floor of one pixel keeps the fit scales positive even in a tiny viewport.
    const double width = std::max(1, viewport()->width() - 2 * kGap);
    const double height = std::max(1, viewport()->height() - 2 * kGap);
    switch (m_zoom) {
    case Zoom::FitWidth:
        return width / sheet.width();
    case Zoom::FitPage:
        return std::min(width / sheet.width(), height / sheet.height());
    case Zoom::Actual:
        return actual;
    case Zoom::Custom:
        break;
    }
    // Custom uses the scale last set by zoomBy.
    return m_customScale;
}

QSizeF PreviewView::sheetTwips() const
{
    // Pictures recorded without a paper size are shown as their printed area alone.
    return m_pages.paper.isEmpty() ? m_pages.area : m_pages.paper;
}

double PreviewView::pageWidthPx() const { return sheetTwips().width() * scale(); }
double PreviewView::pageHeightPx() const { return sheetTwips().height() * scale(); }

int PreviewView::pageTopPx(int index) const
{
    // Index i starts after i sheets and i gaps. At 0.05 px/twip an A4 sheet of 16840 twips is 842
    // px, so index 1 starts at 12 + 854 = 866.
    return kGap + int(std::lround(index * (pageHeightPx() + kGap)));
}

void PreviewView::zoomSet(Zoom zoom)
{
    // Keep the page in view that was there.
    const int page = currentPage();
    m_zoom = zoom;
    layoutChanged();
    if (page > 0)
        pageShow(page);
    viewport()->update();
}

void PreviewView::zoomBy(double factor)
{
    // scale() is read before switching to Custom, so the step starts from what is shown; from a
    // fit scale of 0.05, a factor of 1.25 gives 0.0625, kept within the two limits.
    m_customScale = std::clamp(scale() * factor, kMinScale, kMaxScale);
    zoomSet(Zoom::Custom);
}

void PreviewView::layoutChanged()
{
    const int count = pageCount();
    // pageTopPx(count) is the bottom of the last sheet plus one gap, so the content includes a
    // bottom margin.
    const int contentHeight = count == 0 ? 0 : pageTopPx(count);
    const int contentWidth = int(std::ceil(pageWidthPx())) + 2 * kGap;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    // A scroll of zero distance repaints and re-reports the current page, since the new scale or
    // ranges can change which page is current.
    scrollContentsBy(0, 0);
}

int PreviewView::currentPage() const
{
    const int count = pageCount();
    if (count == 0)
        return 0;
    const double step = pageHeightPx() + kGap;
    if (step <= 0)
        return 1;
    // The page that fills the upper part of the view.
    const double middle = verticalScrollBar()->value() + viewport()->height() / 3.0;
    // With a step of 866, a scroll value of 0 and a view 600 high, the middle is 200 and (200 −
    // 12) / 866 is 0, so page 1.
    return std::clamp(int((middle - kGap) / step) + 1, 1, count);
}

void PreviewView::pageShow(int page)
{
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 1, pageCount());
    // Scrolls so that the gap above the sheet sits at the top of the view.
    verticalScrollBar()->setValue(pageTopPx(page - 1) - kGap);
}

void PreviewView::pageStep(int direction)
{
    const int page = currentPage();
    if (direction > 0)
        pageShow(page + 1);
    else
        pageShow(verticalScrollBar()->value() > pageTopPx(page - 1) - kGap ? page : page - 1);
}

void PreviewView::scrollContentsBy(int, int)
{
    viewport()->update();
    const int page = currentPage();
    // Emits only on a change; setPages resets the last page to -1, so a new document always
    // reports.
    if (page != m_lastReportedPage) {
        m_lastReportedPage = page;
        emit currentPageChanged(page, pageCount());
    }
}

void PreviewView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutChanged();
}

void PreviewView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        pageStep(1);
        return;
    case Qt::Key_PageUp:
        pageStep(-1);
        return;
    case Qt::Key_Home:
        pageShow(1);
        return;
    case Qt::Key_End:
        pageShow(pageCount());
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void PreviewView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int count = pageCount();
    if (count == 0)
        return;
    const double s = scale();
    const double width = pageWidthPx();
    const double height = pageHeightPx();
    const int contentWidth = int(std::ceil(width)) + 2 * kGap;
    // Centred when narrower than the view.
    const double left = (contentWidth < viewport()->width() ? (viewport()->width() - width) / 2.0 : double(kGap))
        - horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    const double step = height + kGap;
    // Starts at the sheet the top of the view falls in and stops at the first sheet below the
    // view, so off-screen pages are not drawn.
    const int first = std::clamp(int((top - kGap) / step), 0, count - 1);
    for (int i = first; i < count; ++i) {
        const double y = pageTopPx(i) - top;
        if (y > viewport()->height())
            break;
        const QRectF page(left, y, width, height);
        p.fillRect(page.translated(3, 3), palette().color(QPalette::Shadow));
        p.fillRect(page, Qt::white);
        p.save();
        p.setClipRect(page);
        // The printed area where it lies on the sheet.
        p.translate(page.topLeft() + (m_pages.paper.isEmpty() ? QPointF() : m_pages.origin * s));
        // Picture units go back to twips and then to pixels: s divided by the picture units per
        // twip.
        p.scale(s / m_pages.pictureUnitsPerTwip(), s / m_pages.pictureUnitsPerTwip());
        p.drawPicture(0, 0, m_pages.pages[size_t(i)]);
        p.restore();
    }
}
