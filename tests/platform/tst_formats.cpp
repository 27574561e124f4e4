#include "common/TestRegistry.h"
#include "platform/Formats.h"
#include <QtTest>

class FormatsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void amounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("grouped") << 1234.5 << "$1,234.50" << "1,234.50" << "1234.50";
        QTest::newRow("negative") << -12.5 << "-$12.50" << "-12.50" << "-12.50";
        QTest::newRow("zero") << 0.0 << "$0.00" << "0.00" << "0.00";
        QTest::newRow("rounds to cents") << 1234567.891 << "$1,234,567.89" << "1,234,567.89" << "1234567.89";
        QTest::newRow("tiny negative is no minus zero") << -0.004 << "$0.00" << "0.00" << "0.00";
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
    }

    void amountsFollowTheRegion()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(Formats::fixed(1234.5), QString("1234,50"));
        QCOMPARE(Formats::standard(1234.5), QString("1.234,50"));
        bool ok = false;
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
        QTest::newRow("minus and parentheses") << "-(5)" << false << 0.0;
        QTest::newRow("only currency") << "$" << false << 0.0;
        QTest::newRow("unbalanced parenthesis") << "(5" << false << 0.0;
        QTest::newRow("overflow") << "1e400" << false << 0.0;
        QTest::newRow("not a number word") << "nan" << false << 0.0;
    }

    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        bool parsed = !ok;
        const double result = Formats::parseNumber(text, &parsed);
        QCOMPARE(parsed, ok);
        QCOMPARE(Formats::isNumber(text), ok);
        if (ok)
            QCOMPARE(result, value);
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("short") << "3/1/26" << QDate(2026, 3, 1);
        QTest::newRow("short padded") << "03/01/26" << QDate(2026, 3, 1);
        QTest::newRow("short four-digit year") << "3/1/2026" << QDate(2026, 3, 1);
        QTest::newRow("year 29 is this century") << "12/31/29" << QDate(2029, 12, 31);
        QTest::newRow("year 30 is the last") << "1/1/30" << QDate(1930, 1, 1);
        QTest::newRow("year 00") << "2/29/00" << QDate(2000, 2, 29);
        QTest::newRow("medium") << "1-Mar-26" << QDate(2026, 3, 1);
        QTest::newRow("medium four-digit year") << "01-Mar-2026" << QDate(2026, 3, 1);
        QTest::newRow("medium any case") << "15-DEC-99" << QDate(1999, 12, 15);
        QTest::newRow("iso") << "2026-03-01" << QDate(2026, 3, 1);
        QTest::newRow("blanks around") << " 2026-03-01 " << QDate(2026, 3, 1);
        QTest::newRow("february 31st") << "2/31/26" << QDate();
        QTest::newRow("month 31") << "31/02/26" << QDate();
        QTest::newRow("not a leap year") << "2/29/26" << QDate();
        QTest::newRow("iso impossible") << "2026-02-30" << QDate();
        QTest::newRow("medium impossible") << "31-Apr-26" << QDate();
        QTest::newRow("unknown month") << "1-Mrz-26" << QDate();
        QTest::newRow("three-digit year") << "3/1/202" << QDate();
        QTest::newRow("two parts") << "3/1" << QDate();
        QTest::newRow("words") << "tomorrow" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }

    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const QDate d = Formats::parseDate(text);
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
    }
};

TAVREL_TEST(FormatsTest)
#include "tst_formats.moc"
