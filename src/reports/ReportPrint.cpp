/*
 * Turns a text report file into a print-service document and sends it to the printer or to the
 * preview. request builds a layout callback from readLines, fixedFont and layOut. The lines are
 * read when request is called, and the font and the printer margins are taken from the engine when
 * the callback runs. ReportPrint and ReportPreview catch any exception from building or running
 * the request and pass it to reportFailed, which reports the error number and description from
 * currentError under the code RPT016.
 */
#include "ReportPrint.h"
#include "masterdata/CompanyDetails.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "platform/Formats.h"
#include "printing/PrintEngine.h"
#include "printing/PrintService.h"
#include "printing/PrintSurface.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>

namespace ReportPrinting {

QStringList readLines(const QString& path)
{
    QFile file(path);
    // Throws AppError 53 with the path and Qt's error text. Both callers in this file catch it and
    // report it as RPT016.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(53, QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    // CR LF is folded to LF before splitting, so a line keeps no trailing CR. A lone CR stays
    // inside its line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A file that ends in a line break splits into one extra empty string. Example: "a\nb\n" gives
    // ["a","b"], and an empty file gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QFont fixedFont()
{
    QFont font = PrintSettings.FixedFont;
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // The chosen font is used as it is only when a family is set and the font Qt resolves for it
    // is fixed-pitch.
    if (!font.family().isEmpty() && QFontInfo(font).fixedPitch())
        return font;
    // No family chosen, or one that is proportional: the columns only line up in a fixed one.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system fixed font keeps the chosen size, bold and italic. A size of zero or less
    // (pointSizeF gives -1 when the size was set in pixels) leaves the system size.
    if (font.pointSizeF() > 0)
        fixed.setPointSizeF(font.pointSizeF());
    fixed.setBold(font.bold());
    fixed.setItalic(font.italic());
    return fixed;
}

void layOut(PrintSurface& surface, const QStringList& lines, const QFont& font, const QMarginsF& margins)
{
    surface.SetFont(font);
    // Each line advances by one text height in the surface's units, and the limit is the page
    // height less the bottom margin.
    const double lineHeight = surface.TextHeight();
    const double bottom = surface.ScaleHeight() - margins.bottom();
    surface.CurrentY = margins.top();
    for (const QString& line : lines) {
        // A page holds at least one line, however small the paper.
        if (surface.CurrentY > margins.top() && surface.CurrentY + lineHeight > bottom) {
            surface.NewPage();
            surface.CurrentY = margins.top();
        }
        surface.CurrentX = margins.left();
        // A tab or stray carriage return in a file's line would move what follows it.
        surface.Print(Formats::fixedWidthText(line));
    }
    // EndDoc is reached even for an empty list of lines.
    surface.EndDoc();
}

PrintRequest request(const QString& path, const QString& title)
{
    PrintRequest r;
    r.kind = PrintRequest::Other;
    r.title = title;
    // The file is read here, when the request is built, and its lines are captured by value, so a
    // read failure throws out of request itself.
    r.layout = [lines = readLines(path)](PrintEngine& engine) {
        layOut(engine.out, lines, fixedFont(),
               QMarginsF(engine.PrinterLeftMargin, engine.PrinterTopMargin, engine.PrinterRightMargin,
                         engine.PrinterBottomMargin));
    };
    return r;
}
}

namespace {
void reportFailed()
{
    // Called only from the catch blocks below, so the error it reads is the one that ended the
    // print or preview.
    const ErrInfo e = currentError();
    ErrorReport(AppInfo::description() + QStringLiteral(" can't print this report for the following reason : \r")
                    + QString::number(e.number) + QLatin1Char(' ') + e.description,
                QString(), 0, QStringLiteral("RPT016"));
}
}

bool ReportPrint(const QString& FilePath)
{
    try {
        // The wait cursor is destroyed when the try block is left, so it is gone before any
        // failure is reported.
        FormParts::WaitCursor wait;
        return PrintService::PrintOrPreview(ReportPrinting::request(FilePath, QFileInfo(FilePath).fileName()));
    } catch (...) {
        reportFailed();
        return false;
    }
}

void ReportPreview(const QString& FilePath, const QString& title, QWidget* parent)
{
    try {
        // The preview reports a failure but returns nothing to the caller.
        PrintService::PrintRequestRun(ReportPrinting::request(FilePath, title), false, parent);
    } catch (...) {
        reportFailed();
    }
}
