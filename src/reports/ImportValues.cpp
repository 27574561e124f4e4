/*
 * Turns import text into numbers and dates once the file's decimal mark and date order are known,
 * and works out those two from the file itself. A Detector is fed each number and date value with
 * its line. decimal and dateOrder then either give an answer, or give a null QChar or
 * DateOrder::Unknown together with a question that quotes an example line; when the values showed
 * nothing, they fall back on the system locale. The chosen mark and order then go to readNumber
 * and readDate.
 */
#include "ImportValues.h"
#include "platform/Formats.h"
#include <QLocale>
#include <QRegularExpression>
#include <charconv>

namespace ImportValues {
namespace {
struct Parts
{
    bool numeric = false;   // three groups of digits
    int a = 0, b = 0, c = 0;
    int aDigits = 0, cDigits = 0;
};

// Three groups of digits between '/', '.' or '-' (a time may follow after a blank or T).
// Read by hand: a file holds a date or two on each of its many rows.
Parts split(const QString& text)
{
    Parts p;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    const auto group = [&](int most, int& value, int& digits) {
        value = digits = 0;
        while (i < n && digits < most && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
            value = value * 10 + (text.at(i).unicode() - '0');
            ++digits;
            ++i;
        }
        return digits > 0;
    };
    const auto mark = [&] {
        if (i < n && (text.at(i) == QLatin1Char('/') || text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char('-'))) {
            ++i;
            return true;
        }
        return false;
    };
    int bDigits = 0;
    // Groups hold at most 4, 2 and 4 digits: "15/03/24" gives a=15, b=3, c=24. A first group of
    // five digits stops after four and then fails the mark check. Any failure returns an empty
    // Parts with numeric false.
    if (!group(4, p.a, p.aDigits) || !mark() || !group(2, p.b, bDigits) || !mark() || !group(4, p.c, p.cDigits))
        return Parts();
    // Only the end, a blank or T may follow the third group, so a trailing time is accepted and
    // trailing letters are not.
    if (i < n && text.at(i) != QLatin1Char(' ') && text.at(i) != QLatin1Char('T'))
        return Parts();
    p.numeric = true;
    return p;
}

// A two-digit year is the one ending in those digits from 80 years before today to 19 after.
int fullYear(int year, int digits, const QDate& today)
{
    if (digits > 2)
        return year;
    // The year is this century plus the digits, moved back a century when more than 19 years
    // ahead. In a year ending 25, the digits 44 stay in this century and 45 go to the last one. A
    // single digit is handled the same way.
    int y = today.year() - today.year() % 100 + year;
    if (y > today.year() + 19)
        y -= 100;
    else if (y < today.year() - 80)
        y += 100;
    return y;
}

QString example(const QString& text, qint64 line)
{
    return QStringLiteral("line %1: %2").arg(line).arg(text.trimmed());
}
}

bool readNumber(const QString& text, QChar decimal, double* value)
{
    const QChar grouping = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    QString t = text.trimmed();
    bool negative = false;
    // Parentheses mark a negative amount, as in "(12.50)"; if a minus sign is also present, the
    // value is refused.
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    // The number in plain ASCII, read by the C++ library rather than a locale.
    char digits[64];
    int length = 0;
    const auto put = [&](char c) {
        if (length + 1 >= int(sizeof digits))
            return false;
        digits[length++] = c;
        return true;
    };
    bool seenDigit = false, seenMark = false, seenMinus = false;
    for (const QChar c : t) {
        if (c.isDigit()) {
            if (!put(char('0' + c.digitValue())))
                return false;
            seenDigit = true;
        } else if (c == decimal) {
            if (seenMark)
                return false;
            seenMark = true;
            if (!put('.'))
                return false;
        } else if (c == grouping || c == QLatin1Char('\'') || c.isSpace()) {
            if (seenMark)
                return false;
        } else if (c == QLatin1Char('-') || c == QChar(0x2212)) {
            if (seenMinus)
                return false;
            seenMinus = true;
        } else if (c.category() != QChar::Symbol_Currency) {
            return false;
        }
    }
    if (!seenDigit || (negative && seenMinus))
        return false;
    double v = 0;
    const auto [end, error] = std::from_chars(digits, digits + length, v);
    if (error != std::errc() || end != digits + length)
        return false;
    *value = negative || seenMinus ? -v : v;
    return true;
}

QDate readDate(const QString& text, DateOrder order, const QDate& today)
{
    const Parts p = split(text);
    // Text that is not in numeric form is passed on only when it is empty or has three letters in
    // a row, such as a month name. A partial numeric form like "15/03" gives an invalid date.
    if (!p.numeric) {
        // The month by its name settles the order; only such forms are left to the region's reading.
        const QString t = text.trimmed();
        if (!t.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))) && !t.isEmpty())
            return QDate();
        return Formats::parseDate(t, today);
    }
    if (p.aDigits == 4)
        return QDate(p.a, p.b, p.c);
    int day = 0, month = 0;
    if (order == DateOrder::DayMonthYear) {
        day = p.a;
        month = p.b;
    } else if (order == DateOrder::MonthDayYear) {
        day = p.b;
        month = p.a;
    } else if (order == DateOrder::Unknown && p.a == p.b) {
        day = month = p.a;
    } else {
        return QDate();
    }
    return QDate(fullYear(p.c, p.cDigits, today), month, day);
}

