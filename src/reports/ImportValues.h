#pragma once
#include <QDate>
#include <QString>

// Numbers and dates as other programs write them into CSV files: the decimal mark and the
// order of day, month and year are the file's, not necessarily the region's. Both are read
// from the file's values where these settle it, and otherwise asked of the user.
namespace ImportValues {
enum class DateOrder { Unknown, DayMonthYear, MonthDayYear, YearMonthDay };

// A number with `decimal` ('.' or ',') as its decimal mark and the other as grouping;
// currency signs, blanks, a leading or trailing minus and parentheses for a negative are
// allowed. False for anything else.
bool readNumber(const QString& text, QChar decimal, double* value);
// A date of numbers in `order` (2/3/2026, 02.03.26, 2026-03-02), ISO with a time after it,
// or any form with the month's name (01-Mar-26). Invalid when it is none of these, or
// when `order` is Unknown and the numbers alone give the date.
QDate readDate(const QString& text, DateOrder order, const QDate& today = QDate::currentDate());

// The region's own decimal mark and date order, used when the file settles neither.
QChar regionDecimal();
DateOrder regionDateOrder();
QString orderName(DateOrder order);

// Gathers what the values of a file say about its decimal mark and date order.
class Detector
{
public:
    void number(const QString& text, qint64 line);
    void date(const QString& text, qint64 line);
    // The mark the numbers show, or a null QChar when they could be read either way or
    // disagree; `question` then says why, with an example.
    QChar decimal(QString* question) const;
    DateOrder dateOrder(QString* question) const;

private:
    bool m_point = false, m_comma = false;
    QString m_numberExample;
    bool m_dmy = false, m_mdy = false, m_ymd = false;
    QString m_dateExample;
};
}
