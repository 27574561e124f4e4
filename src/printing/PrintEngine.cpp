/*
 * Implements the layout routines documents call on a PrintSurface, with every position in twips.
 * MarginsSet and then PrintInit must run before any layout, so that the margins, row tops, column
 * unit and page height are set. PrintLogo reads the logo and keeps it for its path. PageBreakCheck
 * moves to a new page of the surface, or for a single scroll raises its limit by a page. Most
 * routines catch any exception and report it with their own code instead of letting it escape.
 */
#include "PrintEngine.h"
#include "PrintSurface.h"
#include "masterdata/CompanyDetails.h"
#include "shell/Errors.h"
#include "shell/System.h"
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace {
// 1440 twips an inch over 2.54 cm, rounded to a whole number.
constexpr double kTwipsPerCm = 567;
// The logo is shown on screen at one pixel per 15 twips; printed, it keeps that size.
constexpr double kTwipsPerLogoPixel = 15;
// Printed logos need no more than this many pixels an inch.
constexpr double kLogoDpi = 300;
// The logo stands above the company block, within the space the company block leaves.
constexpr long kLogoHeight = 2000;
constexpr long kLogoColumns = 35;

double roundHalfEven(double v)
{
    const double down = std::floor(v);
    const double rest = v - down;
    if (rest > 0.5)
        return down + 1;
    if (rest < 0.5)
        return down;
    // For a negative odd floor fmod gives −1, not 0, so −0.5 still becomes 0, the even neighbour.
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}
}

long MarginTwips(double centimetres)
{
    // A margin of 1.5 cm is 850.5 twips, which rounds to 850.
    return long(roundHalfEven(centimetres * kTwipsPerCm));
}

PrintEngine::PrintEngine(PrintSurface& surface, bool toPrinter) : out(surface), ToPrinter(toPrinter) {}

void PrintEngine::MarginsSet(const CompanyDetailsRecord& company)
{
    PrinterLeftMargin = MarginTwips(company.LeftMargin);
    PrinterRightMargin = MarginTwips(company.RightMargin);
    PrinterTopMargin = MarginTwips(company.TopMargin);
    PrinterBottomMargin = MarginTwips(company.BottomMargin);
}

void PrintEngine::PrintInit()
{
    try {
        PageTop = PrinterTopMargin;
        // Fixed offsets below the top margin: the header at 2000 twips, the customer block at 3600
        // and the detail rows at 5600.
        HeaderTop = PageTop + 2000;
        CustomerTop = PageTop + 3600;
        DetailTop = PageTop + 5600;
        // Margins wider than the page leave every column at the left margin, not to its left.
        ColumnUnit = std::max(0L, long(roundHalfEven((out.ScaleWidth() - double(PrinterLeftMargin + PrinterRightMargin)) / 100)));
        PageNumber = 1;
        // Page height comes from the surface, so the break limits match the printable area.
        PageHeight = long(roundHalfEven(out.ScaleHeight()));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN024"));
    }
}

void PrintEngine::SetFonts(int FontStyle)
{
    try {
        // Only the listed properties are copied onto the surface's current font, and the point
        // size only when the chosen font has one.
        const QFont& chosen = FontStyle == 2 ? PrintSettings.FixedFont : PrintSettings.NormalFont;
        QFont f = out.Font();
        f.setFamily(chosen.family());
        f.setBold(chosen.bold());
        f.setItalic(chosen.italic());
        if (chosen.pointSizeF() > 0)
            f.setPointSizeF(chosen.pointSizeF());
        f.setStrikeOut(chosen.strikeOut());
        f.setUnderline(chosen.underline());
        f.setWeight(chosen.weight());
        out.SetFont(f);
    } catch (...) {
        ErrorReport(QStringLiteral("Unable to load fonts"), QString(), 0, QStringLiteral("PRN021"));
    }
}

const QImage& PrintEngine::logoPicture(const QString& path, bool* readable)
{
    if (path != m_logoPath) {
        m_logoPath = path;
        m_logo = QImage();
        QImageReader reader(path);
        QSize size = reader.size();
        m_logoNatural = size;
        // A null or empty size, from a missing file or an unknown format, marks the logo
        // unreadable and nothing is read. The result stays cached until another path is asked for,
        // so a failed read is not retried for the same path.
        m_logoReadable = size.isValid() && !size.isEmpty();
        if (m_logoReadable) {
            // Large pictures are read already shrunk, so a huge file costs no huge memory.
            const double maxPixels = kLogoColumns * 100 * kLogoDpi / 1440;
            if (size.width() > maxPixels || size.height() > maxPixels)
                size.scale(QSize(int(maxPixels), int(maxPixels)), Qt::KeepAspectRatio);
            reader.setScaledSize(size);
            m_logo = reader.read();
            m_logoReadable = !m_logo.isNull();
        }
    }
    *readable = m_logoReadable;
    return m_logo;
}