QChar regionDecimal()
{
    const QString mark = QLocale().decimalPoint();
    return mark == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
}

DateOrder regionDateOrder()
{
    const QString f = QLocale().dateFormat(QLocale::ShortFormat).toLower();
    // Compares where d, m and y first appear in the short format: "M/d/yy" gives month first,
    // "yyyy-MM-dd" year first, and anything else, "dd.MM.yyyy" included, day first.
    const qsizetype d = f.indexOf(QLatin1Char('d')), m = f.indexOf(QLatin1Char('m')), y = f.indexOf(QLatin1Char('y'));
    if (y >= 0 && y < m && y < d)
        return DateOrder::YearMonthDay;
    return m >= 0 && d >= 0 && m < d ? DateOrder::MonthDayYear : DateOrder::DayMonthYear;
}

QString orderName(DateOrder order)
{
    switch (order) {
    case DateOrder::DayMonthYear:
        return QStringLiteral("Day/Month/Year");
    case DateOrder::MonthDayYear:
        return QStringLiteral("Month/Day/Year");
    case DateOrder::YearMonthDay:
        return QStringLiteral("Year/Month/Day");
    default:
        return QStringLiteral("Detect from the file");
    }
}

void Detector::number(const QString& text, qint64 line)
{
    // Only the last of each mark is looked at. When both marks are present, the later one is the
    // decimal mark, so "1.234,56" counts for a comma.
    const qsizetype point = text.lastIndexOf(QLatin1Char('.')), comma = text.lastIndexOf(QLatin1Char(','));
    if (point >= 0 && comma >= 0) {
        (point > comma ? m_point : m_comma) = true;
        return;
    }
    const qsizetype at = point >= 0 ? point : comma;
    if (at < 0)
        return;
    const QChar mark = text.at(at);
    if (text.count(mark) > 1) {
        // Repeated, it groups thousands: the decimal mark is the other one.
        (mark == QLatin1Char('.') ? m_comma : m_point) = true;
        return;
    }
    // Counts the digits after the single mark. Exactly three is ambiguous; any other count, as in
    // "12,5" or "1,2345", counts for that mark.
    qsizetype after = 0;
    while (at + 1 + after < text.size() && text.at(at + 1 + after).isDigit())
        ++after;
    if (after == 3) {
        // 1,234 is a thousand and more or one and a bit: the other values must say which.
        if (m_numberExample.isEmpty())
            m_numberExample = example(text, line);
        return;
    }
    (mark == QLatin1Char('.') ? m_point : m_comma) = true;
}

void Detector::date(const QString& text, qint64 line)
{
    const Parts p = split(text);
    if (!p.numeric || p.aDigits == 4 || p.a == p.b)
        return;
    // A first group over 12 can only be a day, and so can a second group over 12. When both are 12
    // or less, the first such value is kept as an example. When both are over 12, the value counts
    // for neither.
    if (p.a > 12 && p.b <= 12)
        m_dmy = true;
    else if (p.b > 12 && p.a <= 12)
        m_mdy = true;
    else if (p.a <= 12 && p.b <= 12 && m_dateExample.isEmpty())
        m_dateExample = example(text, line);
}

QChar Detector::decimal(QString* question) const
{
    // *question is written only when no answer is returned, so it must point somewhere valid and
    // should be read only in that case.
    if (m_point && m_comma) {
        *question = QStringLiteral("The numbers of the file use both a point and a comma as their decimal mark. "
                                   "Choose the decimal mark.");
        return QChar();
    }
    if (m_point)
        return QLatin1Char('.');
    if (m_comma)
        return QLatin1Char(',');
    if (!m_numberExample.isEmpty()) {
        *question = QStringLiteral("The numbers of the file can be read with a point or a comma as their decimal mark "
                                   "(%1). Choose the decimal mark.")
                        .arg(m_numberExample);
        return QChar();
    }
    // When no number showed a usable mark, the region decides without asking.
    return regionDecimal();
}

DateOrder Detector::dateOrder(QString* question) const
{
    if (m_dmy && m_mdy) {
        *question = QStringLiteral("The dates of the file are written both day first and month first. "
                                   "Choose the date order.");
        return DateOrder::Unknown;
    }
    if (m_dmy)
        return DateOrder::DayMonthYear;
    if (m_mdy)
        return DateOrder::MonthDayYear;
    if (!m_dateExample.isEmpty()) {
        *question = QStringLiteral("The dates of the file can be read day first or month first (%1). "
                                   "Choose the date order.")
                        .arg(m_dateExample);
        return DateOrder::Unknown;
    }
    return regionDateOrder();
}
}
