/*
 * Turns SQLite column values into QVariant, and QVariant into bound parameters, steered by the
 * column's declared type. kindOfDeclType reduces a declared type to a Kind by substring rules, and
 * read uses that Kind to choose how a stored value is converted. Date text is parsed by hand
 * through isoDatePart and parseDate. bind writes dates back with isoDate and isoDateTime, so the
 * text read recognises matches the text bind writes.
 */
#include "Value.h"
#include "IsoDate.h"
#include <sqlite3.h>
#include <algorithm>
#include <limits>

namespace Value {

namespace {

bool contains(const QByteArray& upper, const char* word) { return upper.contains(word); }

// Reads n decimal digits; false when any is not a digit.
bool digits(const unsigned char* p, int n, int& out)
{
    // Callers pass at most nine digits, so v stays within int.
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    out = v;
    return true;
}

}

// Only the shape is checked here: at least ten bytes, dashes at offsets 4 and 7, digits between. A
// month 13 or a day 31 of a short month yields an invalid QDate, which callers take as "not a
// date".
QDate isoDatePart(const unsigned char* p, int n)
{
    int y, mo, d;
    if (n >= 10 && p[4] == '-' && p[7] == '-' && digits(p, 4, y) && digits(p + 5, 2, mo) && digits(p + 8, 2, d))
        return QDate(y, mo, d);
    return QDate();
}

namespace {

// "YYYY-MM-DD" -> QDate; "YYYY-MM-DD HH:MM[:SS[.fff]]" (or with 'T') -> QDateTime.
// Anything else is returned as the stored text. Parsed by hand: a list of a hundred
// thousand invoices reads one date per row.
QVariant parseDate(const unsigned char* p, int n)
{
    {
        const QDate date = isoDatePart(p, n);
        if (date.isValid()) {
            // Exactly ten bytes is a plain date. Anything longer must be a valid time, or the
            // whole text is returned instead.
            if (n == 10)
                return date;
            int h, mi, s = 0, ms = 0;
            // The time needs "HH:MM" at offsets 11 to 15, sixteen bytes in all. ok stays true only
            // when the text ends right after the last part read, so trailing bytes make it fall
            // back to text.
            if (n >= 16 && (p[10] == ' ' || p[10] == 'T') && p[13] == ':' && digits(p + 11, 2, h) && digits(p + 14, 2, mi)) {
                bool ok = n == 16;
                if (n >= 19 && p[16] == ':' && digits(p + 17, 2, s)) {
                    ok = n == 19;
                    // One to nine fraction digits are accepted. All must be digits, but only the
                    // first three count, scaled to milliseconds: ".5" gives 5, then 500; ".12345"
                    // gives 123.
                    if (n > 20 && n - 20 <= 9 && p[19] == '.') {
                        int all = 0, frac = 0;
                        const int len = std::min(n - 20, 3);
                        ok = digits(p + 20, n - 20, all) && digits(p + 20, len, frac);
                        for (int i = len; i < 3; ++i)
                            frac *= 10;
                        ms = frac;
                    }
                }
                // QTime rejects an hour of 24 or a minute of 60, which also falls back to the
                // stored text.
                const QTime time(h, mi, s, ms);
                if (ok && time.isValid())
                    return QDateTime(date, time);
            }
        }
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(p), n);
}

// Converts by SQLite's storage class. When read passes SQLITE_TEXT for a number,
// sqlite3_column_text renders that number as text.
QVariant asStored(sqlite3_stmt* stmt, int col, int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, col);
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(stmt, col);
        return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt, col));
    }
    case SQLITE_TEXT: {
        const unsigned char* text = sqlite3_column_text(stmt, col);
        return QString::fromUtf8(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, col));
    }
    default:
        return QVariant();
    }
}

}

// Only text kinds have a size. "VARCHAR( 50 )" gives 50 after trimming. "NUMERIC(10,2)" is Real
// and gives 0 before its parentheses are looked at. "CHAR(x)" and "CHAR(0)" give 0.
int textSizeOfDeclType(const char* declType)
{
    if (kindOfDeclType(declType) != Kind::Text)
        return 0;
    const QByteArray type(declType);
    const qsizetype open = type.indexOf('(');
    const qsizetype close = type.indexOf(')', open + 1);
    if (open < 0 || close < 0)
        return 0;
    bool ok = false;
    const int size = type.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    return ok && size > 0 ? size : 0;
}

