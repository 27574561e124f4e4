#include "Formats.h"
#include "Money.h"
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace {
// Amounts are shown to the cent by the one cents rule; a value that rounds to zero must not
// show as "-0.00".
double toCents(double value)
{
    return Money::cents(value);
}

QLocale withGrouping(bool grouping)
{
    QLocale loc;
    QLocale::NumberOptions options = loc.numberOptions();
    if (grouping)
        options &= ~QLocale::OmitGroupSeparator;
    else
        options |= QLocale::OmitGroupSeparator;
    loc.setNumberOptions(options);
    return loc;
}

bool startsWithAny(const QString& text, const QStringList& marks, QString* found)
{
    for (const QString& m : marks) {
        if (!m.isEmpty() && text.startsWith(m)) {
            *found = m;
            return true;
        }
    }
    return false;
}

bool endsWithAny(const QString& text, const QStringList& marks, QString* found)
{
    for (const QString& m : marks) {
        if (!m.isEmpty() && text.endsWith(m)) {
            *found = m;
            return true;
        }
    }
    return false;
}

const QStringList& englishMonths()
{
    static const QStringList months = {
        QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
        QStringLiteral("april"), QStringLiteral("may"), QStringLiteral("june"),
        QStringLiteral("july"), QStringLiteral("august"), QStringLiteral("september"),
        QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december")};
    return months;
}

// "Mar", "mar" or "March" -> 3; 0 for anything else.
int englishMonth(const QString& name)
{
    const QString lower = name.toLower();
    const QStringList& months = englishMonths();
    for (int i = 0; i < months.size(); ++i) {
        if (lower == months.at(i) || (lower.size() == 3 && months.at(i).startsWith(lower)))
            return i + 1;
    }
    return 0;
}

// A two-digit year is the one ending in those digits within 80 years before today and 19
// after, so that dates typed near the turn of a century land where they are meant.
int fullYear(const QString& digits, const QDate& today)
{
    const int y = digits.toInt();
    if (digits.size() != 2)
        return y;
    const int earliest = today.year() - 80;
    int year = earliest - earliest % 100 + y;
    if (year < earliest)
        year += 100;
    return year;
}

QDate makeDate(int year, int month, int day)
{
    return QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate();
}

// The region's short date, e.g. "M/d/yy" or "dd.MM.yyyy": three numbers in the order of
// the format, with the year as two or four digits.
QDate parseShortDate(const QString& text, const QDate& today)
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    QList<QChar> order;
    for (QChar c : format) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !order.contains(c))
            order.append(c);
    }
    if (order.size() != 3)
        return QDate();

    static const QRegularExpression shape(
        QStringLiteral("^(\\d{1,4})\\s*[/.\\-]\\s*(\\d{1,4})\\s*[/.\\-]\\s*(\\d{1,4})\\.?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return QDate();

    int day = 0;
    int month = 0;
    int year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString part = m.captured(i + 1);
        if (order.at(i) == QLatin1Char('y')) {
            if (part.size() != 2 && part.size() != 4)
                return QDate();
            year = fullYear(part, today);
        } else {
            if (part.size() > 2)
                return QDate();
            (order.at(i) == QLatin1Char('d') ? day : month) = part.toInt();
        }
    }
    return makeDate(year, month, day);
}
}

namespace Formats {
namespace {
// How the region writes whole numbers: its digits, group separator and group sizes, learnt
// once from a sample it formats. Asking the region for every amount is slow (the system
// region is queried each time), and a report formats hundreds of thousands of them.
struct DigitForm
{
    bool usable = false;   // false: write through the region itself
    QChar zero;
    QString separator, point;
    int firstGroup = 0;    // digits in the rightmost group; 0: no grouping
    int otherGroups = 0;   // digits in each group further left

    // The most characters `writeWhole` writes: 19 digits and a separator between each.
    qsizetype mostWhole() const { return 19 * (1 + separator.size()); }

    // Writes `n` (not negative) backwards so that it ends just before `end`; returns where
    // it starts.
    QChar* writeWhole(QChar* end, qint64 n) const
    {
        QChar* at = end;
        int inGroup = 0;
        int groupSize = firstGroup;
        do {
            if (groupSize > 0 && inGroup == groupSize) {
                for (qsizetype i = separator.size() - 1; i >= 0; --i)
                    *--at = separator.at(i);
                inGroup = 0;
                groupSize = otherGroups;
            }
            *--at = QChar(char16_t(zero.unicode() + n % 10));
            n /= 10;
            ++inGroup;
        } while (n > 0);
        return at;
    }

