#pragma once
#include <QImage>
#include <QString>

class PrintSurface;
struct CompanyDetailsRecord;

// A margin in centimetres as twips: 567 a centimetre, rounded to the nearest whole twip
// with halves to the even neighbour (0.5 cm is 283.5 twips and becomes 284).
long MarginTwips(double centimetres);

// The page set-up and the layout routines the documents are built from. Positions are in
// twips on the printable area of the surface; the fonts, the logo and the Print Logo
// setting come from CompanyDetails and PrintSettings as they are when a routine runs.
class PrintEngine
{
public:
    // toPrinter true: pages end at the page height and a break starts a new page of the
    // surface. False (a single long scroll): the limit grows by one page height per break
    // and no new page is started.
    explicit PrintEngine(PrintSurface& out, bool toPrinter = true);

    PrintSurface& out;
    bool ToPrinter;

    long PrinterLeftMargin = 0;
    long PrinterRightMargin = 0;
    long PrinterTopMargin = 0;
    long PrinterBottomMargin = 0;

    long PageTop = 0;
    long HeaderTop = 0;
    long CustomerTop = 0;
    long DetailTop = 0;
    long PageHeight = 0;
    long ColumnUnit = 0;
    int PageNumber = 1;

    // The four margins from the company's margins in centimetres.
    void MarginsSet(const CompanyDetailsRecord& company);
    // Page positions, column unit and page number from the margins and the surface.
    void PrintInit();
    // 2: the fixed font of the print settings; anything else the normal font.
    void SetFonts(int FontStyle);
    // The company logo at the left margin and the current y, when Print Logo is on and a
    // logo is set; the current position stays. A missing file is said once for all the
    // pages this engine lays out (a document or a run of them), and left out.
    void PrintLogo();
    // Current x to column p (a percentage of the width between the margins).
    void ColumnSet(long p);
    double ColumnX(long p) const;
    // The value padded on the left with spaces to `width` characters; longer values whole.
    static QString RightJustify(const QString& value, int width);
    // The text as a whole line two points larger than the current font.
    void PrintEnlarged(const QString& text);
    // With Print Logo on: a rectangle outline `height` twips high from the current y, from
    // just left of the left margin to 50 twips inside the right edge of the printable area.
    void BoxDraw(long height);
    // Starts a new page, with the continuation text at the foot of this one, when
    // `needed` twips (0: two lines of the continuation text) do not fit above the bottom
    // margin. True when it did; the caller then prints its page header again.
    bool PageBreakCheck(long needed = 0);

private:
    // The logo scaled for the page (read once per path); null when it cannot be read.
    const QImage& logoPicture(const QString& path, bool* readable);
    void logoTroubleTell(const QString& message);

    QString m_logoPath;
    QImage m_logo;
    QSize m_logoNatural;   // in the file's pixels
    bool m_logoReadable = false;
    bool m_logoTroubleTold = false;
};
