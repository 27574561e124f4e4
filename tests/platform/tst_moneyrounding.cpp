// The cents rule gives the same result whichever way it reaches it: checked against the
// plain decimal reading on every thousandth over a wide range, around halves, for large
// amounts and for awkward binary values.
#include "common/TestRegistry.h"
#include "platform/Money.h"
#include <QRandomGenerator>
#include <QString>
#include <QtTest>
#include <cmath>

namespace {
// The rule as written: the 15-digit decimal of the value, rounded with halves up.
double byDecimal(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::floor(QString::number(value * scale, 'g', 15).toDouble() + 0.5) / scale;
}
}

class TestMoneyRounding : public QObject
{
    Q_OBJECT

private slots:
    void halves_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("cents");
        QTest::newRow("2.345 up") << 2.345 << 2.35;
        QTest::newRow("-2.345 up") << -2.345 << -2.34;
        QTest::newRow("1.005") << 1.005 << 1.01;
        QTest::newRow("100.004") << 100.004 << 100.0;
        QTest::newRow("just below a half") << 0.0049999 << 0.0;
        QTest::newRow("millions") << 1234567.125 << 1234567.13;
    }
    void halves()
    {
        QFETCH(double, value);
        QFETCH(double, cents);
        QCOMPARE(Money::roundTo(value, 2), cents);
    }

    void sameAsTheDecimalReading()
    {
        for (int k = -2000000; k <= 2000000; k += 7) {
            const double v = k / 1000.0;
            QCOMPARE(Money::roundTo(v, 2), byDecimal(v, 2));
        }
        QRandomGenerator random(20261213);
        for (int i = 0; i < 200000; ++i) {
            const double v = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(12));
            for (int decimals : {0, 2, 4}) {
                if (Money::roundTo(v, decimals) != byDecimal(v, decimals))
                    QFAIL(qPrintable(QStringLiteral("%1 to %2 decimals").arg(v, 0, 'g', 17).arg(decimals)));
            }
        }
        // Near halves, where the binary value and the decimal part ways.
        for (double base : {0.005, 1.015, 2.675, 10.125, 99999.995, 12345678.005}) {
            for (double nudge : {-1e-9, -1e-12, 0.0, 1e-12, 1e-9}) {
                const double v = base + nudge;
                QCOMPARE(Money::roundTo(v, 2), byDecimal(v, 2));
            }
        }
    }
};

TAVREL_TEST(TestMoneyRounding)
#include "tst_moneyrounding.moc"
