#include "ReportPrint.h"
#include "masterdata/CompanyDetails.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "printing/PainterSurface.h"
#include "printing/PrintSurface.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

namespace ReportPrinting {

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(53, QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QFont fixedFont()
{
    QFont font = PrintSettings.FixedFont;
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

void layOut(PrintSurface& surface, const QStringList& lines, const QFont& font)
{
    surface.SetFont(font);
    const double lineHeight = surface.TextHeight();
    for (const QString& line : lines) {
        // A page holds at least one line, however small the paper.
        if (surface.CurrentY > 0 && surface.CurrentY + lineHeight > surface.ScaleHeight())
            surface.NewPage();
        surface.CurrentX = 0;
        surface.Print(line);
    }
    surface.EndDoc();
}
}

bool ReportPrint(const QString& FilePath)
{
    try {
        FormParts::WaitCursor wait;
        if (!PrinterCheck())
            return false;
        const QStringList lines = ReportPrinting::readLines(FilePath);
        QPrinter printer;
        printer.setDocName(QFileInfo(FilePath).fileName());
        PainterSurface surface(printer);
        if (!surface.isActive())
            throw AppError(482, QStringLiteral("The printer cannot be started."));
        ReportPrinting::layOut(surface, lines, ReportPrinting::fixedFont());
        return true;
    } catch (...) {
        const ErrInfo e = currentError();
        ErrorReport(AppInfo::description() + QStringLiteral(" can't print this report for the following reason : \r")
                        + QString::number(e.number) + QLatin1Char(' ') + e.description,
                    QString(), 0, QStringLiteral("RPT016"));
        return false;
    }
}
