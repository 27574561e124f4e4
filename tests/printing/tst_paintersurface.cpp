// The painter surface over page pictures, as a preview records pages: each new page is
// drawn on the next picture, in twips, the position back at the top.
#include "common/TestRegistry.h"
#include "printing/PainterSurface.h"
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QtTest>
#include <vector>

namespace {
// The rectangle holding every drawn (non-white) pixel of the page.
QRect inkOf(const QPicture& page, double perInch)
{
    QImage image(int(8.5 * perInch), int(11.7 * perInch), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.drawPicture(0, 0, page);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 160)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1,%2)-(%3,%4)").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}
}

class TestPainterSurface : public QObject
{
    Q_OBJECT

private slots:
    void pagesOnPictures()
    {
        std::vector<std::unique_ptr<QPicture>> pages;
        std::vector<std::unique_ptr<QPainter>> painters;
        const auto nextPage = [&]() -> QPainter* {
            if (!painters.empty())
                painters.back()->end();
            pages.push_back(std::make_unique<QPicture>());
            painters.push_back(std::make_unique<QPainter>(pages.back().get()));
            return painters.back().get();
        };
        QPainter* first = nextPage();
        PainterSurface surface(*first, QSizeF(11906, 16838), nextPage);
        QVERIFY(surface.isActive());
        QCOMPARE(surface.ScaleWidth(), 11906.0);
        surface.SetFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        surface.CurrentX = 1440;
        surface.CurrentY = 1440;
        surface.Print(QStringLiteral("First page"));
        surface.Line(1440, 5000, 7200, 6000);
        surface.NewPage();
        QCOMPARE(QPointF(surface.CurrentX, surface.CurrentY), QPointF(0, 0));
        surface.CurrentX = 2880;
        surface.Print(QStringLiteral("Second page"));
        surface.EndDoc();
        painters.back()->end();

        QCOMPARE(pages.size(), size_t(2));
        // Picture units are the picture's pixels (one inch = its logical dpi).
        const double perInch = pages[0]->logicalDpiX();
        const QRect one = inkOf(*pages[0], perInch);
        const QRect two = inkOf(*pages[1], perInch);
        const QString where = QStringLiteral("%1 / %2 at %3").arg(rectText(one), rectText(two)).arg(perInch);
        QVERIFY2(qAbs(one.left() - perInch) <= 2, qPrintable(where));                // text and box at 1 inch
        QVERIFY2(qAbs(one.top() - perInch) <= 2, qPrintable(where));
        QVERIFY2(qAbs(one.right() - 5 * perInch) <= 2, qPrintable(where));           // the box to 5 inches
        QVERIFY2(qAbs(one.bottom() - 6000 * perInch / 1440) <= 2, qPrintable(where));
        QVERIFY2(qAbs(two.left() - 2 * perInch) <= 3, qPrintable(where));            // page 2: text at 2 inches
        QVERIFY2(two.top() >= 0 && two.bottom() < perInch / 2, qPrintable(where));   // at the top
    }
};

TAVREL_TEST(TestPainterSurface)
#include "tst_paintersurface.moc"
