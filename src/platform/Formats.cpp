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

// Marks that only steer the direction of text: right-to-left regions put them around
// numbers and between the parts of a date. They carry nothing of what was written.
bool isDirectionMark(char32_t c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void appendCodePoint(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// The text as the readers below take it: every decimal digit an ASCII one (the Arabic,
// Persian, Bengali, Devanagari, Myanmar... digits some regions write), direction marks
// left out, and the minus sign U+2212 as '-'.
QString asciiForm(const QString& text)
{
    bool plain = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size());
    for (const uint u : text.toUcs4()) {
        const char32_t c = u;
        if (isDirectionMark(c))
            continue;
        if (QChar::category(c) == QChar::Number_DecimalDigit && QChar::digitValue(c) >= 0)
            out += QChar(char16_t(u'0' + QChar::digitValue(c)));
        else if (c == 0x2212)
            out += QLatin1Char('-');
        else
            appendCodePoint(out, c);
    }
    return out;
}

char32_t codePointAt(const QString& text, qsizetype i)
{
    if (i >= text.size())
        return 0;
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

bool isWordChar(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    return (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other)
        || (cat >= QChar::Mark_NonSpacing && cat <= QChar::Mark_Enclosing);
}

// The digits of a number written the region's way ("1,234.5", "1.234,5", "1 234,5",
// "12,34,567.5"), with ASCII digits, as plain C text ("1234.5"); empty when it is not one
// number: group separators only between the digits of the whole part, in the region's
// group sizes; one decimal point; an exponent may follow.
QString plainNumber(const QString& core, const QLocale& loc)
{
    const QString point = asciiForm(loc.decimalPoint());
    const QString group = asciiForm(loc.groupSeparator());
    const bool spaceGroup = group.size() == 1 && group.at(0).isSpace();
    // Where the region's point is no ASCII character, the one on the keyboard counts too.
    const bool asciiPointToo = point != QLatin1String(".") && group != QLatin1String(".")
        && (point.isEmpty() || point.at(0).unicode() >= 0x80);
    QString out;
    out.reserve(core.size());
    QList<int> groups;   // digits in each group of the whole part, left to right
    int run = 0;
    bool inFraction = false;
    qsizetype i = 0;
    while (i < core.size()) {
        const QChar c = core.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            out += c;
            ++run;
            ++i;
        } else if (!inFraction && !point.isEmpty() && QStringView(core).mid(i).startsWith(point)) {
            inFraction = true;
            groups.append(run);
            run = 0;
            out += QLatin1Char('.');
            i += point.size();
        } else if (!inFraction && asciiPointToo && c == QLatin1Char('.')) {
            inFraction = true;
            groups.append(run);
            run = 0;
            out += QLatin1Char('.');
            ++i;
        } else if (!inFraction && run > 0
                   && ((!group.isEmpty() && QStringView(core).mid(i).startsWith(group)) || (spaceGroup && c.isSpace()))) {
            groups.append(run);
            run = 0;
            i += spaceGroup && c.isSpace() ? 1 : group.size();
            if (i >= core.size() || !core.at(i).isDigit())
                return QString();
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && !out.isEmpty() && out.back().isDigit()) {
            // An exponent ends the number: a sign and digits, nothing more.
            out += QLatin1Char('e');
            ++i;
            if (i < core.size() && (core.at(i) == QLatin1Char('-') || core.at(i) == QLatin1Char('+')))
                out += core.at(i++);
            const qsizetype digitsStart = i;
            while (i < core.size() && core.at(i) >= QLatin1Char('0') && core.at(i) <= QLatin1Char('9'))
                out += core.at(i++);
            if (i == digitsStart || i != core.size())
                return QString();
            if (!inFraction)
                groups.append(run);
            run = -1;
            break;
        } else {
            return QString();
        }
    }
    if (run >= 0 && !inFraction)
        groups.append(run);
    if (out.isEmpty() || !(out.at(0).isDigit() || out.at(0) == QLatin1Char('.')))
        return QString();
    if (groups.size() > 1) {
        // Grouped as the region groups: the last group of its size, those between of the
        // size further left. The first may be longer: some regions leave the first
        // thousands ungrouped (1234 567,89).
        const QString sample = asciiForm(loc.toString(qint64(1234567890)));
        QList<int> sizes;
        int r = 0;
        for (qsizetype k = sample.size() - 1; k >= 0; --k) {
            if (sample.at(k).isDigit()) {
                ++r;
            } else if (r > 0) {
                sizes.append(r);
                r = 0;
            }
        }
        const int last = sizes.value(0, 3);
        const int other = sizes.value(1, last);
        for (qsizetype g = groups.size() - 1; g >= 0; --g) {
            const int want = g == groups.size() - 1 ? last : other;
            if (g == 0 ? groups.at(g) < 1 : groups.at(g) != want)
                return QString();
        }
    }
    return out;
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

// The text compared as written: case, blanks and direction marks aside.
QString comparable(const QString& text)
{
    return asciiForm(text).simplified().toCaseFolded();
}

// A date exactly as the region writes it in one of its own forms (short, long, narrow,
// or one of those with the whole year), whatever its digits and names. A two-digit year
// is taken as every date box takes it.
QDate byRegionForm(const QString& text, const QDate& today)
{
    const QLocale locale;
    const QString typed = comparable(text);
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat}) {
        QString format = locale.dateFormat(type);
        QString full = format;
        if (!full.contains(QLatin1String("yyyy")))
            full.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        for (const QString& f : {format, full}) {
            const QDate d = locale.toDate(text, f);
            // Only what the form writes: the reader alone lets a year of three digits pass.
            if (!d.isValid() || comparable(locale.toString(d, f)) != typed)
                continue;
            if (!f.contains(QLatin1String("yyyy")) && f.contains(QLatin1String("yy")))
                return makeDate(fullYear(QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0')), today),
                                d.month(), d.day());
            return d;
        }
    }
    return QDate();
}

// A date written with its month's name, in the orders regions use ("Dec 13, 2026",
// "13 Dec 2026", "13. Dezember 2026", "2026 Dec 13"): the name in English or the region's
// language, long or short; a weekday's name and the words the region's long form puts
// between the parts may stand with it. Of the two numbers the day comes first, unless the
// first has more than two digits.
QDate byMonthName(const QString& text, const QDate& today)
{
    const QLocale locale;
    struct Name
    {
        QString text;
        int month;   // 0: a word that only accompanies a date; -1: one of the long form's own
    };
    QList<Name> names;
    const auto add = [&names](const QString& name, int month) {
        const QString n = asciiForm(name).trimmed();
        if (!n.isEmpty()) {
            names.append({n, month});
            if (n.endsWith(QLatin1Char('.')))
                names.append({n.chopped(1), month});
        }
    };
    const QStringList& english = englishMonths();
    for (int m = 1; m <= 12; ++m) {
        add(english.at(m - 1), m);
        add(english.at(m - 1).left(3), m);
        for (const QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
            add(locale.monthName(m, type), m);
            add(locale.standaloneMonthName(m, type), m);
        }
    }
    static const char* const englishDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                              "Friday", "Saturday", "Sunday"};
    for (int d = 1; d <= 7; ++d) {
        add(QString::fromLatin1(englishDays[d - 1]), 0);
        add(QString::fromLatin1(englishDays[d - 1]).left(3), 0);
        for (const QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
            add(locale.dayName(d, type), 0);
            add(locale.standaloneDayName(d, type), 0);
        }
    }
    // The words of the region's long form between its parts ("de", "年", "月", "日").
    const QString longForm = locale.dateFormat(QLocale::LongFormat);
    bool literalsOfTheForm = false;
    QString literal;
    QString order;   // the order of day, month and year in the long form
    for (qsizetype k = 0, quoted = 0; k <= longForm.size(); ++k) {
        const QChar c = k < longForm.size() ? longForm.at(k) : QChar(u' ');
        const bool pattern = !quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'));
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!pattern && isWordChar(c.unicode())) {
            literal += c;
            continue;
        } else if (pattern && !order.contains(c)) {
            order += c;
        }
        if (!literal.isEmpty()) {
            add(literal, -1);
            literal.clear();
        }
    }
    // The longest name first, so "March" is not read as "Mar" and a rest.
    std::stable_sort(names.begin(), names.end(),
                     [](const Name& a, const Name& b) { return a.text.size() > b.text.size(); });

    const QString t = asciiForm(text);
    QStringList numbers;
    int month = 0;
    qsizetype i = 0;
    while (i < t.size()) {
        const char32_t c = codePointAt(t, i);
        if (c >= '0' && c <= '9') {
            qsizetype end = i;
            while (end < t.size() && t.at(end).isDigit() && t.at(end).unicode() < 0x80)
                ++end;
            numbers.append(t.mid(i, end - i));
            i = end;
            continue;
        }
        if (!isWordChar(c)) {
            i += QChar::requiresSurrogates(c) ? 2 : 1;
            continue;
        }
        // A word: it must be one of the names, whole.
        const Name* found = nullptr;
        for (const Name& n : names) {
            if (QStringView(t).mid(i, n.text.size()).compare(n.text, Qt::CaseInsensitive) == 0
                && !isWordChar(codePointAt(t, i + n.text.size()))) {
                found = &n;
                break;
            }
        }
        if (!found)
            return QDate();
        if (found->month > 0) {
            if (month != 0)
                return QDate();
            month = found->month;
        }
        literalsOfTheForm = literalsOfTheForm || found->month < 0;
        i += found->text.size();
    }
    // Three numbers marked as the long form marks them (2026年12月13日), in its order.
    if (month == 0 && literalsOfTheForm && numbers.size() == 3 && order.size() == 3) {
        const QString& y = numbers.at(order.indexOf(QLatin1Char('y')));
        const QString& m = numbers.at(order.indexOf(QLatin1Char('M')));
        const QString& d = numbers.at(order.indexOf(QLatin1Char('d')));
        if (m.size() > 2 || d.size() > 2 || (y.size() != 2 && y.size() != 4))
            return QDate();
        return makeDate(fullYear(y, today), m.toInt(), d.toInt());
    }
    if (month == 0 || numbers.size() != 2)
        return QDate();
    const bool yearFirst = numbers.at(0).size() > 2;
    const QString& day = numbers.at(yearFirst ? 1 : 0);
    const QString& year = numbers.at(yearFirst ? 0 : 1);
    if (day.size() > 2 || (year.size() != 2 && year.size() != 4))
        return QDate();
    return makeDate(fullYear(year, today), month, day.toInt());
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
    // The region's own zero: not every region writes ASCII digits.
    const QString zero = locale.zeroDigit();
    if (t.contains(point)) {
        while (t.endsWith(zero))
            t.chop(zero.size());
        if (t.endsWith(point))
            t.chop(point.size());
    }
    return t;
}

