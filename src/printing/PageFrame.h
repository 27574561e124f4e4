#pragma once
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>

// The one page every output of a document is laid out on, whether it goes to paper, to a
// PDF file, to an e-mail or to the preview: the chosen paper, and on it the area that is
// printed on (the paper less the printer's own inset, or a standard 5 mm where no printer
// says). So a PDF or the preview shows the document as the paper will.
struct PageFrame
{
    QPageSize paper;
    QMarginsF inset;   // points

    // The standard inset where no printer gives one.
    static QMarginsF standardInset();
    // The paper a PDF is made on when no printer is chosen: A4, or Letter where the region
    // measures in inches.
    static QPageSize standardPaper();
    // The frame of a printer's page layout: its paper with its own inset when it is a
    // printer that answers, else with the standard inset.
    static PageFrame of(const QPageLayout& printerLayout, bool printerAnswers);

    // Portrait, the inset as margins.
    QPageLayout layout() const;
    // The paper in twips.
    QSizeF paperTwips() const;
    // The printed area on the paper, in twips from the paper's top left corner.
    QRectF areaTwips() const;
};
