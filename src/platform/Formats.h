#pragma once
#include <QDate>
#include <QString>

// Display and entry formats of the user's region (QLocale's default locale).
namespace Formats {
QString currency(double value);      // "currency": $1,234.50, -$12.50
QString standard(double value);      // "standard": 1,234.50
QString fixed(double value);         // "fixed": 1234.50
// A number as the user would type it: no grouping, no exponent, no trailing zeros (12.5,
// not 12.50 or 1.25e+01), so it reads back as the same number.
QString plain(double value);
// A unit price: as plain, but always with at least two decimals (12.50, 0.125).
QString price(double value);
QString shortDate(const QDate& d);   // regional short date
QString entryDate(const QDate& d);   // regional short date with a four-digit year, for entry boxes
QString mediumDate(const QDate& d);  // "dd-MMM-yy" with English month abbreviations: 01-Mar-26
QString longDate(const QDate& d);    // regional long date
QString yesNo(bool value);           // "Yes"/"No"
// A stored text as a column of fixed-width output shows it: a line feed, tab or other
// control character (and a line or paragraph separator) becomes a space, so one value
// never splits a line or shifts the columns after it. The stored text is not changed.
QString fixedWidthText(const QString& text);

// A number typed or shown in the regional format: digit grouping, a currency sign before
// or after, a leading or trailing minus, or parentheses for a negative; digits of the
// region's script or ASCII ones. Blanks and direction marks around are ignored. ok is false
// for anything else (letters, empty text, two numbers). Every amount the formats above
// write reads back.
double parseNumber(const QString& text, bool* ok);
bool isNumber(const QString& text);

// A date in any form the region writes one (short, long, narrow), the medium forms with
// the month's name in English or the region's language (1-Mar-26, Mar 1, 2026,
// 1 March 2026), or ISO; digits of the region's script or ASCII ones. Every date the
// formats above write reads back. A two-digit year is the year ending in those digits
// from 80 years before today to 19 after it. Returns an invalid QDate for text that is no
// date, or an impossible one (31/02/26).
QDate parseDate(const QString& text, const QDate& today = QDate::currentDate());
}