    QString whole(qint64 n) const
    {
        QVarLengthArray<QChar, 64> digits(mostWhole());
        QChar* const end = digits.data() + digits.size();
        const QChar* start = writeWhole(end, n);
        return QString(start, end - start);
    }
};

DigitForm learnDigits(const QLocale& locale)
{
    DigitForm form;
    const QString zero = locale.zeroDigit();
    if (zero.size() != 1 || locale.decimalPoint().isEmpty())
        return form;
    form.zero = zero.front();
    form.point = locale.decimalPoint();
    const QString sample = locale.toString(qint64(1234567890123));
    // Runs of digits from the right give the group sizes; what lies between them is the separator.
    QList<int> runs;
    int run = 0;
    QString separator;
    for (qsizetype i = sample.size() - 1; i >= 0; --i) {
        const int d = sample.at(i).unicode() - form.zero.unicode();
        if (d >= 0 && d <= 9) {
            ++run;
            continue;
        }
        if (run > 0)
            runs << run;
        run = 0;
        separator.prepend(sample.at(i));
    }
    runs << run;
    if (runs.size() > 1) {
        form.firstGroup = runs.at(0);
        form.otherGroups = runs.at(1);
        form.separator = separator.left(separator.size() / (runs.size() - 1));
    }
    // Trusted only when it writes these numbers exactly as the region does.
    for (qint64 n : {qint64(0), qint64(7), qint64(1000), qint64(12345), qint64(123456), qint64(1234567890123)}) {
        if (form.whole(n) != locale.toString(n))
            return DigitForm{};
    }
    form.usable = true;
    return form;
}

// What the region puts before and after the number of an amount ("$" and "" in the US),
// worked out once per region.
struct CurrencyPattern
{
    QLocale locale;
    QString before, after;
    bool known = false;   // false: the region's form could not be taken apart
    DigitForm digits;
    QString negative;
};

// Whether amounts are written by the learnt form: beyond 9e13 a double no longer holds
// every cent, so the general form is used there.
bool byDigitForm(const CurrencyPattern& p, double amount) { return p.digits.usable && amount < 9e13; }

// Writes an amount of whole cents, not negative, with two decimals as the region writes
// it, backwards so that it ends just before `end`; returns where it starts.
QChar* writeCents(const DigitForm& form, QChar* end, double amount)
{
    const qint64 cents = std::llround(amount * 100);
    const int fraction = int(cents % 100);
    QChar* at = end;
    *--at = QChar(char16_t(form.zero.unicode() + fraction % 10));
    *--at = QChar(char16_t(form.zero.unicode() + fraction / 10));
    for (qsizetype i = form.point.size() - 1; i >= 0; --i)
        *--at = form.point.at(i);
    return form.writeWhole(at, cents / 100);
}

QChar* writeText(QChar* end, const QString& text)
{
    QChar* at = end - text.size();
    std::copy(text.cbegin(), text.cend(), at);
    return at;
}

const CurrencyPattern& currencyPattern()
{
    static CurrencyPattern cached;
    static bool made = false;
    const QLocale now;
    if (!made || !(cached.locale == now)) {
        made = true;
        const QString sample = now.toCurrencyString(1.0, QString(), 2);
        const QString number = now.toString(1.0, 'f', 2);
        const qsizetype at = sample.indexOf(number);
        cached.locale = now;
        cached.before = at < 0 ? QString() : sample.left(at);
        cached.after = at < 0 ? QString() : sample.mid(at + number.size());
        cached.known = at >= 0;
        cached.digits = learnDigits(now);
        cached.negative = now.negativeSign();
    }
    return cached;
}
}

QString currency(double value)
{
    const double v = toCents(value);
    const CurrencyPattern& p = currencyPattern();
    // Some regions show a negative amount in parentheses; here it always gets a minus.
    if (!p.known)
        return (v < 0 ? p.negative : QString()) + p.locale.toCurrencyString(v < 0 ? -v : v, QString(), 2);
    const double amount = v < 0 ? -v : v;
    if (!byDigitForm(p, amount))
        return (v < 0 ? p.negative : QString()) + p.before + p.locale.toString(amount, 'f', 2) + p.after;
    // Written in one piece: lists and reports write hundreds of thousands of amounts.
    QVarLengthArray<QChar, 96> text(p.negative.size() + p.before.size() + p.digits.mostWhole()
                                    + p.digits.point.size() + 2 + p.after.size());
    QChar* const end = text.data() + text.size();
    QChar* start = writeText(end, p.after);
    start = writeCents(p.digits, start, amount);
    start = writeText(start, p.before);
    if (v < 0)
        start = writeText(start, p.negative);
    return QString(start, end - start);
}

QString standard(double value)
{
    return withGrouping(true).toString(toCents(value), 'f', 2);
}

QString fixed(double value)
{
    return withGrouping(false).toString(toCents(value), 'f', 2);
}

QString plain(double value)
{
    QLocale locale = withGrouping(false);
    // Whole numbers (invoice numbers, most quantities) need no decimals to trim.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return locale.toString(qint64(value));
    QString t = locale.toString(value, 'f', 10);
    const QString point = locale.decimalPoint();
    if (t.contains(point)) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(point))
            t.chop(point.size());
    }
    return t;
}

