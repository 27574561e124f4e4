#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

// Conversions between column values and QVariant, by the column's declared type:
//   REAL            -> double
//   INTEGER         -> qlonglong
//   BOOLEAN         -> bool (stored 0/1)
//   DATE, DATETIME  -> QDate, or QDateTime when the stored text has a time
//   VARCHAR(n)/TEXT -> QString
// SQL NULL is an invalid (null) QVariant whatever the type: isNull() is true.
namespace Value {

enum class Kind { Null, Integer, Real, Text, Boolean, Date, Blob };

// The kind a declared column type maps to ("VARCHAR(30)" -> Text, "" -> Null meaning "as stored").
Kind kindOfDeclType(const char* declType);
// The most characters a text column holds by its declared type ("VARCHAR(50)" -> 50); 0
// for a column of another kind or of no declared size.
int textSizeOfDeclType(const char* declType);

// Reads column `col` of the current row of `stmt` as the declared kind says.
QVariant read(sqlite3_stmt* stmt, int col, Kind declared);

// Binds `value` to parameter `index` (1-based): QDate -> "YYYY-MM-DD",
// QDateTime -> "YYYY-MM-DD HH:MM:SS", bool -> 0/1, null QVariant -> NULL.
// Returns the SQLite result code.
int bind(sqlite3_stmt* stmt, int index, const QVariant& value);

// ISO texts used for dates in the database.
QString isoDate(const QDate& d);
QString isoDateTime(const QDateTime& dt);
}
