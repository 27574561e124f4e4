#pragma once
#include <QFont>
#include <QMarginsF>
#include <QString>
#include <QStringList>

class PrintSurface;
class QWidget;
struct PrintRequest;

// A text report on paper: line by line in one font, a line that no longer fits at the
// bottom of a page starting the next page.
namespace ReportPrinting {
// The lines of a text file (CR LF or LF), without a last empty line after the final end.
QStringList readLines(const QString& path);
// The fixed report font, kept fixed-pitch when its family is not installed, so the
// columns stay aligned on screen and on paper.
QFont fixedFont();
// Lays the lines out on `surface` in `font` within the margins (twips) and ends the
// document; a control character in a line prints as a blank.
void layOut(PrintSurface& surface, const QStringList& lines, const QFont& font, const QMarginsF& margins = {});
// The text file as a document of the print service, titled `title`, in the fixed report
// font within the company margins. The file is read when the document is laid out.
PrintRequest request(const QString& path, const QString& title);
}

// Prints the text file on the printer in the fixed report font. False when it was not
// printed (no printer, or the file could not be read: reported as "RPT016").
bool ReportPrint(const QString& FilePath);
// Shows the text file in the print preview, from where it prints, or is saved or sent as a PDF.
void ReportPreview(const QString& FilePath, const QString& title, QWidget* parent = nullptr);