Kind kindOfDeclType(const char* declType)
{
    if (!declType || !*declType)
        return Kind::Null;
    const QByteArray t = QByteArray(declType).toUpper();
    // Checked in this order so that DATETIME is a date and not caught by INT-like rules,
    // and the rest follow SQLite's own affinity rules.
    if (contains(t, "BOOL"))
        return Kind::Boolean;
    if (contains(t, "DATE") || contains(t, "TIME"))
        return Kind::Date;
    // Any type containing INT is taken here, so "POINT" and "FLOATING POINT" are Integer, as
    // SQLite's affinity rules make them.
    if (contains(t, "INT"))
        return Kind::Integer;
    if (contains(t, "CHAR") || contains(t, "CLOB") || contains(t, "TEXT"))
        return Kind::Text;
    if (contains(t, "BLOB"))
        return Kind::Blob;
    if (contains(t, "REAL") || contains(t, "FLOA") || contains(t, "DOUB") || contains(t, "NUM")
        || contains(t, "DEC") || contains(t, "CURRENCY") || contains(t, "MONEY"))
        return Kind::Real;
    // An unrecognised type reads every value as stored.
    return Kind::Null;
}

QVariant read(sqlite3_stmt* stmt, int col, Kind declared)
{
    const int type = sqlite3_column_type(stmt, col);
    // NULL is handled before the kind, so no branch below sees it.
    if (type == SQLITE_NULL)
        return QVariant();
    switch (declared) {
    case Kind::Integer:
        // A value the column could not make an integer is given as it is stored.
        return asStored(stmt, col, type);
    case Kind::Real:
        // Integers stored in a real column become double, so 3 reads as 3.0.
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return sqlite3_column_double(stmt, col);
        return asStored(stmt, col, type);
    case Kind::Boolean:
        // Any nonzero number is true. Text stored in a boolean column comes back as that text.
        if (type == SQLITE_INTEGER)
            return sqlite3_column_int64(stmt, col) != 0;
        if (type == SQLITE_FLOAT)
            return sqlite3_column_double(stmt, col) != 0.0;
        return asStored(stmt, col, type);
    case Kind::Date:
        if (type == SQLITE_TEXT)
            return parseDate(sqlite3_column_text(stmt, col), sqlite3_column_bytes(stmt, col));
        return asStored(stmt, col, type);
    case Kind::Text:
        if (type == SQLITE_BLOB)
            return asStored(stmt, col, type);
        // Numbers stored in a text column come back as QString ("42", not 42). Only a blob keeps
        // its bytes.
        return asStored(stmt, col, SQLITE_TEXT);
    case Kind::Blob:
    case Kind::Null:
        break;
    }
    return asStored(stmt, col, type);
}

int bind(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    // Both an invalid QVariant and a typed null bind SQL NULL.
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // Values above the largest qint64 are stored as double and may lose their low digits: 2^63
        // becomes 9.223372036854776e18.
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_double(stmt, index, double(v));
        return sqlite3_bind_int64(stmt, index, qint64(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return sqlite3_bind_null(stmt, index);
        const QByteArray text = isoDate(d).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because text is
        // destroyed when this returns.
        return sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return sqlite3_bind_null(stmt, index);
        const QByteArray text = isoDateTime(dt).toUtf8();
        return sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default:
        break;
    }
    // Any other type is bound as its string form when QVariant can convert it. Otherwise nothing
    // is bound, and SQLITE_MISMATCH goes back to the caller.
    if (value.typeId() != QMetaType::QString && !value.canConvert<QString>())
        return SQLITE_MISMATCH;
    const QByteArray text = value.toString().toUtf8();
    return sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

QString isoDate(const QDate& d) { return d.toString(Qt::ISODate); }

// Whole seconds only: milliseconds that parseDate can read are dropped when a QDateTime is
// written.
QString isoDateTime(const QDateTime& dt) { return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

}
