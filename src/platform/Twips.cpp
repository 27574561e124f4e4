/*
 * Converts between twips and pixels with the logical dots per inch of the widget's screen, or of
 * the primary screen when the widget is null or has none; 96 dpi is used when no screen is found
 * or it reports a non-positive value.
 */
#include "Twips.h"
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {
constexpr double kTwipsPerInch = 1440.0;

QScreen* screenOf(const QWidget* w)
{
    if (w && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}

double dpiX(const QWidget* w)
{
    const QScreen* s = screenOf(w);
    const double dpi = s ? s->logicalDotsPerInchX() : 0.0;
    return dpi > 0 ? dpi : 96.0;
}

double dpiY(const QWidget* w)
{
    const QScreen* s = screenOf(w);
    const double dpi = s ? s->logicalDotsPerInchY() : 0.0;
    return dpi > 0 ? dpi : 96.0;
}
}

namespace Twips {
// Rounded to the nearest pixel: at 96 dpi a pixel is 15 twips, so 1440 twips give 96 pixels.
int toPixelsX(double twips, const QWidget* w) { return static_cast<int>(std::lround(twips / perPixelX(w))); }
int toPixelsY(double twips, const QWidget* w) { return static_cast<int>(std::lround(twips / perPixelY(w))); }
double fromPixelsX(int pixels, const QWidget* w) { return pixels * perPixelX(w); }
double fromPixelsY(int pixels, const QWidget* w) { return pixels * perPixelY(w); }
double perPixelX(const QWidget* w) { return kTwipsPerInch / dpiX(w); }
double perPixelY(const QWidget* w) { return kTwipsPerInch / dpiY(w); }
}