QString price(double value)
{
    const QString t = plain(value);
    const QLocale locale;
    const QString point = locale.decimalPoint();
    const QString zero = locale.zeroDigit();
    const qsizetype at = t.indexOf(point);
    if (at < 0)
        return t + point + zero + zero;
    // Decimals counted in digits, which may take two UTF-16 units each.
    const qsizetype decimals = (t.size() - at - point.size()) / zero.size();
    return decimals >= 2 ? t : t + zero.repeated(2 - decimals);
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
    const auto marks = [](std::initializer_list<QString> list) {
        QStringList out;
        for (const QString& m : list) {
            const QString a = asciiForm(m).trimmed();
            if (!a.isEmpty() && !out.contains(a))
                out.append(a);
        }
        // The longest first, so "US$" is not taken for "$" and a rest.
        std::stable_sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return out;
    };
    const QStringList minus = marks({loc.negativeSign(), QStringLiteral("-")});
    const QStringList plus = marks({loc.positiveSign(), QStringLiteral("+")});
    const QStringList symbols = marks({loc.currencySymbol(QLocale::CurrencySymbol),
                                       loc.currencySymbol(QLocale::CurrencyIsoCode), QStringLiteral("$")});

    // Peel the marks around the digits: blanks, one currency sign, one sign or a pair of
    // parentheses, in whatever order the region (or the user) puts them. Digits of every
    // script count, and the marks that only steer the writing direction are passed over.
    QString core = asciiForm(text).trimmed();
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

    const QString number = plainNumber(core, loc);
    if (number.isEmpty())
        return 0;
    const double value = QLocale::c().toDouble(number, &good);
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
    const QString ascii = asciiForm(t);

    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    QRegularExpressionMatch m = iso.match(ascii);
    if (m.hasMatch())
        return makeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());

    static const QRegularExpression medium(
        QStringLiteral("^(\\d{1,2})[\\s\\-/]+([A-Za-z]{3,9})\\.?[\\s\\-/]+(\\d{2}|\\d{4})$"));
    m = medium.match(ascii);
    // A month name that is not English may still be the region's own (below).
    if (m.hasMatch() && englishMonth(m.captured(2)) != 0)
        return makeDate(fullYear(m.captured(3), today), englishMonth(m.captured(2)), m.captured(1).toInt());

    QDate d = parseShortDate(ascii, today);
    if (!d.isValid())
        d = byRegionForm(t, today);
    if (!d.isValid())
        d = byMonthName(t, today);
    return d;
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
