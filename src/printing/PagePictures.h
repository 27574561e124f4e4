#pragma once
#include <QPicture>
#include <QSizeF>
#include <functional>
#include <vector>

class PrintEngine;
class QPagedPaintDevice;

// The pages of a document recorded as pictures for the preview: the same layout routines
// draw on them as on a printer, page by page. Each picture holds one page in twips of
// `area` (the printable area), drawn with the device scale of the picture.
struct PagePictures
{
    QSizeF area;                    // one page, twips
    std::vector<QPicture> pages;    // at least one page once recorded

    // Runs `layout` on an engine over picture pages with the company margins.
    static PagePictures record(QSizeF area, const std::function<void(PrintEngine&)>& layout);
    // Twips to the picture's own units (its logical resolution).
    double pictureUnitsPerTwip() const;

    // The printable area of a printer or PDF writer in twips, as a surface on it measures it.
    static QSizeF areaOf(const QPagedPaintDevice& device);
    // The pages drawn on the device as one job, one page each. False when the device does
    // not take the job.
    bool paint(QPagedPaintDevice& device) const;
};
