#pragma once
// Shared by the printing tests: print settings with two recognisable fonts and margins of
// 1 cm, and an engine over a recording surface of 11000 x 16000 twips.
#include "masterdata/CompanyDetails.h"
#include <QFont>
#include <QLocale>
#include "printing/PrintEngine.h"
#include "printing/RecordingSurface.h"

namespace PrintTest {
inline const QString kNormal = QStringLiteral("Normal Test Face");
inline const QString kFixed = QStringLiteral("Fixed Test Face");

inline void setUpSettings()
{
    CompanyDetails = CompanyDetailsRecord();
    CompanyDetails.LeftMargin = CompanyDetails.RightMargin = 1;
    CompanyDetails.TopMargin = CompanyDetails.BottomMargin = 1;
    PrintSettings = PrintSettingsRecord();
    PrintSettings.NormalFont = QFont(kNormal, 10);
    PrintSettings.FixedFont = QFont(kFixed, 10);
}

// Fonts that are installed, for what is measured or written as a real page or PDF.
inline void useRealFonts()
{
    PrintSettings.NormalFont = QFont(QStringLiteral("DejaVu Sans"), 10);
    PrintSettings.FixedFont = QFont(QStringLiteral("DejaVu Sans Mono"), 10);
}

// The settings above with those fonts, in the region the expected texts are written for.
inline void setUpForPaper()
{
    setUpSettings();
    useRealFonts();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// An engine ready to lay out: margins set, page initialised, normal font.
struct Page
{
    RecordingSurface surface;
    PrintEngine engine{surface};

    explicit Page(bool toPrinter = true)
    {
        engine.ToPrinter = toPrinter;
        engine.MarginsSet(CompanyDetails);
        engine.PrintInit();
        engine.SetFonts(1);
    }
};

// "text @ x,y" of a recorded text, for comparing positions in one go.
inline QString at(const RecordingSurface::Text* t)
{
    return t ? QStringLiteral("%1 @ %2,%3").arg(t->text).arg(t->x).arg(t->y) : QStringLiteral("(not printed)");
}

inline QString at(const QString& text, double x, double y)
{
    return QStringLiteral("%1 @ %2,%3").arg(text).arg(x).arg(y);
}
}
