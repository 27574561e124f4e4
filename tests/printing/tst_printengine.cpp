// The layout routines on a recording surface: margins, columns, right-justified values,
// enlarged lines, boxes and logo under the Print Logo setting, and page breaks with the
// continuation text.
#include "PrintTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "platform/MessageService.h"
#include <QImage>
#include <QtTest>
#include <memory>

using PrintTest::kFixed;
using PrintTest::kNormal;
using PrintTest::Page;

// The layout routines are tested on a recording surface; each test starts from the settings
// PrintTest sets up, since tests change PrintSettings and CompanyDetails.
class TestPrintEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        msgs = std::make_unique<ScopedScriptedMessages>();
        PrintTest::setUpSettings();
    }

    void cleanup() { msgs.reset(); }

    void marginTwips_data()
    {
        QTest::addColumn<double>("cm");
        QTest::addColumn<long>("twips");
        // The rows fit cm × 567 rounded half to even: 0.5 → 283.5 → 284, 1.5 → 850.5 → 850, 0.3 →
        // 170.1 → 170.
        QTest::newRow("half up to even") << 0.5 << 284L;    // 283.5
        QTest::newRow("half down to even") << 1.5 << 850L;  // 850.5
        QTest::newRow("whole") << 1.0 << 567L;
        QTest::newRow("below half") << 0.3 << 170L;         // 170.1
        QTest::newRow("zero") << 0.0 << 0L;
    }

    void marginTwips()
    {
        QFETCH(double, cm);
        QFETCH(long, twips);
        QCOMPARE(MarginTwips(cm), twips);
    }

    void pageSetUp_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<long>("columnUnit");
        // The rows fit (width − 1134) / 100, rounded half to even. For example, 11000 → 9866 / 100
        // = 98.66 → 99, and 11184 → 100.5 → 100.
        QTest::newRow("rounded down") << 11000.0 << 99L;    // 98.66
        QTest::newRow("half to even, down") << 11184.0 << 100L; // 100.5
        QTest::newRow("half to even, up") << 11284.0 << 102L;   // 101.5
        // Here 1000 − 1134 is negative, and the column unit comes out as 0.
        QTest::newRow("margins wider than the page") << 1000.0 << 0L;
    }

    void pageSetUp()
    {
        QFETCH(double, width);
        QFETCH(long, columnUnit);
        // A 0.5 cm top margin gives PageTop 284. The header then starts 2000 below it, the
        // customer 1600 below that, and the detail 2000 further on. A height of 15999.6 rounds to
        // 16000.
        CompanyDetails.TopMargin = 0.5;
        RecordingSurface surface(QSizeF(width, 15999.6));
        PrintEngine engine(surface);
        engine.MarginsSet(CompanyDetails);
        // PageNumber is set to 4 to show that PrintInit starts the count again at 1.
        engine.PageNumber = 4;
        engine.PrintInit();
        QCOMPARE(engine.PrinterLeftMargin, 567L);
        QCOMPARE(engine.PageTop, 284L);
        QCOMPARE(engine.HeaderTop, 2284L);
        QCOMPARE(engine.CustomerTop, 3884L);
        QCOMPARE(engine.DetailTop, 5884L);
        QCOMPARE(engine.PageHeight, 16000L);
        QCOMPARE(engine.PageNumber, 1);
        QCOMPARE(engine.ColumnUnit, columnUnit);
        // ColumnSet places CurrentX at the left margin plus that many column units.
        engine.ColumnSet(35);
        QCOMPARE(surface.CurrentX, double(567 + 35 * columnUnit));
    }

    void rightJustify_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << "12.50" << 10 << "     12.50";
        QTest::newRow("exact") << "Yes" << 3 << "Yes";
        // RightJustify pads on the left only; a longer value is kept whole, never cut to the
        // width.
        QTest::newRow("longer kept whole") << "$1,234,567.00" << 6 << "$1,234,567.00";
        QTest::newRow("empty") << "" << 4 << "    ";
    }

    void rightJustify()
    {
        QFETCH(QString, value);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(PrintEngine::RightJustify(value, width), expected);
    }

    void fontsAndEnlargedLine()
    {
        // Bold is set on the fixed font to show that SetFonts(2) carries the setting's style onto
        // the surface.
        PrintSettings.FixedFont.setBold(true);
        Page p;
        p.engine.SetFonts(2);
        QCOMPARE(p.surface.Font().family(), kFixed);
        QVERIFY(p.surface.Font().bold());
        p.surface.CurrentX = 700;
        p.surface.CurrentY = 1000;
        // The enlarged text is 12 point, drawn at the current position. With 240 twips per
        // 10-point line (24 per point), the position then moves down 12 × 24 = 288.
        p.engine.PrintEnlarged(QStringLiteral("ACME"));
        const auto& t = p.surface.texts.back();
        QCOMPARE(t.text, QStringLiteral("ACME"));
        QCOMPARE(t.pointSize, 12.0);
        QCOMPARE(t.family, kFixed);
        QCOMPARE(QPointF(t.x, t.y), QPointF(700, 1000));
        // A whole line of the larger font, then the font as it was.
        QCOMPARE(p.surface.CurrentY, 1000.0 + 12 * 24);
        QCOMPARE(p.surface.CurrentX, 0.0);
        QCOMPARE(p.surface.Font().pointSizeF(), 10.0);
        // SetFonts(1) switches to the normal font, which is not bold.
        p.engine.SetFonts(1);
        QCOMPARE(p.surface.Font().family(), kNormal);
        QVERIFY(!p.surface.Font().bold());
    }

    void boxOnlyWithPrintLogo_data()
    {
        QTest::addColumn<int>("printLogo");
        QTest::addColumn<int>("printBoxes");
        QTest::addColumn<bool>("drawn");
        // The box follows Print Logo alone; PrintBoxes makes no difference in any of the four
        // rows.
        QTest::newRow("logo on, boxes on") << 1 << 1 << true;
        QTest::newRow("logo on, boxes off") << 1 << 0 << true;
        QTest::newRow("logo off, boxes on") << 0 << 1 << false;
        QTest::newRow("logo off, boxes off") << 0 << 0 << false;
    }

    void boxOnlyWithPrintLogo()
    {
        QFETCH(int, printLogo);
        QFETCH(int, printBoxes);
        QFETCH(bool, drawn);
        PrintSettings.PrintLogo = printLogo;
        PrintSettings.PrintBoxes = printBoxes;
        Page p;
        p.surface.CurrentY = 3000;
        // The argument is the box's height: from CurrentY 3000 it reaches 4700. Horizontally it
        // spans 547 to 10950.
        p.engine.BoxDraw(1700);
        QCOMPARE(p.surface.rects.size(), size_t(drawn ? 1 : 0));
        if (drawn) {
            const auto& r = p.surface.rects.front();
            QCOMPARE(QRectF(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2)), QRectF(QPointF(547, 3000), QPointF(10950, 4700)));
        }
    }

    void logo_data()
    {
        QTest::addColumn<int>("printLogo");
        QTest::addColumn<QString>("file");   // "": no logo set; "missing": a path without file
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSizeF>("drawn");   // empty: nothing drawn
        QTest::addColumn<QString>("message");
        // 100 × 40 pixels become 1500 × 600 twips, at 15 twips per pixel.
        QTest::newRow("natural size") << 1 << "logo.png" << QSize(100, 40) << QSizeF(1500, 600) << "";
        // 462 px would be 6930 twips, so the logo is held to 35 columns of 99, which is 3465. Its
        // height scales by the same factor, from 150 to 75.
        QTest::newRow("too wide: within 35 columns") << 1 << "logo.png" << QSize(462, 10) << QSizeF(3465, 75) << "";
        // 20 × 400 px would be 300 × 6000 twips. The height is held to 2000, which scales the
        // width from 300 to 100.
        QTest::newRow("too high: within the header") << 1 << "logo.png" << QSize(20, 400) << QSizeF(100, 2000) << "";
        QTest::newRow("missing file") << 1 << "missing" << QSize() << QSizeF() << "Can't find logo : ";
        QTest::newRow("not an image") << 1 << "logo.txt" << QSize() << QSizeF() << "Can't read logo : ";
        // With Print Logo off, even a missing file gives no message, since the logo is not looked
        // for.
        QTest::newRow("Print Logo off") << 0 << "missing" << QSize() << QSizeF() << "";
        QTest::newRow("no logo set") << 1 << "" << QSize() << QSizeF() << "";
    }

    void logo()
    {
        QFETCH(int, printLogo);
        QFETCH(QString, file);
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, drawn);
        QFETCH(QString, message);
        QTemporaryDir dir;
        PrintSettings.PrintLogo = printLogo;
        if (file == QLatin1String("missing")) {
            CompanyDetails.LogoPath = dir.filePath(QStringLiteral("gone/logo.png"));
        } else if (file == QLatin1String("logo.txt")) {
            CompanyDetails.LogoPath = Fixtures::writeFile(dir, file, "not a picture");
        } else if (!file.isEmpty()) {
            QImage image(pixels, QImage::Format_RGB32);
            image.fill(Qt::red);
            CompanyDetails.LogoPath = dir.filePath(file);
            QVERIFY(image.save(CompanyDetails.LogoPath));
        }
        Page p;
        p.surface.CurrentX = 3000;
        // The logo is drawn at the left margin 567, whatever CurrentX is. The position is left as
        // it was, as checked below.
        p.surface.CurrentY = 567;
        p.engine.PrintLogo();
        QCOMPARE(p.surface.pictures.size(), size_t(drawn.isEmpty() ? 0 : 1));
        if (!drawn.isEmpty()) {
            const auto& pic = p.surface.pictures.front();
            QCOMPARE(QRectF(pic.x, pic.y, pic.width, pic.height), QRectF(QPointF(567, 567), drawn));
        }
        QCOMPARE(QPointF(p.surface.CurrentX, p.surface.CurrentY), QPointF(3000, 567));
        if (message.isEmpty()) {
            QVERIFY(msgs->shown.isEmpty());
        } else {
            // The message names the logo path after its prefix, and it is shown as a prompt.
            QCOMPARE(msgs->prompts(), QStringList{message + CompanyDetails.LogoPath});
        }
    }

    // A 10,000 x 10,000 pixel logo: a format that can be read shrunk is drawn within its
    // space; one that would have to be read whole is left out with a message. Never a crash.
    void hugeLogo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("jpeg, read shrunk") << "huge.jpg" << true;
        QTest::newRow("png, too large to read") << "huge.png" << false;
    }

    void hugeLogo()
    {
        QFETCH(QString, file);
        QFETCH(bool, drawn);
        QTemporaryDir dir;
        CompanyDetails.LogoPath = dir.filePath(file);
        {
            QImage image(10000, 10000, QImage::Format_Grayscale8);
            image.fill(200);
            QVERIFY(image.save(CompanyDetails.LogoPath));
        }
        PrintSettings.PrintLogo = 1;
        Page p;
        p.engine.PrintLogo();
        QCOMPARE(p.surface.pictures.size(), size_t(drawn ? 1 : 0));
        if (drawn) {
            // Held to the 2000-twip header height, the square logo stays square at 2000 × 2000.
            QCOMPARE(p.surface.pictures.front().width, 2000.0);
            QCOMPARE(p.surface.pictures.front().height, 2000.0);
            QVERIFY(msgs->shown.isEmpty());
        } else {
            QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Can't read logo : ") + CompanyDetails.LogoPath});
        }
    }

    void pageBreak_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<long>("needed");
        QTest::addColumn<bool>("breaks");
        // Page 16000, bottom margin 567; the default need is two continuation lines of the
        // current (fixed, 10 point) font: 480.
        QTest::newRow("default need fits exactly") << 14953.0 << 0L << false;
        QTest::newRow("default need one twip over") << 14954.0 << 0L << true;
        QTest::newRow("given need fits") << 10000.0 << 5433L << false;
        QTest::newRow("given need over") << 10000.0 << 5434L << true;
    }

    void pageBreak()
    {
        QFETCH(double, y);
        QFETCH(long, needed);
        QFETCH(bool, breaks);
        Page p;
        p.engine.SetFonts(2);
        p.surface.CurrentY = y;
        QCOMPARE(p.engine.PageBreakCheck(needed), breaks);
        QCOMPARE(p.engine.PageNumber, breaks ? 2 : 1);
        // A break starts a new page on the surface as well as raising PageNumber.
        QCOMPARE(p.surface.page, breaks ? 2 : 1);
        // After writing the continuation in the normal font, the fixed font in use before is set
        // again.
        QCOMPARE(p.surface.Font().family(), kFixed);
        if (!breaks) {
            QVERIFY(p.surface.texts.empty());
            QCOMPARE(p.surface.CurrentY, y);
            return;
        }
        // The continuation text in the normal font, ending at the right margin, one line
        // above the bottom margin; the new page starts at the top.
        QCOMPARE(p.surface.texts.size(), size_t(1));
        const auto& t = p.surface.texts.front();
        QCOMPARE(t.text, QStringLiteral("Continued on Page 2..."));
        QCOMPARE(t.family, kNormal);
        QCOMPARE(t.page, 1);
        // The 22 characters of "Continued on Page 2..." take 100 twips each. This makes the text
        // end at the 567 right margin of the 11000-wide page.
        QCOMPARE(t.x, 11000.0 - (22 * 100 + 567));
        // 16000 − 567 − 480 + 240 = 15193.
        QCOMPARE(t.y, 16000.0 - 567 - 2 * 240 + 240);
        QCOMPARE(QPointF(p.surface.CurrentX, p.surface.CurrentY), QPointF(0, 0));
    }

    // A single scroll: the limit grows one page height per break and no page is started.
    void pageBreakOnOneScroll()
    {
        // Here the limit is first 14953, so 15500 breaks. The continuation is written one line
        // below the current position. The limit then grows by 16000 to 30953: 20000 fits, and
        // 31500 breaks again.
        Page p(false);
        p.surface.CurrentY = 15500;
        QVERIFY(p.engine.PageBreakCheck());
        QCOMPARE(p.surface.page, 1);
        const auto* t = p.surface.find(QStringLiteral("Continued on Page 2..."));
        QVERIFY(t);
        QCOMPARE(t->y, 15500.0 + 240);
        p.surface.CurrentY = 20000;
        QVERIFY(!p.engine.PageBreakCheck());
        p.surface.CurrentY = 31500;
        QVERIFY(p.engine.PageBreakCheck());
        QVERIFY(p.surface.find(QStringLiteral("Continued on Page 3...")));
        QCOMPARE(p.engine.PageNumber, 3);
    }
};

TAVREL_TEST(TestPrintEngine)
#include "tst_printengine.moc"
