/*
 * Pure helpers behind the date range dialog: the preset list with its codes, and the from and to
 * texts each preset gives on a given day. Every result depends only on the `today` passed in,
 * never on the clock. datesFor builds QDates from today's year and month and formats them with
 * Formats::mediumDate. parse trims the text and passes it to Formats::parseDate.
 */
#include "DateRange.h"
#include "platform/Formats.h"

namespace DateRange {

const QList<Preset>& presets()
{
    static const QList<Preset> list = {
        {QStringLiteral("(Custom Date Range)"), Custom}, {QStringLiteral("(No Date Range)"), NoRange},
        {QStringLiteral("Last Month"), LastMonth},       {QStringLiteral("Last Year"), LastYear},
        {QStringLiteral("Month to Date"), MonthToDate},  {QStringLiteral("This Month"), ThisMonth},
        {QStringLiteral("This Year"), ThisYear},         {QStringLiteral("Today"), Today},
        {QStringLiteral("Year to Date"), YearToDate}};
    return list;
}

bool needsDates(long reportId)
{
    // Only the purge's id needs real dates; both report ids accept no range.
    return reportId == PurgeReport;
}

bool isKnownCode(int code)
{
    // A linear scan of the nine presets, so a code that no entry carries returns false.
    for (const Preset& p : presets()) {
        if (p.code == code)
            return true;
    }
    return false;
}

int DaysInMonth(int month, int year)
{
    // QDate counts leap years, so February gives 29 or 28 as the year requires.
    return QDate(year, month, 1).daysInMonth();
}

QString MonthAbbrev(int month)
{
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

Dates datesFor(int code, const QDate& today)
{
    const auto text = [](const QDate& d) { return Formats::mediumDate(d); };
    const int y = today.year();
    const int m = today.month();
    switch (code) {
    case Today:
        return {text(today), text(today)};
    case MonthToDate:
        return {text(QDate(y, m, 1)), text(today)};
    case ThisMonth:
        return {text(QDate(y, m, 1)), text(QDate(y, m, DaysInMonth(m, y)))};
    case LastMonth: {
        // Stepping back one month from the 1st crosses the year: in January this lands on December
        // of the year before.
        const QDate first = QDate(y, m, 1).addMonths(-1);
        return {text(first), text(QDate(first.year(), first.month(), DaysInMonth(first.month(), first.year())))};
    }
    case YearToDate:
        return {text(QDate(y, 1, 1)), text(today)};
    case ThisYear:
        return {text(QDate(y, 1, 1)), text(QDate(y, 12, 31))};
    case LastYear:
        return {text(QDate(y - 1, 1, 1)), text(QDate(y - 1, 12, 31))};
    // Custom, NoRange and any unknown code leave both texts empty.
    default:
        return {};
    }
}

QDate parse(const QString& text, const QDate& today)
{
    return Formats::parseDate(text.trimmed(), today);
}
}