void PrintEngine::PrintLogo()
{
    try {
        const QString path = CompanyDetails.LogoPath;
        if (PrintSettings.PrintLogo == 0 || path.isEmpty())
            return;
        if (!System::FileExists(path)) {
            logoTroubleTell(QStringLiteral("Can't find logo : ") + path);
            return;
        }
        bool readable = false;
        const QImage& logo = logoPicture(path, &readable);
        if (!readable) {
            logoTroubleTell(QStringLiteral("Can't read logo : ") + path);
            return;
        }
        // Natural size, made smaller (never larger) to stay within the logo's space.
        QSizeF size = QSizeF(m_logoNatural) * kTwipsPerLogoPixel;
        const QSizeF room(double(ColumnUnit * kLogoColumns), double(kLogoHeight));
        if (size.width() > room.width() || size.height() > room.height())
            size.scale(room, Qt::KeepAspectRatio);
        // Drawn at the left margin and the current y; CurrentX and CurrentY are left unchanged.
        out.PaintPicture(logo, PrinterLeftMargin, out.CurrentY, size.width(), size.height());
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN023"));
    }
}

void PrintEngine::logoTroubleTell(const QString& message)
{
    // Every page header asks for the logo: the user hears of a missing one once.
    if (m_logoTroubleTold)
        return;
    m_logoTroubleTold = true;
    UserInfo(message);
}

double PrintEngine::ColumnX(long p) const
{
    // p is a percentage of the width between the margins: column 50, with a unit of 99 and a
    // margin of 567, is at 5517.
    return double(PrinterLeftMargin + ColumnUnit * p);
}

void PrintEngine::ColumnSet(long p)
{
    try {
        out.CurrentX = ColumnX(p);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN025"));
    }
}

QString PrintEngine::RightJustify(const QString& value, int width)
{
    return value.rightJustified(width, QLatin1Char(' '));
}

void PrintEngine::PrintEnlarged(const QString& text)
{
    try {
        QFont f = out.Font();
        const QFont saved = f;
        // A font with no point size is taken as 10 points and printed at 12.
        f.setPointSizeF((f.pointSizeF() > 0 ? f.pointSizeF() : 10) + 2);
        out.SetFont(f);
        out.Print(text);
        out.SetFont(saved);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN014"));
    }
}

void PrintEngine::BoxDraw(long height)
{
    try {
        if (PrintSettings.PrintLogo == 0)
            return;
        out.Line(double(PrinterLeftMargin - 20), out.CurrentY, out.ScaleWidth() - 50, out.CurrentY + double(height));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN009"));
    }
}

bool PrintEngine::PageBreakCheck(long needed)
{
    try {
        const QFont saved = out.Font();
        const QString continued = QStringLiteral("Continued on Page ") + QString::number(PageNumber + 1) + QStringLiteral("...");
        double room = double(needed);
        // When needed is 0, the room asked for is two lines of the continuation text.
        if (needed == 0)
            room = 2 * out.TextHeight(continued);
        // For a single scroll the limit is the bottom of the current page in the running height:
        // page 3 with a page height of 16000 ends at 48000.
        const double limit = ToPrinter ? double(PageHeight) : double(PageHeight) * PageNumber;
        if (out.CurrentY + room + double(PrinterBottomMargin) <= limit)
            return false;
        SetFonts(1);
        if (ToPrinter)
            out.CurrentY = double(PageHeight - PrinterBottomMargin) - 2 * out.TextHeight(continued);
        out.Print();
        // Right-aligned against the right margin.
        out.CurrentX = out.ScaleWidth() - (out.TextWidth(continued) + double(PrinterRightMargin));
        out.Print(continued);
        if (ToPrinter)
            out.NewPage();
        ++PageNumber;
        // Puts back the caller's font, which SetFonts(1) replaced with the normal font.
        out.SetFont(saved);
        return true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN016"));
        return false;
    }
}
