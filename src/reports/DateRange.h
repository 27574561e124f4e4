#pragma once
#include <QDate>
#include <QList>
#include <QString>

// The periods the date range dialog offers, worked out from a given day so they can be
// checked against any calendar.
namespace DateRange {
// Codes as they are kept in the settings ("RPT<id>"/"DateRange").
enum Code { Custom = 0, MonthToDate = 1, LastMonth = 2, YearToDate = 3, LastYear = 4, ThisYear = 5,
            ThisMonth = 6, Today = 7, NoRange = -99 };

// The report ids of the callers that keep their own choice: the two reports of the report
// window and the purge of paid invoices.
enum ReportId { InvoiceReport = 0, PaymentReport = 1, PurgeReport = 3 };
// Whether the caller needs a first and a last date: the purge deletes only within a range.
bool needsDates(long reportId);

struct Preset
{
    QString text;
    int code;
};
// The nine presets in the order the list shows them (alphabetical).
const QList<Preset>& presets();
bool isKnownCode(int code);

struct Dates
{
    QString from;
    QString to;
};
// The two box texts of a preset on `today` in the medium date form; both empty for the
// custom range and for no range.
Dates datesFor(int code, const QDate& today);

int DaysInMonth(int month, int year);
// "Jan" ... "Dec" whatever the user's language; "" outside 1..12.
QString MonthAbbrev(int month);

// A date typed into a range box, read as every date box reads it (a two-digit year is the
// nearest in the window around today). Invalid for text that is no date.
QDate parse(const QString& text, const QDate& today = QDate::currentDate());
}
