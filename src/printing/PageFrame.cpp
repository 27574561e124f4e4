/*
 * Converts the session page between Qt's page types and the twip grid the layout engine draws on.
 * of() picks paper and inset from a printer layout, with fallbacks; layout() gives the frame to a
 * writer or printer; paperTwips() and areaTwips() give the sizes the picture recording and the
 * preview use. Every length passes through points, at 20 twips each.
 */
#include "PageFrame.h"
#include <QLocale>

namespace {
constexpr double kTwipsPerPoint = 20;
constexpr double kStandardInsetMm = 5;
constexpr double kPointsPerMm = 72 / 25.4;
}

QMarginsF PageFrame::standardInset()
{
    // 5 mm times 72/25.4 is about 14.17 points on each of the four sides.
    const double points = kStandardInsetMm * kPointsPerMm;
    return QMarginsF(points, points, points, points);
}

QPageSize PageFrame::standardPaper()
{
    const bool inches = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageSize(inches ? QPageSize::Letter : QPageSize::A4);
}

PageFrame PageFrame::of(const QPageLayout& printerLayout, bool printerAnswers)
{
    PageFrame frame;
    frame.paper = printerLayout.pageSize().isValid() ? printerLayout.pageSize() : standardPaper();
    frame.inset = printerAnswers ? printerLayout.margins(QPageLayout::Point) : standardInset();
    return frame;
}

QPageLayout PageFrame::layout() const
{
    return QPageLayout(paper, QPageLayout::Portrait, inset, QPageLayout::Point);
}

QSizeF PageFrame::paperTwips() const
{
    return paper.size(QPageSize::Point) * kTwipsPerPoint;
}

QRectF PageFrame::areaTwips() const
{
    const QSizeF whole = paper.size(QPageSize::Point);
    // The paper less the inset on each side: A4 (595 × 842 pt) with 14.17 pt insets leaves about
    // 566.7 × 813.7 pt, or 11333 × 16273 twips.
    const QRectF area(inset.left(), inset.top(), whole.width() - inset.left() - inset.right(),
                      whole.height() - inset.top() - inset.bottom());
    return QRectF(area.topLeft() * kTwipsPerPoint, area.size() * kTwipsPerPoint);
}
