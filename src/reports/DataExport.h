#pragma once
#include <QString>

class Recordset;

// The shown report's rows as delimited text that spreadsheets read: RFC 4180 quoting,
// UTF-8, CR LF, and text values that would start a formula made harmless.
namespace DataExport {
// A separator is one character other than a double quote, CR or LF; "" joins values with
// nothing between them.
bool isUsableSeparator(const QString& separator);
// One value ready for the record: quoted when it holds the separator, a double quote,
// CR or LF (inner quotes doubled). A text value beginning with =, +, -, @, tab or CR gets
// a leading apostrophe and is quoted.
QString field(const QString& value, const QString& separator, bool isText);

// Writes every row of `rs` (a report query of the type, 0 invoices, 1 payments) to
// `path` through a temporary file renamed into place, with the header record first when
// asked. Returns the number of rows written. Throws AppError on failure (nothing is then
// left at `path` that was not there before).
long DataExport(Recordset& rs, int reportType, const QString& path, bool includeHeader, const QString& separator,
                const QString& taxHeading);
}
