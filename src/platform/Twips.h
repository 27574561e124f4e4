#pragma once

class QWidget;

// Positions and sizes of the layouts are kept in twips (1440 per inch); this converts
// them for the screen's logical dots per inch.
namespace Twips {
int toPixelsX(double twips, const QWidget* w = nullptr);
int toPixelsY(double twips, const QWidget* w = nullptr);
double fromPixelsX(int pixels, const QWidget* w = nullptr);
double fromPixelsY(int pixels, const QWidget* w = nullptr);
double perPixelX(const QWidget* w = nullptr);
double perPixelY(const QWidget* w = nullptr);
}
