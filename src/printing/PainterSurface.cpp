/*
 * Draws the engine's twip-based text, lines and images through a QPainter. The painter is either
 * one this surface begins on a paged device or one handed in for a picture page. Each painter is
 * scaled from twips to device pixels when it is set up, including each one the next-page callback
 * returns, because those start unscaled. Fonts get a pixel size counted in twips, so text measures
 * match on every device.
 */
#include "PainterSurface.h"
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPen>

namespace {
constexpr double kTwipsPerInch = 1440;
constexpr double kTwipsPerPoint = 20;
constexpr double kLineWidth = 15;   // one screen pixel
}

PainterSurface::PainterSurface(QPagedPaintDevice& device) : m_painter(&m_ownPainter), m_paged(&device)
{
    m_dpiX = device.logicalDpiX();
    m_dpiY = device.logicalDpiY();
    // Device pixels to twips: a width of 4960 pixels at 600 dpi is 11904 twips.
    m_area = QSizeF(device.width() * kTwipsPerInch / m_dpiX, device.height() * kTwipsPerInch / m_dpiY);
    if (m_ownPainter.begin(&device))
        setUpPainter(m_dpiX, m_dpiY);
}

PainterSurface::PainterSurface(QPainter& painter, QSizeF area, std::function<QPainter*()> nextPage)
    : m_painter(&painter), m_nextPage(std::move(nextPage)), m_area(area)
{
    // With no device the 1440 dpi defaults stay, so the scale is 1 and one unit is one twip.
    if (painter.device()) {
        m_dpiX = painter.device()->logicalDpiX();
        m_dpiY = painter.device()->logicalDpiY();
    }
    setUpPainter(m_dpiX, m_dpiY);
}

PainterSurface::~PainterSurface()
{
    if (m_ownPainter.isActive())
        m_ownPainter.end();
}

bool PainterSurface::isActive() const
{
    return m_painter && m_painter->isActive();
}

void PainterSurface::setUpPainter(double dpiX, double dpiY)
{
    m_painter->scale(dpiX / kTwipsPerInch, dpiY / kTwipsPerInch);
    m_painter->setPen(QPen(Qt::black, kLineWidth, Qt::SolidLine));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->setRenderHint(QPainter::Antialiasing);
}

QFont PainterSurface::deviceFont() const
{
    QFont f = Font();
    // A font set only in pixels has no point size and is taken as 10 points, which is 200 twips.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : 10;
    f.setPixelSize(qMax(1, qRound(points * kTwipsPerPoint)));
    return f;
}

double PainterSurface::TextWidth(const QString& text) const
{
    return QFontMetricsF(deviceFont()).horizontalAdvance(text);
}

double PainterSurface::TextHeight(const QString&) const
{
    return QFontMetricsF(deviceFont()).height();
}

void PainterSurface::drawText(double x, double y, const QString& text)
{
    if (!isActive())
        return;
    const QFont f = deviceFont();
    m_painter->setFont(f);
    // The engine gives the top of the line, but QPainter draws at the baseline, so the ascent is
    // added.
    m_painter->drawText(QPointF(x, y + QFontMetricsF(f).ascent()), text);
}

void PainterSurface::Line(double x1, double y1, double x2, double y2)
{
    if (isActive())
        m_painter->drawRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
}

void PainterSurface::PaintPicture(const QImage& picture, double x, double y, double width, double height)
{
    if (isActive() && !picture.isNull())
        m_painter->drawImage(QRectF(x, y, width, height), picture);
}

void PainterSurface::startNewPage()
{
    // On a printer or PDF writer the same painter, with its scale, carries on to the device's next
    // page.
    if (m_paged) {
        m_paged->newPage();
        return;
    }
    if (m_nextPage) {
        if (QPainter* next = m_nextPage()) {
            m_painter = next;
            setUpPainter(m_dpiX, m_dpiY);
        }
    }
}

void PainterSurface::EndDoc()
{
    if (m_ownPainter.isActive())
        m_ownPainter.end();
}
