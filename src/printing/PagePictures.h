#pragma once
#include "PageFrame.h"
#include <QPicture>
#include <QSizeF>
#include <functional>
#include <vector>

class PrintEngine;
class QPagedPaintDevice;

// The pages of a document recorded as pictures for the preview: the same layout routines
// draw on them as on a printer, page by page. Each picture holds one page's printed area
// in twips, drawn with the device scale of the picture; shown on the paper of the frame.
struct PagePictures
{
    QSizeF area;                    // the printed area of one page, twips
    QSizeF paper;                   // the whole sheet, twips
    QPointF origin;                 // where the printed area starts on the sheet, twips
    std::vector<QPicture> pages;    // at least one page once recorded

    // Runs `layout` on an engine over picture pages of the frame, with the company margins.
    static PagePictures record(const PageFrame& frame, const std::function<void(PrintEngine&)>& layout);
    // Twips to the picture's own units (its logical resolution).
    double pictureUnitsPerTwip() const;

    // The pages drawn on the device as one job, one page each. False when the device does
    // not take the job.
    bool paint(QPagedPaintDevice& device) const;
};
