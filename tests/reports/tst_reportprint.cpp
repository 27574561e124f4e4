// A text report laid out on paper: one line under the other in the report font, lines
// that pass the bottom of a page continuing on the next.
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "printing/RecordingSurface.h"
#include "reports/ReportPrint.h"
#include <QtTest>

class TestReportPrint : public QObject
{
    Q_OBJECT

private slots:
    void pageBreaks_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("perPage");
        // A 10-point line is 240 twips: 66 lines fit on the 16,000 twips of the page.
        QTest::newRow("one page") << 10 << QList<int>{10};
        QTest::newRow("exactly full") << 66 << QList<int>{66};
        QTest::newRow("one line over") << 67 << QList<int>{66, 1};
        QTest::newRow("three pages") << 150 << QList<int>{66, 66, 18};
    }
    void pageBreaks()
    {
        QFETCH(int, lines);
        QFETCH(QList<int>, perPage);
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("line %1").arg(i);
        RecordingSurface surface;
        QFont font(QStringLiteral("Courier New"));
        font.setPointSize(10);
        ReportPrinting::layOut(surface, text, font);

        QCOMPARE(surface.endDocs, 1);
        QCOMPARE(int(surface.texts.size()), lines);
        QList<int> counted(perPage.size(), 0);
        double lastY = -1;
        int lastPage = 1;
        for (const RecordingSurface::Text& t : surface.texts) {
            QVERIFY(t.page >= 1 && t.page <= perPage.size());
            ++counted[t.page - 1];
            // In order, each page starting at its top, nothing below the printable area.
            if (t.page != lastPage) {
                QCOMPARE(t.y, 0.0);
                lastPage = t.page;
            } else {
                QVERIFY(t.y > lastY || t.y == 0);
            }
            QVERIFY(t.y + 240 <= surface.ScaleHeight());
            QCOMPARE(t.family, QStringLiteral("Courier New"));
            lastY = t.y;
        }
        QCOMPARE(counted, perPage);
        QCOMPARE(surface.texts.back().text, text.last());
    }

    // Empty lines of the file take their room; line ends of either kind; no extra line.
    void readsTheFileAsWritten()
    {
        QTemporaryDir dir;
        const QString path = Fixtures::writeFile(dir, QStringLiteral("r.txt"), "\r\n\r\n   Acme\r\nÜnï\n");
        QCOMPARE(ReportPrinting::readLines(path), (QStringList{"", "", "   Acme", "Ünï"}));
        RecordingSurface surface;
        QFont font;
        font.setPointSize(10);
        ReportPrinting::layOut(surface, ReportPrinting::readLines(path), font);
        QCOMPARE(surface.find(QStringLiteral("   Acme"))->y, 480.0);
    }

    // A tab or a lone carriage return in a file's line prints as a blank, so what follows
    // keeps its column and the line stays one line.
    void controlCharactersPrintAsBlanks()
    {
        RecordingSurface surface;
        QFont font;
        font.setPointSize(10);
        ReportPrinting::layOut(surface, {QStringLiteral("   A\tB\rC"), QStringLiteral("next")}, font);
        QCOMPARE(int(surface.texts.size()), 2);
        QCOMPARE(surface.texts.front().text, QStringLiteral("   A B C"));
    }
};

TAVREL_TEST(TestReportPrint)
#include "tst_reportprint.moc"
