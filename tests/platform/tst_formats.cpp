/*
 * Checks how Formats shows and reads amounts, numbers and dates, and that it agrees with Money's
 * rounding to cents. Tests that change the default QLocale rely on cleanup to set US English again
 * afterwards, so the US expectations in other tests hold. The data rows pin down how halves are
 * rounded, the currency and grouping of each region, how signs, symbols and parentheses are read,
 * and the window for two-digit years around a given today. One test also checks that every form
 * reads back in every locale the system knows.
 */
#include "common/TestRegistry.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include <QtTest>

class FormatsTest : public QObject
{
    Q_OBJECT

private slots:
    // US English is set instead of the system's own locale, so the expected US strings do not
    // depend on the machine running the tests.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void amounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("fixed");
        // Each row gives four expected forms: currency with symbol and grouping, standard with
        // grouping but no symbol, and fixed with neither. All three use two decimals.
        QTest::newRow("grouped") << 1234.5 << "$1,234.50" << "1,234.50" << "1234.50";
        QTest::newRow("negative") << -12.5 << "-$12.50" << "-12.50" << "-12.50";
        QTest::newRow("zero") << 0.0 << "$0.00" << "0.00" << "0.00";
        QTest::newRow("rounds to cents") << 1234567.891 << "$1,234,567.89" << "1,234,567.89" << "1234567.89";
        // -0.004 rounds to zero cents, and the minus sign goes with it.
        QTest::newRow("tiny negative is no minus zero") << -0.004 << "$0.00" << "0.00" << "0.00";
        // Halves round upwards, on the decimal number and not on its binary neighbour.
        QTest::newRow("half up") << 2.345 << "$2.35" << "2.35" << "2.35";
        // Halves round towards positive: -2.345 gives -2.34, not -2.35, so halves do not round
        // away from zero.
        QTest::newRow("negative half up") << -2.345 << "-$2.34" << "-2.34" << "-2.34";
        // As a double, 1.665 lies just below the half, so rounding the binary value would give
        // 1.66. The expected 1.67 shows the rounding works on the decimal number.
        QTest::newRow("binary below the half") << 1.665 << "$1.67" << "1.67" << "1.67";
        QTest::newRow("binary below the half, large") << 18.315 << "$18.32" << "18.32" << "18.32";
        QTest::newRow("largest invoice total") << 99999999999.99 << "$99,999,999,999.99" << "99,999,999,999.99"
                                               << "99999999999.99";
    }

    // Amounts in regions that write the symbol after the number or group differently,
    // one after the other, so what is worked out for one region never shows in another.
    void currencyFollowsTheRegion_data()
    {
        QTest::addColumn<QLocale>("region");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << 1234.5 << "$1,234.50";
        // In German the euro sign follows the number after a no-break space, and the group and
        // decimal marks are swapped compared with US.
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << 1234.5 << QString::fromUtf8("1.234,50\u00a0\u20ac");
        QTest::newRow("Germany, negative") << QLocale(QLocale::German, QLocale::Germany) << -2.5 << QString::fromUtf8("-2,50\u00a0\u20ac");
        // A US row after the German ones shows that nothing worked out for German carries over.
        QTest::newRow("US again") << QLocale(QLocale::English, QLocale::UnitedStates) << -2.5 << "-$2.50";
    }

    void currencyFollowsTheRegion()
    {
        QFETCH(QLocale, region);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QLocale::setDefault(region);
        QCOMPARE(Formats::currency(value), expected);
    }

    // Amounts look as the region's own currency form writes them, digits, grouping and
    // decimals included, from a cent to beyond what a double holds to the cent.
    void currencyAsTheRegionWritesIt_data()
    {
        QTest::addColumn<QLocale>("region");
        QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("India, groups of two") << QLocale(QLocale::English, QLocale::India);
        QTest::newRow("Switzerland") << QLocale(QLocale::German, QLocale::Switzerland);
        QTest::newRow("Egypt, Arabic digits") << QLocale(QLocale::Arabic, QLocale::Egypt);
    }
    // Each region's expected text comes from Qt itself, so the test follows whatever currency
    // pattern the installed locale data holds.
    void currencyAsTheRegionWritesIt()
    {
        QFETCH(QLocale, region);
        QLocale::setDefault(region);
        // The values run from one cent to 9.5e13, where a double no longer holds every cent
        // exactly, plus two negatives.
        for (double value : {0.01, 0.1, 0.99, 1.0, 9.09, 12.5, 999.995, 1234.5, 100000.0, 1234567.891,
                             99999999999.99, 123456789012.34, 9.5e13, -0.07, -1234.5}) {
            const double cents = Money::cents(value);
            // The expected text rounds the value with Money::cents, then puts the region's minus
            // sign before the currency form of the absolute amount. An empty symbol argument makes
            // Qt use the region's own currency symbol.
            const QString expected = (cents < 0 ? region.negativeSign() : QString())
                + region.toCurrencyString(std::fabs(cents), QString(), 2);
            QCOMPARE(Formats::currency(value), expected);
        }
    }

    void amounts()
    {
        QFETCH(double, value);
        QFETCH(QString, currency);
        QFETCH(QString, standard);
        QFETCH(QString, fixed);
        QCOMPARE(Formats::currency(value), currency);
        QCOMPARE(Formats::standard(value), standard);
        QCOMPARE(Formats::fixed(value), fixed);
        // What is shown is what is compared and stored.
        QCOMPARE(Formats::fixed(Money::cents(value)), fixed);
        // Reading the shown fixed text back gives exactly the cents that Money computes, not the
        // unrounded input.
        QCOMPARE(Formats::parseNumber(fixed, nullptr), Money::cents(value));
        QVERIFY(Money::sameCents(value, Formats::parseNumber(fixed, nullptr)));
    }

    void typedNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("price");
        QTest::newRow("whole") << 1234.0 << "1234" << "1234.00";
        QTest::newRow("one decimal") << 1234.5 << "1234.5" << "1234.50";
        // Unlike the cent forms, price keeps decimals beyond cents: 0.125 stays 0.125.
        QTest::newRow("more than cents kept") << 0.125 << "0.125" << "0.125";
        QTest::newRow("negative") << -2.5 << "-2.5" << "-2.50";
        // The largest value used is the largest 32-bit signed integer, shown without an exponent.
        QTest::newRow("largest") << 2147483647.0 << "2147483647" << "2147483647.00";
    }

    void typedNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, plain);
        QFETCH(QString, price);
        QCOMPARE(Formats::plain(value), plain);
        QCOMPARE(Formats::price(value), price);
        // Reading the price form back returns the original double exactly.
        QCOMPARE(Formats::parseNumber(price, nullptr), value);
    }

    void amountsFollowTheRegion()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Fixed and price use the German decimal comma without grouping; standard adds dots as
        // group marks.
        QCOMPARE(Formats::fixed(1234.5), QString("1234,50"));
        QCOMPARE(Formats::price(1234.5), QString("1234,50"));
        QCOMPARE(Formats::standard(1234.5), QString("1.234,50"));
        bool ok = false;
        // The trailing euro sign, the dot group mark and the comma decimal are all accepted in the
        // German region.
        QCOMPARE(Formats::parseNumber("1.234,5 €", &ok), 1234.5);
        QVERIFY(ok);
        QCOMPARE(Formats::parseDate("01.03.26"), QDate(2026, 3, 1));
        QCOMPARE(Formats::parseDate("31.03.2026"), QDate(2026, 3, 31));
        // Month names stay English in every region.
        QCOMPARE(Formats::mediumDate(QDate(2026, 5, 1)), QString("01-May-26"));
    }

    void dates()
    {
        const QDate d(2026, 3, 1);
        QCOMPARE(Formats::mediumDate(d), QString("01-Mar-26"));
        QCOMPARE(Formats::mediumDate(QDate(1999, 12, 31)), QString("31-Dec-99"));
        QCOMPARE(Formats::shortDate(d), QString("3/1/26"));
        // 1 March 2026 is a Sunday, so the long form names the weekday.
        QCOMPARE(Formats::longDate(d), QString("Sunday, March 1, 2026"));
        QCOMPARE(Formats::yesNo(true), QString("Yes"));
        QCOMPARE(Formats::yesNo(false), QString("No"));
    }

    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "42" << true << 42.0;
        QTest::newRow("grouped decimal") << "1,234.50" << true << 1234.5;
        QTest::newRow("blanks around") << "  7.25 " << true << 7.25;
        QTest::newRow("currency before") << "$1,234.50" << true << 1234.5;
        QTest::newRow("currency after") << "12.50 $" << true << 12.5;
        QTest::newRow("leading minus") << "-5" << true << -5.0;
        // A trailing minus is read as negative.
        QTest::newRow("trailing minus") << "5-" << true << -5.0;
        QTest::newRow("minus before currency") << "-$12.50" << true << -12.5;
        QTest::newRow("minus after currency") << "$-12.50" << true << -12.5;
        QTest::newRow("parentheses") << "($12.50)" << true << -12.5;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("huge") << "1000000000000000" << true << 1e15;
        QTest::newRow("exponent") << "1e15" << true << 1e15;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "   " << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("digits and letters") << "12a" << false << 0.0;
        QTest::newRow("two numbers") << "12 34" << false << 0.0;
        QTest::newRow("two minus signs") << "--5" << false << 0.0;
        // A minus together with parentheses is two signs and is refused.
        QTest::newRow("minus and parentheses") << "-(5)" << false << 0.0;
        QTest::newRow("only currency") << "$" << false << 0.0;
        QTest::newRow("unbalanced parenthesis") << "(5" << false << 0.0;
        // 1e400 is beyond the range of a double and is refused rather than read as infinity.
        QTest::newRow("overflow") << "1e400" << false << 0.0;
        QTest::newRow("not a number word") << "nan" << false << 0.0;
    }

    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // The flag starts at the opposite of the expected result, which proves parseNumber writes
        // it in both cases.
        bool parsed = !ok;
        const double result = Formats::parseNumber(text, &parsed);
        QCOMPARE(parsed, ok);
        // isNumber must agree with the flag for every row.
        QCOMPARE(Formats::isNumber(text), ok);
        if (ok)
            QCOMPARE(result, value);
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<QDate>("today");
        const QDate now(2026, 12, 13);
        // A two-digit year lies within 80 years before and 19 after today.
        QTest::newRow("30 typed in 2026") << "6/30/30" << QDate(2030, 6, 30) << now;
        QTest::newRow("45 typed in 2026") << "1/1/45" << QDate(2045, 1, 1) << now;
        QTest::newRow("46 typed in 2026") << "1/1/46" << QDate(1946, 1, 1) << now;
        // In 2029 the window is 1949 to 2048, so 29 and 30 fall in this century and 49 in the
        // last.
        QTest::newRow("29 typed in 2029") << "12/31/29" << QDate(2029, 12, 31) << QDate(2029, 6, 1);
        QTest::newRow("30 typed in 2029") << "1/1/30" << QDate(2030, 1, 1) << QDate(2029, 6, 1);
        QTest::newRow("49 typed in 2029") << "1/1/49" << QDate(1949, 1, 1) << QDate(2029, 6, 1);
        QTest::newRow("30 typed in 2030") << "1/1/30" << QDate(2030, 1, 1) << QDate(2030, 1, 1);
        QTest::newRow("50 typed in 2030") << "1-Mar-50" << QDate(1950, 3, 1) << QDate(2030, 1, 1);
        // In 2090 the window is 2010 to 2109, so 05 becomes 2105 and 10 becomes 2010, its lowest
        // year.
        QTest::newRow("05 typed in 2090") << "1/1/05" << QDate(2105, 1, 1) << QDate(2090, 7, 1);
        QTest::newRow("10 typed in 2090") << "1/1/10" << QDate(2010, 1, 1) << QDate(2090, 7, 1);
        // A four-digit year is taken as it stands, even outside the window.
        QTest::newRow("four digits stay") << "1/1/1930" << QDate(1930, 1, 1) << QDate(2090, 7, 1);
        QTest::newRow("short") << "3/1/26" << QDate(2026, 3, 1) << now;
        QTest::newRow("short padded") << "03/01/26" << QDate(2026, 3, 1) << now;
        QTest::newRow("short four-digit year") << "3/1/2026" << QDate(2026, 3, 1) << now;
                // 00 becomes 2000, a leap year, so 29 February is valid.
                QTest::newRow("year 00") << "2/29/00" << QDate(2000, 2, 29) << now;
        QTest::newRow("medium") << "1-Mar-26" << QDate(2026, 3, 1) << now;
        QTest::newRow("medium four-digit year") << "01-Mar-2026" << QDate(2026, 3, 1) << now;
        QTest::newRow("medium any case") << "15-DEC-99" << QDate(1999, 12, 15) << now;
        QTest::newRow("iso") << "2026-03-01" << QDate(2026, 3, 1) << now;
        QTest::newRow("blanks around") << " 2026-03-01 " << QDate(2026, 3, 1) << now;
        QTest::newRow("february 31st") << "2/31/26" << QDate() << now;
        // In the US order the month comes first, so 31 is refused as a month rather than swapped
        // with the day.
        QTest::newRow("month 31") << "31/02/26" << QDate() << now;
        QTest::newRow("not a leap year") << "2/29/26" << QDate() << now;
        QTest::newRow("iso impossible") << "2026-02-30" << QDate() << now;
        QTest::newRow("medium impossible") << "31-Apr-26" << QDate() << now;
        QTest::newRow("unknown month") << "1-Mrz-26" << QDate() << now;
        QTest::newRow("three-digit year") << "3/1/202" << QDate() << now;
        QTest::newRow("two parts") << "3/1" << QDate() << now;
        QTest::newRow("words") << "tomorrow" << QDate() << now;
        QTest::newRow("empty") << "" << QDate() << now;
    }

    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        QFETCH(QDate, today);
        const QDate d = Formats::parseDate(text, today);
        QCOMPARE(d.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(d, expected);
    }

    void shownDatesReadBack()
    {
        const QDate d(2031, 11, 9);
        QCOMPARE(Formats::parseDate(Formats::shortDate(QDate(2026, 11, 9))), QDate(2026, 11, 9));
        QCOMPARE(Formats::parseDate(Formats::mediumDate(QDate(2026, 11, 9))), QDate(2026, 11, 9));
        QCOMPARE(Formats::parseDate(d.toString(Qt::ISODate)), d);
        // Entry boxes show the whole year, so any date reads back as itself.
        for (const QDate& shown : {QDate(1931, 5, 2), QDate(2030, 1, 1), QDate(2110, 12, 31)}) {
            QCOMPARE(Formats::entryDate(shown), shown.toString("M/d/yyyy"));
            QCOMPARE(Formats::parseDate(Formats::entryDate(shown)), shown);
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(Formats::entryDate(QDate(2030, 3, 1)), QString("01.03.2030"));
    }

    // Whatever the program writes it reads back, in every region the system knows: dates
    // in each of their forms and amounts in each of theirs, with the region's own digits,
    // direction marks, signs and group separators.
    void everyRegionReadsBackWhatItWrites()
    {
        // A fixed today makes two-digit years resolve the same way on every run.
        const QDate today(2026, 12, 13);
        const QList<QLocale> regions =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // This guards against an almost empty locale list, which would let the loop pass while
        // checking little.
        QVERIFY(regions.size() > 100);
        for (const QLocale& region : regions) {
            QLocale::setDefault(region);
            for (const QDate& d : {QDate(2026, 3, 23), QDate(1999, 12, 31), QDate(2031, 11, 9)}) {
                // All four date forms, the long one with its weekday, must read back to exactly
                // the same date in each region.
                for (const QString& shown : {Formats::entryDate(d), Formats::shortDate(d), Formats::mediumDate(d),
                                             Formats::longDate(d)}) {
                    const QDate back = Formats::parseDate(shown, today);
                    QVERIFY2(back == d, qPrintable(region.name() + QStringLiteral(": ") + shown + QStringLiteral(" -> ")
                                                   + back.toString(Qt::ISODate)));
                }
            }
            // Every value has at most two decimals, so == is exact after the round trip.
            // -2147483647.0 checks grouping at the largest magnitude used.
            for (double value : {0.0, 0.07, 12.5, -12.5, 1234567.89, -1234567.89, -2147483647.0}) {
                for (const QString& shown : {Formats::currency(value), Formats::standard(value), Formats::fixed(value),
                                             Formats::plain(value), Formats::price(value)}) {
                    bool ok = false;
                    const double back = Formats::parseNumber(shown, &ok);
                    QVERIFY2(ok && back == value, qPrintable(region.name() + QStringLiteral(": ") + shown
                                                             + QStringLiteral(" -> ") + QString::number(back)));
                }
            }
        }
    }

    // Dates typed as the region writes them in its short, medium and long forms, with the
    // month's name in its language or English, and ISO; what is no date stays refused.
    void datesInEveryFormOfTheRegion_data()
    {
        QTest::addColumn<QLocale>("region");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
        const QLocale de(QLocale::German, QLocale::Germany);
        const QLocale es(QLocale::Spanish, QLocale::Spain);
        const QDate d(2026, 12, 13);
        QTest::newRow("US medium") << us << "Dec 13, 2026" << d;
        QTest::newRow("US month in full") << us << "December 13, 2026" << d;
        QTest::newRow("US with weekday") << us << "Sun, Dec 13, 2026" << d;
        QTest::newRow("US long") << us << "Sunday, December 13, 2026" << d;
        QTest::newRow("US day first") << us << "13 Dec 2026" << d;
        QTest::newRow("US two-digit year") << us << "dec. 13 26" << d;
        QTest::newRow("US ISO") << us << "2026-12-13" << d;
        QTest::newRow("UK medium") << uk << "13 Dec 2026" << d;
        QTest::newRow("UK long") << uk << "Sunday, 13 December 2026" << d;
        QTest::newRow("German medium") << de << "13. Dez. 2026" << d;
        QTest::newRow("German long") << de << "Sonntag, 13. Dezember 2026" << d;
        QTest::newRow("German, English month") << de << "13 Dec 2026" << d;
        QTest::newRow("Spanish medium") << es << "13 dic 2026" << d;
        QTest::newRow("Spanish long") << es << "domingo, 13 de diciembre de 2026" << d;
        // The Japanese form puts year, month and day characters after their numbers.
        QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << QString::fromUtf8("2026年12月13日") << d;
        // Right-to-left marks sit between the Arabic-Indic digits and the slashes, and must be
        // ignored.
        QTest::newRow("Arabic digits and marks") << QLocale(QLocale::Arabic, QLocale::Egypt)
                                                 << QString::fromUtf8("٢٣\u200f/٣\u200f/٢٠٢٦") << QDate(2026, 3, 23);
        QTest::newRow("Persian digits") << QLocale(QLocale::Persian, QLocale::Iran) << QString::fromUtf8("۲۰۲۶/۳/۲۳")
                                        << QDate(2026, 3, 23);
        QTest::newRow("no day") << us << "Dec 2026" << QDate();
        QTest::newRow("unknown word") << us << "Foo 13, 2026" << QDate();
        // A month name cut short is refused, though three-letter abbreviations are read.
        QTest::newRow("name cut short") << us << "13 Decem 2026" << QDate();
        QTest::newRow("two months") << us << "Dec Jan 13 2026" << QDate();
        QTest::newRow("a number too many") << us << "Dec 13, 2026 5" << QDate();
        QTest::newRow("day 32") << us << "32 Dec 2026" << QDate();
        QTest::newRow("three-digit year") << us << "13 Dec 202" << QDate();
        QTest::newRow("weekday, no month") << us << "Monday 13 2026" << QDate();
        // A German month name is refused in the US region, though the German region accepts
        // English names.
        QTest::newRow("German month in the US") << us << "13-Dez-26" << QDate();
    }

    void datesInEveryFormOfTheRegion()
    {
        QFETCH(QLocale, region);
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        QLocale::setDefault(region);
        const QDate d = Formats::parseDate(text, QDate(2026, 12, 13));
        QCOMPARE(d.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(d, expected);
    }

    // Amounts written in the region's script, with its direction marks and grouping.
    void amountsInTheRegionsScript_data()
    {
        QTest::addColumn<QLocale>("region");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        const QLocale persian(QLocale::Persian, QLocale::Iran);
        const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
        const QLocale french(QLocale::French, QLocale::France);
        // Left-to-right marks surround a minus sign that is not ASCII, and the currency name comes
        // before Persian digits with their own group and decimal marks.
        QTest::newRow("Persian currency") << persian << QString::fromUtf8("\u200e\u2212\u200eریال ۱٬۲۳۴٫۵۰") << true << -1234.5;
        QTest::newRow("Persian, mark before the symbol") << persian << QString::fromUtf8("\u200eریال ۱۲") << true << 12.0;
        QTest::newRow("Arabic digits") << arabic << QString::fromUtf8("١٬٢٣٤٫٥") << true << 1234.5;
        // ASCII digits typed in the Arabic region are read as well.
        QTest::newRow("Arabic, typed ASCII") << arabic << "1234.5" << true << 1234.5;
        QTest::newRow("Bengali digits") << QLocale(QLocale::Bengali, QLocale::Bangladesh) << QString::fromUtf8("১,২৩৪.৫০")
                                        << true << 1234.5;
        // French groups with a narrow no-break space, and a plain blank is also accepted as a
        // group mark.
        QTest::newRow("French groups") << french << QString::fromUtf8("1\u202f234,5") << true << 1234.5;
        QTest::newRow("French, blank as group") << french << "1 234,5" << true << 1234.5;
        // Even where a blank groups digits, "12 34" is two numbers, because a group after the
        // first needs three digits.
        QTest::newRow("French, two numbers") << french << "12 34" << false << 0.0;
        QTest::newRow("Arabic, two numbers") << arabic << QString::fromUtf8("١٢ ٣٤") << false << 0.0;
        // Indian grouping uses pairs after the first group of three.
        QTest::newRow("India, groups of two") << QLocale(QLocale::English, QLocale::India) << "12,34,567.5" << true
                                              << 1234567.5;
        // A group of two where the US expects three is refused.
        QTest::newRow("US, misplaced group") << QLocale(QLocale::English, QLocale::UnitedStates) << "1,23.5" << false << 0.0;
    }

    void amountsInTheRegionsScript()
    {
        QFETCH(QLocale, region);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        QLocale::setDefault(region);
        bool parsed = !ok;
        const double result = Formats::parseNumber(text, &parsed);
        QCOMPARE(parsed, ok);
        if (ok)
            QCOMPARE(result, value);
    }

    void fixedWidthTextKeepsOneLine()
    {
        // Each control character and line separator becomes one space, and the letter É is kept.
        // The equal size keeps fixed-width columns in place.
        const QString stored = QString("A\nB\tC\r\x7f\u0085D") + QChar(0x2028) + QString::fromUtf8("É");
        const QString shown = Formats::fixedWidthText(stored);
        QCOMPARE(shown, QString::fromUtf8("A B C   D É"));
        QCOMPARE(shown.size(), stored.size());
    }
};

TAVREL_TEST(FormatsTest)
#include "tst_formats.moc"
