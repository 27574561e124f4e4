// The order of many texts: the same as a stable sort comparing whole texts, by UTF-16
// units, by code points or ignoring case, with shared beginnings of every length, texts that end where
// others go on, equal texts, empty ones and characters beyond U+FFFF.
#include "common/TestRegistry.h"
#include "platform/TextOrder.h"
#include <QtTest>
#include <algorithm>
#include <numeric>

class TestTextOrder : public QObject
{
    Q_OBJECT

    static QList<QString> manyTexts()
    {
        // Pieces that make texts share beginnings of 0 to 12 characters and end at every
        // point of a step of three or eight characters, with characters on both sides of
        // U+00FF (the most that eight to a step can hold).
        const QList<QString> pieces = {QStringLiteral("Cus"), QStringLiteral("tomer "), QStringLiteral("a"),
                                       QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("10"),
                                       QStringLiteral("é"), QStringLiteral("É"), QStringLiteral("þ"), QStringLiteral("ÿ"),
                                       QStringLiteral("Ÿ"), QString(QChar(0xE000)), QStringLiteral("😀"),
                                       QString(QChar(0xFFFF)), QString(), QStringLiteral(" ")};
        QList<QString> texts;
        quint32 seed = 7;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int i = 0; i < 3000; ++i) {
            QString t;
            const int parts = int(next() % 6);
            for (int p = 0; p < parts; ++p)
                t += pieces[int(next() % pieces.size())];
            texts << t;
        }
        return texts;
    }

private slots:
    void sameAsAStableSortOfWholeTexts_data()
    {
        QTest::addColumn<int>("units");
        QTest::newRow("UTF-16 units") << int(TextOrder::Units::Utf16);
        QTest::newRow("code points") << int(TextOrder::Units::CodePoints);
        QTest::newRow("case folded") << int(TextOrder::Units::Folded);
    }

    void sameAsAStableSortOfWholeTexts()
    {
        QFETCH(int, units);
        const auto how = TextOrder::Units(units);
        const QList<QString> texts = manyTexts();
        std::vector<QStringView> views(texts.begin(), texts.end());
        std::vector<int> expected(texts.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            if (how == TextOrder::Units::Utf16)
                return texts[a] < texts[b];
            if (how == TextOrder::Units::Folded)
                return texts[a].toCaseFolded() < texts[b].toCaseFolded();
            return texts[a].toUtf8() < texts[b].toUtf8();
        });
        QCOMPARE(TextOrder::ascending(views, how), expected);
        // Neighbours in that order are the same text exactly when the reference finds them equal.
        for (size_t i = 1; i < expected.size(); ++i) {
            const QString& a = texts[expected[i - 1]];
            const QString& b = texts[expected[i]];
            const bool equal = how == TextOrder::Units::Folded ? a.toCaseFolded() == b.toCaseFolded() : a == b;
            QCOMPARE(TextOrder::same(a, b, how), equal);
        }
    }

    void fewTexts()
    {
        QCOMPARE(TextOrder::ascending({}), std::vector<int>{});
        QCOMPARE(TextOrder::ascending({u"b"}), std::vector<int>{0});
        QCOMPARE(TextOrder::ascending({u"abcd", u"abc", u"", u"abc"}), (std::vector<int>{2, 1, 3, 0}));
    }
};

TAVREL_TEST(TestTextOrder)
#include "tst_textorder.moc"
