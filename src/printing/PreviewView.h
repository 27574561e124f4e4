#pragma once
#include "PagePictures.h"
#include <QAbstractScrollArea>

// The pages of a preview, each on its whole sheet of paper, one under the other on a grey
// desk, at a zoom that fits the width, fits a whole page or shows the page at its real
// size. Page Up and Page Down go from page to page; Home and End to the first and last.
class PreviewView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class Zoom { FitWidth, FitPage, Actual, Custom };

    explicit PreviewView(QWidget* parent = nullptr);

    void setPages(PagePictures pages);
    int pageCount() const { return int(m_pages.pages.size()); }
    // The page at the top of the view, from 1 (0 when there is none).
    int currentPage() const;
    void pageShow(int page);
    // The next (1) or previous (-1) page; back to the top of this page first when its top
    // is out of view.
    void pageStep(int direction);

    void zoomSet(Zoom zoom);
    // Steps the zoom by the factor from what is shown now.
    void zoomBy(double factor);
    Zoom zoom() const { return m_zoom; }
    // Screen pixels (device independent) per twip as shown now.
    double scale() const;

signals:
    void currentPageChanged(int page, int count);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The sheet shown for each page, twips.
    QSizeF sheetTwips() const;
    double pageWidthPx() const;
    double pageHeightPx() const;
    int pageTopPx(int index) const;
    void layoutChanged();

    PagePictures m_pages;
    Zoom m_zoom = Zoom::FitWidth;
    double m_customScale = 0;
    int m_lastReportedPage = -1;
};