QString price(double value)
{
    const QString t = plain(value);
    const QString point = QLocale().decimalPoint();
    const qsizetype at = t.indexOf(point);
    if (at < 0)
        return t + point + QStringLiteral("00");
    const qsizetype decimals = t.size() - at - point.size();
    return decimals >= 2 ? t : t + QString(int(2 - decimals), QLatin1Char('0'));
}

QString shortDate(const QDate& d)
{
    return QLocale().toString(d, QLocale::ShortFormat);
}

QString entryDate(const QDate& d)
{
    // What the box shows must read back as the same date, whatever the century.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return QLocale().toString(d, format);
}

QString mediumDate(const QDate& d)
{
    if (!d.isValid())
        return QString();
    // English month abbreviations whatever the user's region.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int year = std::abs(d.year() % 100);
    const int day = d.day();
    const char* month = months[d.month() - 1];
    const char text[] = {char('0' + day / 10), char('0' + day % 10), '-', month[0], month[1], month[2], '-',
                         char('0' + year / 10), char('0' + year % 10)};
    return QString::fromLatin1(text, sizeof text);
}

QString longDate(const QDate& d)
{
    return QLocale().toString(d, QLocale::LongFormat);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

double parseNumber(const QString& text, bool* ok)
{
    bool dummy = false;
    bool& good = ok ? *ok : dummy;
    good = false;

    const QLocale loc;
    const QStringList minus = {loc.negativeSign(), QStringLiteral("-")};
    const QStringList plus = {loc.positiveSign(), QStringLiteral("+")};
    const QStringList symbols = {loc.currencySymbol(QLocale::CurrencySymbol),
                                 loc.currencySymbol(QLocale::CurrencyIsoCode), QStringLiteral("$")};

    // Peel the marks around the digits: blanks, one currency sign, one sign or a pair of
    // parentheses, in whatever order the region (or the user) puts them.
    QString core = text.trimmed();
    bool negative = false;
    bool signSeen = false;
    bool currencySeen = false;
    for (bool changed = true; changed && !core.isEmpty();) {
        changed = false;
        QString mark;
        if (!signSeen && core.startsWith(QLatin1Char('(')) && core.endsWith(QLatin1Char(')')) && core.size() > 1) {
            core = core.mid(1, core.size() - 2);
            negative = signSeen = changed = true;
        } else if (!signSeen && (startsWithAny(core, minus, &mark) || endsWithAny(core, minus, &mark))) {
            core = core.startsWith(mark) ? core.mid(mark.size()) : core.left(core.size() - mark.size());
            negative = signSeen = changed = true;
        } else if (!signSeen && (startsWithAny(core, plus, &mark) || endsWithAny(core, plus, &mark))) {
            core = core.startsWith(mark) ? core.mid(mark.size()) : core.left(core.size() - mark.size());
            signSeen = changed = true;
        } else if (!currencySeen && (startsWithAny(core, symbols, &mark) || endsWithAny(core, symbols, &mark))) {
            core = core.startsWith(mark) ? core.mid(mark.size()) : core.left(core.size() - mark.size());
            currencySeen = changed = true;
        }
        core = core.trimmed();
    }

    if (core.isEmpty() || (!core.at(0).isDigit() && !core.startsWith(loc.decimalPoint())))
        return 0;
    const double value = loc.toDouble(core, &good);
    if (!good || !std::isfinite(value)) {
        good = false;
        return 0;
    }
    return negative ? -value : value;
}

bool isNumber(const QString& text)
{
    bool ok = false;
    parseNumber(text, &ok);
    return ok;
}

QDate parseDate(const QString& text, const QDate& today)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();

    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch())
        return makeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());

    static const QRegularExpression medium(
        QStringLiteral("^(\\d{1,2})[\\s\\-/]+([A-Za-z]{3,9})\\.?[\\s\\-/]+(\\d{2}|\\d{4})$"));
    m = medium.match(t);
    if (m.hasMatch()) {
        const int month = englishMonth(m.captured(2));
        if (month == 0)
            return QDate();
        return makeDate(fullYear(m.captured(3), today), month, m.captured(1).toInt());
    }

    return parseShortDate(t, today);
}

QString fixedWidthText(const QString& text)
{
    // Read without writing, so a text with none of them (nearly every one) is not copied:
    // a report calls this for every field of every row.
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out.at(i).unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out[i] = QLatin1Char(' ');
    }
    return out;
}
}
