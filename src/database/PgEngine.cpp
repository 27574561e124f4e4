/*
 * Runs the company database on a PostgreSQL server through libpq, behind the same Engine interface
 * the file engine offers. PgConnection connects, starts a session (formats, time zone, shared
 * advisory lock, LISTEN), checks the meta table, then loads a column catalog that later gives
 * result columns their table, origin and declared kind. Each statement is translated by PgDialect,
 * cached, and sent with its values as text parameters; failures pass through fail, which maps
 * SQLSTATEs and broken connections to DbError kinds. Queries return a PgCursor that reads rows one
 * at a time, either in single-row mode or as COPY lines. While a cursor is the connection's
 * m_reading, ready() first has it read the rest of its rows into memory; ready() also reconnects a
 * broken connection and restarts the session.
 */
#include "PgEngine.h"
#include "IsoDate.h"
#include "PasswordVerifier.h"
#include "PgDialect.h"
#include "PgSharing.h"
#include "Schema.h"
#include "SqliteSupport.h"
#include <libpq-fe.h>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// The number the file engine gives a statement whose values do not match its parameters.
constexpr long kParameterMismatch = 25;

// Type numbers of the server's built-in types.
enum : Oid {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
    Float4Oid = 700, Float8Oid = 701, DateOid = 1082, TimestampOid = 1114, TimestampTzOid = 1184,
    NumericOid = 1700,
};

// Maps a server type to the kind the rest of the program reads. The whole-number types, the
// object-number type included, become Integer, floats and numeric become Real, and every type not
// listed here (varchar, text and the like) becomes Text.
Value::Kind kindOfType(Oid type)
{
    switch (type) {
    case Int8Oid:
    case Int2Oid:
    case Int4Oid:
    case OidOid:
        return Value::Kind::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return Value::Kind::Real;
    case BoolOid:
        return Value::Kind::Boolean;
    case DateOid:
    case TimestampOid:
    case TimestampTzOid:
        return Value::Kind::Date;
    case ByteaOid:
        return Value::Kind::Blob;
    default:
        return Value::Kind::Text;
    }
}

// Marks the types whose text is a plain whole number; the value and day readers use it to pick
// exact integer reading and to refuse such columns as dates.
bool isWholeType(Oid type) { return type == Int8Oid || type == Int2Oid || type == Int4Oid || type == OidOid; }

// Skips leading spaces and one plus sign, which from_chars does not accept, then reads the number
// at the start. Text after the number is ignored, so "3.5abc" gives 3.5; text that does not begin
// with a number, or an empty view, leaves 0.
double parseDouble(QByteArrayView text)
{
    double v = 0;
    const char* begin = text.data();
    while (begin != text.data() + text.size() && *begin == ' ')
        ++begin;
    if (begin != text.data() + text.size() && *begin == '+')
        ++begin;
    std::from_chars(begin, text.data() + text.size(), v);
    return v;
}

// Whole-number text is read exactly. Text from_chars cannot read as a whole number, or one that
// goes on with a point or an exponent, is read as a double and cut toward zero: "12.9" stops at
// '.', goes through parseDouble and gives 12, "-3.7" gives -3, and "1e3" gives 1000.
qint64 parseInteger(QByteArrayView text)
{
    qint64 v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A decimal or a number too long for a whole number is cut as SQLite cuts it.
    if (ec != std::errc() || (end != text.data() + text.size() && (*end == '.' || *end == 'e' || *end == 'E'))) {
        const double d = parseDouble(text);
        // The limit is 2^63, the first double past the largest qint64; converting a double at or
        // beyond either end would overflow, so the end of the range is returned instead.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return v;
}

// "YYYY-MM-DD" -> QDate; with a time -> QDateTime; anything else stays text.
QVariant parseDate(QByteArrayView text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const int n = int(text.size());
    // isoDatePart reads the date at the start of the text; exactly ten characters means a date
    // with no time.
    const QDate date = Value::isoDatePart(p, n);
    if (date.isValid() && n == 10)
        return date;
    // A time needs at least the 19 characters of "YYYY-MM-DD HH:MM:SS", with a space or T after
    // the date; the seconds part is read from characters 11 to 18.
    if (date.isValid() && n >= 19 && (text[10] == ' ' || text[10] == 'T')) {
        QTime time = QTime::fromString(QString::fromLatin1(text.sliced(11, 8)), QStringLiteral("HH:mm:ss"));
        // Up to seven characters from the point (".123456") are read as a fraction and rounded to
        // milliseconds: ".1239" adds 124 ms. The % 1000 keeps the result under a second, so
        // ".9996", which rounds to 1000, adds 0.
        if (time.isValid() && n > 20 && text[19] == '.')
            time = time.addMSecs(qRound(parseDouble(text.sliced(19, std::min(n - 19, 7))) * 1000) % 1000);
        // A time zone the server adds (timestamptz) is left to the server's setting.
        if (time.isValid())
            return QDateTime(date, time);
    }
    // An invalid date part, or a date followed by something that is not a valid time, comes back
    // as the text itself.
    return QString::fromUtf8(text);
}

// The text form of a value for the server; false for NULL.
bool textOf(const QVariant& v, QByteArray& text)
{
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        text = v.toBool() ? "true" : "false";
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 digits read back as the very same double.
        text = QByteArray::number(v.toDouble(), 'g', 17);
        return true;
    case QMetaType::QDate:
        text = Value::isoDate(v.toDate()).toLatin1();
        // An invalid date is sent as NULL: the text is set, but the return is false.
        return v.toDate().isValid();
    case QMetaType::QDateTime:
        text = Value::isoDateTime(v.toDateTime()).toLatin1();
        return v.toDateTime().isValid();
    case QMetaType::QByteArray:
        // Bytes go in bytea's hex input form: a \x prefix and two hex digits for each byte.
        text = "\\x" + v.toByteArray().toHex();
        return true;
    case QMetaType::ULongLong:
        // Unsigned values above the qint64 maximum go as a 17-digit double rather than as digits
        // past the signed range; smaller ones as their exact digits.
        text = v.toULongLong() > qulonglong(std::numeric_limits<qint64>::max())
                   ? QByteArray::number(v.toDouble(), 'g', 17)
                   : QByteArray::number(v.toULongLong());
        return true;
    default:
        // Every other type goes as its QString form in UTF-8, so whole numbers go as their digits
        // and strings as they are.
        text = v.toString().toUtf8();
        return true;
    }
}

// The values as parameters of a statement, a null pointer for NULL.
struct Parameters
{
    // Owns each parameter's bytes; values holds, in the same order, a pointer into these texts or
    // null for NULL, as PQexecParams takes them, so a Parameters object must outlive the call that
    // reads values.
    std::vector<QByteArray> texts;
    std::vector<const char*> values;

    explicit Parameters(const QVariantList& params)
    {
        // Reserved, so the pointers to the texts stay valid as more are added.
        texts.reserve(std::size_t(params.size()));
        for (const QVariant& v : params) {
            QByteArray text;
            // An entry goes into texts even for NULL, keeping both vectors the same length and
            // index by index in step.
            const bool null = !textOf(v, text);
            texts.push_back(text);
            values.push_back(null ? nullptr : texts.back().constData());
        }
    }
};

// One row as COPY's text format reads it: tab between values, \N for NULL, a line feed
// at the end, and the characters that format gives a meaning to escaped.
void appendCopyRow(QByteArray& out, const QVariantList& row)
{
    // Reused for every value: each textOf call that reports a value sets it afresh.
    QByteArray text;
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            out += '\t';
        if (!textOf(row.at(i), text)) {
            out += "\\N";
            continue;
        }
        // Only backslash, tab, line feed and carriage return are escaped: a tab inside a value
        // goes out as a backslash and a t, so it is not read as a column break, and a bytea
        // value's \x prefix becomes \\x, which COPY reads back as \x.
        for (const char c : std::as_const(text)) {
            switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
            }
        }
    }
    out += '\n';
}

// Thrown before the statement reaches the server, so a mismatch never leaves a half-sent command
// on the connection.
DbError parameterMismatch(int expected, qsizetype given)
{
    return DbError(kParameterMismatch, QStringLiteral("The statement has %1 parameter(s) but %2 value(s) were given.")
                                           .arg(expected)
                                           .arg(given));
}

// A parsed URI's settings, for names and messages.
QHash<QString, QString> uriOptions(const QString& uri)
{
    QHash<QString, QString> out;
    char* error = nullptr;
    // PQconninfoParse reads URIs as well as key=value strings; text it cannot parse gives an empty
    // map, and the error text it allocates is freed unread.
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), &error);
    PQfreemem(error);
    if (!options)
        return out;
    // The options array ends at a null keyword; only options that were given a value are kept.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            out.insert(QString::fromLatin1(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return out;
}

// The host as shown in names and messages; a host list or an address is returned as written.
QString hostOf(const QHash<QString, QString>& options)
{
    const QString host = options.value(QStringLiteral("host"));
    // No host, or a socket folder: the server of this machine.
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        return QStringLiteral("localhost");
    return host;
}

// The database name shown to the user: the URI's dbname, else PGDATABASE, else the URI's user,
// else PGUSER; empty when none of these is set.
QString databaseOf(const QHash<QString, QString>& options)
{
    const QString db = options.value(QStringLiteral("dbname"));
    if (!db.isEmpty())
        return db;
    const QString fromEnvironment = qEnvironmentVariable("PGDATABASE");
    return fromEnvironment.isEmpty() ? options.value(QStringLiteral("user"), qEnvironmentVariable("PGUSER"))
                                     : fromEnvironment;
}

// Why a connection could not be made, as a plain message saying what to do.
DbError connectError(pg_conn* conn, const QString& uri)
{
    // Each test reads libpq's message text, so the order decides which wins: a password prompt
    // first, then a refused password, then a missing database, then the unreachable-host texts;
    // anything else is a ServerFault carrying the server's own message.
    const QHash<QString, QString> options = uriOptions(uri);
    const QString server = hostOf(options);
    const QString database = databaseOf(options);
    const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const QString user = QString::fromUtf8(PQuser(conn));
    if (PQconnectionNeedsPassword(conn))
        return DbError(DbErr::PasswordNeeded,
                       QStringLiteral("The server %1 asks for the password of user %2 to open the company database "
                                      "%3. Enter the password.")
                           .arg(server, user, database));
    // The first test matches the wording of a refused password; the broader one counts only when a
    // password was actually sent on this attempt.
    if (message.contains(QLatin1String("password authentication failed"))
        || (PQconnectionUsedPassword(conn) && message.contains(QLatin1String("authentication failed"))))
        return DbError(DbErr::BadPassword, QStringLiteral("The server %1 did not accept the password of user %2 for "
                                                          "the company database %3. Enter the right password.")
                                               .arg(server, user, database));
    if (message.contains(QLatin1String("database")) && message.contains(QLatin1String("does not exist")))
        return DbError(DbErr::FileNotFound, QStringLiteral("Could not find the database %1 on the server %2. Check "
                                                           "its name, or make a new company there.")
                                                .arg(database, server));
    // Texts libpq gives when nothing answers at the host and port or at the socket; any one of
    // them marks the server as unreachable rather than faulty.
    static const char* const unreachable[] = {"Connection refused", "could not translate host name",
                                              "No such file or directory", "timeout expired",
                                              "Network is unreachable", "No route to host"};
    for (const char* text : unreachable)
        if (message.contains(QLatin1String(text)))
            return DbError(DbErr::ServerUnavailable,
                           QStringLiteral("The server %1 could not be reached to open the company database %2. Check "
                                          "that the database server is running and that the host and port are "
                                          "right, then try again.")
                               .arg(server, database));
    return DbError(DbErr::ServerFault, QStringLiteral("The company database %1 on the server %2 could not be opened: %3")
                                           .arg(database, server, message));
}

// Lets a unique_ptr close a connection with PQfinish, so connect frees a failed connection while
// its error propagates.
struct ConnFinish
{
    void operator()(pg_conn* c) const { PQfinish(c); }
};
using ConnHolder = std::unique_ptr<pg_conn, ConnFinish>;

}

// The rows of a query, read one at a time as the server sends them, so that a long list
// is never held twice. When the connection is wanted for another command first, the rows
// still to come are read into memory and given from there.
class PgCursor : public Engine::Cursor
{
public:
    // m_inTransaction is taken from the state ready() left just before this query was sent, so the
    // destructor knows whether cancelling is allowed.
    PgCursor(PgConnection& owner, PGresult* first) : m_owner(&owner), m_inTransaction(owner.m_wasInTransaction)
    {
        // Column descriptions and types are read once, from the first result; each later
        // single-row result is read by position against them.
        const int n = PQnfields(first);
        m_types.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            m_columns.push_back(owner.columnOf(first, i));
            m_types.push_back(PQftype(first, i));
        }
        // In single-row mode the first result already holds one row: it waits in m_pending for the
        // first next(), and the cursor becomes the owner's m_reading, so the next command first
        // has it read ahead.
        if (PQresultStatus(first) == PGRES_SINGLE_TUPLE) {
            m_pending = first;
            m_owner->m_reading = this;
        } else {
            // No rows, or all of them at once.
            PQclear(first);
            // drain reads any results still queued, so the connection is free as soon as the
            // cursor exists.
            drain();
        }
    }

    // The rows of a COPY TO STDOUT that has begun, described by `described` (the same
    // query's columns, without rows).
    struct Copied {};
    // Used once the COPY has started: the describing result gives the columns, and the rows come
    // later, line by line, through PQgetCopyData.
    PgCursor(PgConnection& owner, PGresult* described, Copied)
        : m_owner(&owner), m_inTransaction(owner.m_wasInTransaction), m_copy(true)
    {
        const int n = PQnfields(described);
        m_types.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            m_columns.push_back(owner.columnOf(described, i));
            m_types.push_back(PQftype(described, i));
        }
        PQclear(described);
        m_owner->m_reading = this;
    }

    ~PgCursor() override
    {
        if (m_owner && m_owner->m_reading == this) {
            // Rows nobody will read (a list opened only to be checked or requeried) would
            // all be sent and thrown away: the server is asked to stop instead, unless it
            // has sent everything already, as it has after the one row of a count or a
            // look-up: a cancel costs a connection of its own, a new server process and
            // a wait. Not inside a transaction, which a cancelled statement would end in
            // failure.
            if (!m_inTransaction && !dropReceived())
                cancel();
            // After a cancel, drain waits for what the server still sends (the cancel's error or
            // the end of the rows), so no statement is left running on the connection.
            drain();
        }
        // PQclear accepts a null pointer, so any of these may be unset here.
        PQclear(m_row);
        PQclear(m_pending);
        PQclear(m_failed);
    }

    int columnCount() const override { return int(m_columns.size()); }
    const Engine::Column& column(int i) const override { return m_columns.at(std::size_t(i)); }

    // Rows come from four places, tried in order: the first row read at construction, rows read
    // ahead into m_kept, a failure met while reading ahead (thrown only after every kept row), and
    // the connection itself. Returns false once the statement's results have ended, and by then
    // the connection is free.
    bool next() override
    {
        // The previous row's result is freed here, so a view returned by utf8 lasts only until the
        // next call.
        PQclear(m_row);
        m_row = nullptr;
        m_keptRow = nullptr;
        if (m_pending) {
            m_row = std::exchange(m_pending, nullptr);
            return true;
        }
        if (!m_kept.empty()) {
            // m_keptAt tells whether the front row has been given yet. With two kept rows the
            // calls give the first, then pop it and give the second, then pop that and find the
            // deque empty.
            if (m_keptAt > 0)
                m_kept.pop_front();
            m_keptAt = 1;
            if (!m_kept.empty()) {
                m_keptRow = &m_kept.front();
                return true;
            }
            m_keptAt = 0;
        }
        // A failure stored by keepRest is reported only after the rows read before it; fail turns
        // it into the matching DbError, and with no owner left the server's message is thrown as a
        // ServerFault.
        if (m_failed) {
            PGresult* failed = std::exchange(m_failed, nullptr);
            if (m_owner)
                m_owner->fail(failed);
            const QString message = QString::fromUtf8(PQresultErrorMessage(failed)).trimmed();
            PQclear(failed);
            throw DbError(DbErr::ServerFault, message);
        }
        // A detached cursor, or one the connection no longer waits on, has nothing more to read.
        if (!m_owner || m_owner->m_reading != this)
            return false;
        if (m_copy) {
            char* line = nullptr;
            // A blocking read of one COPY line: a positive count is a line, -1 the end of the
            // copy, -2 an error.
            const int n = PQgetCopyData(m_owner->m_conn, &line, 0);
            if (n > 0) {
                readCopyLine(line, n, m_copyRow);
                PQfreemem(line);
                m_keptRow = &m_copyRow;
                return true;
            }
            // copyEnd collects the COPY's final result, and drain clears the connection before any
            // failure is thrown, so a failure never leaves it busy.
            PGresult* end = copyEnd(n);
            drain();
            if (end)
                m_owner->fail(end);
            return false;
        }
        // In single-row mode each row comes as a result of its own; the end comes as a TUPLES_OK
        // result with no rows, then a null.
        PGresult* r = PQgetResult(m_owner->m_conn);
        if (r && PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
            m_row = r;
            return true;
        }
        // Anything but that empty end is a failure; its result is kept for fail, while drain first
        // empties the connection.
        const bool failed = r && PQresultStatus(r) != PGRES_TUPLES_OK;
        if (!failed)
            PQclear(r);
        drain();
        if (failed)
            m_owner->fail(r);
        return false;
    }

    bool isNull(int c) const override
    {
        // A kept or COPY row marks NULL with a size of -1; with no current row every column reads
        // as NULL.
        if (m_keptRow)
            return m_keptRow->sizes[std::size_t(c)] < 0;
        return !m_row || PQgetisnull(m_row, 0, c);
    }

    qint64 integer(int c) const override
    {
        if (isNull(c))
            return 0;
        // Truth values arrive as "t" or "f" and read as 1 or 0; other text goes through
        // parseInteger, so a numeric "2.75" reads 2.
        if (type(c) == BoolOid)
            return text(c) == "t" ? 1 : 0;
        return parseInteger(text(c));
    }

    double number(int c) const override
    {
        if (isNull(c))
            return 0;
        if (type(c) == BoolOid)
            return text(c) == "t" ? 1 : 0;
        return parseDouble(text(c));
    }

    // The view points into the current row and lasts until next() moves on.
    QByteArrayView utf8(int c) const override
    {
        if (isNull(c))
            return QByteArrayView();
        // A truth value reads as the file engine's 1 or 0.
        if (type(c) == BoolOid)
            return text(c) == "t" ? QByteArrayView("1") : QByteArrayView("0");
        return text(c);
    }

    // Reads the column as the kind the caller asks for, or, when asked for Null, as the kind the
    // server type stands for. A kind the column's type cannot give falls through the switch to the
    // end, which returns the value by the server type instead.
    QVariant value(int c, Value::Kind kind) const override
    {
        if (isNull(c))
            return QVariant();
        const Oid t = type(c);
        const QByteArrayView bytes = text(c);
        if (kind == Value::Kind::Null)
            kind = kindOfType(t);
        // Types whose text is a number, the truth type included, so they can be read as Integer,
        // Real or Boolean.
        const bool numeric = isWholeType(t) || t == Float4Oid || t == Float8Oid || t == NumericOid || t == BoolOid;
        switch (kind) {
        case Value::Kind::Integer:
            // Whole numbers and truth values read exactly; a real column asked for as Integer
            // keeps its fraction as a double, so "2.5" stays 2.5.
            if (isWholeType(t) || t == BoolOid)
                return qlonglong(integer(c));
            if (numeric)
                return number(c);
            break;
        case Value::Kind::Real:
            if (numeric)
                return number(c);
            break;
        case Value::Kind::Boolean:
            // Any number reads as true when it is not zero; a truth column's "t" reads as 1 and so
            // as true.
            if (numeric)
                return number(c) != 0.0;
            break;
        case Value::Kind::Date:
            // Text, date and timestamp types are parsed as dates; text that is not a date comes
            // back as a string.
            if (!numeric)
                return parseDate(bytes);
            break;
        case Value::Kind::Blob:
            // Only a bytea column is turned into bytes: PQunescapeBytea decodes bytea's text form,
            // and its buffer is freed once copied.
            if (t == ByteaOid) {
                std::size_t size = 0;
                unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(bytes.data()), &size);
                const QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(size));
                PQfreemem(raw);
                return out;
            }
            break;
        case Value::Kind::Text:
        // Text is read through utf8, so a truth value reads as "1" or "0", as the file engine
        // gives it.
        case Value::Kind::Null:
            return QString::fromUtf8(utf8(c));
        }
        // A value the column's kind does not fit is given as the server sends it.
        if (isWholeType(t))
            return qlonglong(integer(c));
        if (numeric)
            return t == BoolOid ? QVariant(bytes == "t") : QVariant(number(c));
        if (t == DateOid || t == TimestampOid || t == TimestampTzOid)
            return parseDate(bytes);
        return QString::fromUtf8(bytes);
    }

    // Gives the Julian day of a date at the start of the text, which fits date and timestamp
    // columns and date-shaped text; whole numbers and truth values never count as days.
    bool day(int c, qint64& julianDay) const override
    {
        if (isNull(c) || isWholeType(type(c)) || type(c) == BoolOid)
            return false;
        const QByteArrayView bytes = text(c);
        const QDate d = Value::isoDatePart(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
        if (!d.isValid())
            return false;
        julianDay = d.toJulianDay();
        return true;
    }

    // Reads the rows still to come into memory, so the connection can take another command.
    // Each is kept as its bytes alone, not as the server's result with its column
    // descriptions, so a long list kept this way costs little more than its values.
    void keepRest()
    {
        // The pending first row is kept first, so the kept rows stay in the server's order.
        if (m_pending) {
            keep(m_pending);
            PQclear(std::exchange(m_pending, nullptr));
        }
        // For a COPY, lines are read until the copy ends; a failed end is kept in m_failed for
        // next() to throw, and drain then clears m_reading, which ends the loop.
        while (m_copy && m_owner && m_owner->m_reading == this) {
            char* line = nullptr;
            const int n = PQgetCopyData(m_owner->m_conn, &line, 0);
            if (n > 0) {
                KeptRow row;
                readCopyLine(line, n, row);
                PQfreemem(line);
                m_kept.push_back(std::move(row));
                continue;
            }
            PGresult* end = copyEnd(n);
            if (end && !m_failed)
                m_failed = end;
            else
                PQclear(end);
            drain();
        }
        // For a single-row query, results are read until the null that marks the end, the only
        // case that clears m_reading here; the first failure is kept and later ones freed.
        while (m_owner && m_owner->m_reading == this) {
            PGresult* r = PQgetResult(m_owner->m_conn);
            if (!r) {
                m_owner->m_reading = nullptr;
            } else if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
                keep(r);
                PQclear(r);
            } else if (PQresultStatus(r) == PGRES_TUPLES_OK) {
                PQclear(r);
            } else if (!m_failed) {
                m_failed = r;
            } else {
                PQclear(r);
            }
        }
    }

    // The connection closes: what is left is read first.
    void detach()
    {
        // Called from the connection's destructor: afterwards the cursor gives only the rows it
        // kept, then its stored failure, if any, as a ServerFault.
        keepRest();
        m_owner = nullptr;
    }

private:
    Oid type(int c) const { return m_types.at(std::size_t(c)); }
    // A kept row holds all its values in one string; starts and sizes locate each value, and a
    // NULL's size of -1 gives an empty view.
    QByteArrayView text(int c) const
    {
        if (m_keptRow) {
            const std::size_t i = std::size_t(c);
            return QByteArrayView(m_keptRow->bytes.data() + m_keptRow->starts[i], std::max(m_keptRow->sizes[i], 0));
        }
        return QByteArrayView(PQgetvalue(m_row, 0, c), PQgetlength(m_row, 0, c));
    }

    // One row stored compactly: every value's bytes end to end in bytes, with starts[i] and
    // sizes[i] marking column i. A row "ab", NULL, "c" keeps bytes "abc", starts 0, 2, 2 and sizes
    // 2, -1, 1.
    struct KeptRow
    {
        std::string bytes;
        std::vector<int> starts;
        std::vector<int> sizes;   // -1: NULL
    };

    // Copies a single-row result's values into a KeptRow, so the PGresult itself can be freed at
    // once.
    void keep(const PGresult* r)
    {
        KeptRow row;
        const int n = PQnfields(r);
        row.starts.resize(std::size_t(n));
        row.sizes.resize(std::size_t(n));
        for (int c = 0; c < n; ++c) {
            row.starts[std::size_t(c)] = int(row.bytes.size());
            row.sizes[std::size_t(c)] = PQgetisnull(r, 0, c) ? -1 : PQgetlength(r, 0, c);
            row.bytes.append(PQgetvalue(r, 0, c), std::size_t(PQgetlength(r, 0, c)));
        }
        m_kept.push_back(std::move(row));
    }

    // One line of COPY's text format as a row: values between tabs, \N for NULL, and the
    // characters that format gives a meaning to written with a backslash.
    void readCopyLine(const char* line, int size, KeptRow& row) const
    {
        // Sizes start at -1, so columns beyond the line's last value read as NULL; values past the
        // column count are ignored.
        const std::size_t n = m_columns.size();
        row.bytes.clear();
        row.starts.assign(n, 0);
        row.sizes.assign(n, -1);
        const char* p = line;
        const char* end = line + size;
        // The trailing line feed ends the row and is not part of the last value.
        if (end > p && end[-1] == '\n')
            --end;
        // p <= end lets an empty value after a final tab still count: for "a", tab, the second
        // column reads as an empty string, not NULL.
        for (std::size_t c = 0; c < n && p <= end; ++c) {
            const char* tab = static_cast<const char*>(std::memchr(p, '\t', std::size_t(end - p)));
            const char* stop = tab ? tab : end;
            row.starts[c] = int(row.bytes.size());
            // Only the two characters \N alone mark NULL; anything else, the empty value included,
            // is text.
            if (!(stop - p == 2 && p[0] == '\\' && p[1] == 'N')) {
                unescapeCopied(p, stop, row.bytes);
                row.sizes[c] = int(row.bytes.size()) - row.starts[c];
            }
            p = stop + 1;
        }
    }

    static void unescapeCopied(const char* p, const char* end, std::string& out)
    {
        while (p < end) {
            const char* slash = static_cast<const char*>(std::memchr(p, '\\', std::size_t(end - p)));
            if (!slash) {
                out.append(p, std::size_t(end - p));
                return;
            }
            out.append(p, std::size_t(slash - p));
            p = slash + 1;
            // A backslash at the very end of a value is dropped.
            if (p == end)
                return;
            const char c = *p++;
            const auto digit = [](char d, int base) {
                // Gives the digit's value when it is below base, else -1; a character that is no
                // digit at all gets 99, which no base accepts.
                const int v = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : 99;
                return v < base ? v : -1;
            };
            switch (c) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            case 'x':
                if (p < end && digit(*p, 16) >= 0) {
                    int v = digit(*p++, 16);
                    if (p < end && digit(*p, 16) >= 0)
                        v = v * 16 + digit(*p++, 16);
                    out += char(v);
                } else {
                    // \x without a hex digit after it gives the letter x.
                    out += c;
                }
                break;
            default:
                if (digit(c, 8) >= 0) {
                    int v = digit(c, 8);
                    for (int k = 0; k < 2 && p < end && digit(*p, 8) >= 0; ++k)
                        v = v * 8 + digit(*p++, 8);
                    out += char(v);
                } else {
                    out += c;   // the backslash itself, a tab given as one, ...
                }
            }
        }
    }

    // After the last line of a COPY (`got` as PQgetCopyData gave it): null when it ended
    // well, else the failure.
    PGresult* copyEnd(int got)
    {
        PGresult* r = PQgetResult(m_owner->m_conn);
        if (got == -1 && r && PQresultStatus(r) == PGRES_COMMAND_OK) {
            PQclear(r);
            return nullptr;
        }
        if (r)
            return r;
        return PQmakeEmptyPGresult(m_owner->m_conn, PGRES_FATAL_ERROR);
    }

    // Drops the results already received, without waiting for more; true when the
    // statement has ended.
    bool dropReceived()
    {
        pg_conn* conn = m_owner->m_conn;
        // Reads only what has already arrived, without blocking; a read error counts as not ended,
        // so the statement is cancelled.
        if (!PQconsumeInput(conn))
            return false;
        if (m_copy) {
            char* line = nullptr;
            int n;
            // With async set (the final 1), a 0 means more COPY data is still on its way, so the
            // statement has not ended.
            while ((n = PQgetCopyData(conn, &line, 1)) > 0)
                PQfreemem(line);
            if (n == 0)
                return false;
        }
        // While PQisBusy is false, PQgetResult will not block; a null result means every result of
        // the statement has been read.
        while (!PQisBusy(conn)) {
            PGresult* r = PQgetResult(conn);
            if (!r)
                return true;
            PQclear(r);
        }
        return false;
    }

    // Asks the server to stop sending the statement's rows.
    void cancel()
    {
        // PQgetCancel gives null when no request can be built, and then nothing is sent; the error
        // text of PQcancel is not read.
        if (PGcancel* request = PQgetCancel(m_owner->m_conn)) {
            char error[256];
            PQcancel(request, error, int(sizeof error));
            PQfreeCancel(request);
        }
    }

    // Reads and drops whatever the statement still sends, leaving the connection free.
    void drain()
    {
        if (!m_owner)
            return;
        // A COPY still sending shows as COPY_OUT here; its lines have to be read through before
        // PQgetResult moves on.
        while (PGresult* r = PQgetResult(m_owner->m_conn)) {
            const bool copying = PQresultStatus(r) == PGRES_COPY_OUT;
            PQclear(r);
            char* line = nullptr;
            while (copying && PQgetCopyData(m_owner->m_conn, &line, 0) > 0)
                PQfreemem(line);
        }
        if (m_owner->m_reading == this)
            m_owner->m_reading = nullptr;
    }

    // The connection the rows are read from; null once detached.
    PgConnection* m_owner;
    bool m_inTransaction = false;   // sent inside a transaction: never cancelled
    std::vector<Engine::Column> m_columns;
    std::vector<Oid> m_types;
    PGresult* m_row = nullptr;       // the current row as the server sent it
    PGresult* m_pending = nullptr;   // the first row, read to learn the columns
    std::deque<KeptRow> m_kept;      // rows read ahead for another command's sake
    int m_keptAt = 0;                // 1 while the front of m_kept is the current row
    // The row being read when it comes from m_kept or m_copyRow; null when the current row is
    // m_row.
    const KeptRow* m_keptRow = nullptr;
    // A failure met while reading ahead, thrown by next() after the kept rows.
    PGresult* m_failed = nullptr;
    bool m_copy = false;   // the rows come as COPY's lines
    KeptRow m_copyRow;     // the current one of them
};

// Tells a server URI from a file path by its scheme alone, in any case.
bool PgConnection::isServerName(const QString& name)
{
    return name.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || name.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString PgConnection::displayName(const QString& uri)
{
    const QHash<QString, QString> options = uriOptions(uri);
    return QStringLiteral("%1 on %2").arg(databaseOf(options), hostOf(options));
}

// Removes the password from both places a URI can carry it and keeps everything else in place.
QString PgConnection::withoutPassword(const QString& uri)
{
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return uri;
    QString out = uri;
    const qsizetype start = scheme + 3;
    qsizetype end = out.size();
    // The authority ends at the first / or ? after the scheme, or at the end of the text.
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?')}) {
        const qsizetype at = out.indexOf(stop, start);
        if (at >= 0)
            end = std::min(end, at);
    }
    // user:password@host: the part from the colon to the last @ of the authority goes.
    const qsizetype at = out.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at >= start) {
        const qsizetype colon = out.indexOf(QLatin1Char(':'), start);
        if (colon >= 0 && colon < at)
            out.remove(colon, at - colon);
    }
    // ...?password=...&...
    const qsizetype query = out.indexOf(QLatin1Char('?'), start);
    if (query >= 0) {
        QStringList kept;
        for (const QString& pair : out.mid(query + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts))
            if (!pair.startsWith(QLatin1String("password="), Qt::CaseInsensitive))
                kept << pair;
        out.truncate(query);
        if (!kept.isEmpty())
            out += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    }
    return out;
}

pg_conn* PgConnection::connect(const QString& uri, const QString& password)
{
    // The whole URI goes in as dbname with expand_dbname set (the final 1), so libpq reads it as a
    // connection string; the application name, UTF8 encoding and, when given, the password are
    // added as keys of their own.
    const QByteArray dbname = uri.toUtf8();
    QByteArray secret = password.toUtf8();
    std::vector<const char*> keys{"dbname", "application_name", "client_encoding"};
    std::vector<const char*> values{dbname.constData(), "Tavrel", "UTF8"};
    // An empty password adds no key, leaving libpq to find one in the URI or elsewhere.
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(secret.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    ConnHolder conn(PQconnectdbParams(keys.data(), values.data(), 1));
    // The local copy of the password is overwritten once libpq has taken it.
    secret.fill('\0');
    // PQconnectdbParams gives null only when it cannot allocate the connection object.
    if (!conn)
        throw DbError(DbErr::ServerFault, QStringLiteral("Out of memory."));
    // connectError reads the connection's messages before the holder frees it as the exception
    // propagates; on success the caller takes ownership.
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw connectError(conn.get(), uri);
    return conn.release();
}

PgConnection::PgConnection(pg_conn* conn, const QString& uri) : m_conn(conn), m_display(displayName(uri))
{
    m_server = hostOf(uriOptions(uri));
}

PgConnection::~PgConnection()
{
    // A cursor still reading first keeps its remaining rows, so it can be read through after the
    // connection is gone.
    if (m_reading)
        m_reading->detach();
    // Work not committed is not kept; the session lock goes with the session.
    PQfinish(m_conn);
}

// Opens and checks a company: connect, start the session, make sure the meta table exists in the
// current schema, then read its format name, version and password verifier. A failed check throws
// NotCompanyDatabase, except a newer version, which says so, and a wrong company password, which
// throws BadPassword; the unique_ptr closes the connection on any throw. Sharing and the catalog
// are set up only after every check passes.
std::unique_ptr<PgConnection> PgConnection::open(const QString& uri, const QString& password,
                                                 const QString& companyPassword)
{
    std::unique_ptr<PgConnection> db(new PgConnection(connect(uri, password), uri));
    db->startSession();
    const auto notOurs = [&] {
        return DbError(DbErr::NotCompanyDatabase, QStringLiteral("Unrecognized database format '%1'.").arg(db->m_display));
    };

    // Looking in the catalog first means a database without the meta table is reported as not a
    // company rather than as a server error from the SELECT below.
    std::unique_ptr<Engine::Cursor> exists = db->query(
        QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = current_schema() AND c.relname = ?"),
        {QLatin1String(Schema::kMetaTable)});
    if (!exists->next() || exists->integer(0) == 0)
        throw notOurs();
    // Released before the next query; otherwise ready() would first read its rows into memory.
    exists.reset();
    QHash<QString, QString> meta;
    {
        std::unique_ptr<Engine::Cursor> rows = db->query(QStringLiteral("SELECT Name, Value FROM %1 WHERE Name IN (?, ?, ?)")
                                                             .arg(QLatin1String(Schema::kMetaTable)),
                                                         {QLatin1String(Schema::kFormatName),
                                                          QLatin1String(Schema::kFormatVersionName),
                                                          QLatin1String(PasswordVerifier::kMetaName)});
        while (rows->next())
            meta.insert(rows->value(0, Value::Kind::Text).toString(), rows->value(1, Value::Kind::Text).toString());
    }
    if (meta.value(QLatin1String(Schema::kFormatName)) != QLatin1String(Schema::kFormatValue))
        throw notOurs();
    bool versionOk = false;
    const int version = meta.value(QLatin1String(Schema::kFormatVersionName)).toInt(&versionOk);
    // A missing or non-numeric version fails toInt and counts as a foreign database; versions from
    // 1 up to Schema::kFormatVersion open.
    if (!versionOk || version < 1)
        throw notOurs();
    if (version > Schema::kFormatVersion)
        throw DbError(DbErr::NotCompanyDatabase,
                      QStringLiteral("Unrecognized database format '%1'. It was made by a newer version of the program.")
                          .arg(db->m_display));
    const auto verifier = meta.constFind(QLatin1String(PasswordVerifier::kMetaName));
    // A company without a verifier row opens with any company password; one whose verifier is
    // malformed is refused.
    if (verifier != meta.constEnd() && !PasswordVerifier::isWellFormed(verifier.value()))
        throw notOurs();
    if (verifier != meta.constEnd() && !PasswordVerifier::check(companyPassword, verifier.value()))
        throw DbError(DbErr::BadPassword, QStringLiteral("Not a valid password."));
    db->setUpSharing(!db->sharingReady());
    // loadCatalog fills m_tables, which tableInfo, rowKey and columnOf read; the queries above are
    // described with server types alone.
    db->loadCatalog();
    return db;
}

// Refuses a schema that already holds any table, view or foreign table, then in one transaction
// runs the DDL, writes the three meta rows and the sharing setup, and commits; the unique-numbers
// SQL runs after the commit, outside the transaction.
void PgConnection::createCompany(const QString& uri, const QString& password, const QString& companyPassword)
{
    // The DDL is built, and an empty layout refused, before any server is contacted.
    const QString ddl = PgDialect::schema();
    if (Schema::sql().isEmpty())
        throw DbError(DbErr::NotCompanyDatabase, QStringLiteral("The database layout is missing from the program."));
    std::unique_ptr<PgConnection> db(new PgConnection(connect(uri, password), uri));
    // relkind codes r, p, v, m and f cover ordinary, partitioned, view, materialized view and
    // foreign tables.
    std::unique_ptr<Engine::Cursor> tables = db->query(
        QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"),
        {});
    if (tables->next() && tables->integer(0) > 0)
        throw DbError(DbErr::DatabaseExists, QStringLiteral("Database '%1' already holds a company, or other tables. "
                                                            "Choose an empty database.")
                                                 .arg(db->m_display));
    tables.reset();
    // A failure ends the connection with the transaction open: the server undoes all of it.
    db->begin();
    // The whole schema goes as one multi-statement command; command uses PQexec, which accepts
    // several statements when no parameters are sent.
    db->command(ddl.toUtf8());
    const QString insert = QStringLiteral("INSERT INTO %1 (Name, Value) VALUES (?, ?)").arg(QLatin1String(Schema::kMetaTable));
    const QVariantList rows[] = {
        {QLatin1String(Schema::kFormatName), QLatin1String(Schema::kFormatValue)},
        {QLatin1String(Schema::kFormatVersionName), QString::number(Schema::kFormatVersion)},
        {QLatin1String(PasswordVerifier::kMetaName), PasswordVerifier::makeVerifier(companyPassword)},
    };
    // execute translates the two ? marks of insert to $1 and $2 and checks each row has two
    // values.
    for (const QVariantList& row : rows)
        db->execute(insert, row);
    db->command(PgSharing::setupSql());
    db->commit();
    db->command(PgSharing::uniqueNumbersSql());
}

// Drops every company, meta and sharing table with what depends on them, the change-number
// sequence and the sharing functions, as one multi-statement command; IF EXISTS lets it run on a
// partly made company.
void PgConnection::removeCompany(const QString& uri, const QString& password)
{
    std::unique_ptr<PgConnection> db(new PgConnection(connect(uri, password), uri));
    QStringList tables = QStringList{QLatin1String(Schema::kMetaTable)} + Schema::tables() + PgSharing::tables();
    QStringList quoted;
    for (const QString& table : std::as_const(tables))
        quoted << Sql::quoteIdentifier(table);
    db->command(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE; DROP SEQUENCE IF EXISTS \"TavrelChangeNumbers\"; "
                               "DROP FUNCTION IF EXISTS %2 CASCADE")
                    .arg(quoted.join(QStringLiteral(", ")), PgSharing::functions().join(QStringLiteral(", ")))
                    .toUtf8());
}

// Sets the session's formats and time zone, takes the shared company lock and listens on the
// sharing channel; only when all of that succeeds is the session marked ready. Runs from open and
// from ready() whenever the session is not ready, after a reconnect included.
void PgConnection::startSession()
{
    // Dates as ISO text, doubles with every digit they need to read back the same.
    PGresult* set = PQexec(m_conn, "SET DateStyle = ISO; SET extra_float_digits = 3");
    if (PQresultStatus(set) != PGRES_COMMAND_OK)
        fail(set);
    PQclear(set);
    // Times of others' changes are shown as this computer's clock reads them; a zone the
    // server does not know leaves the server's own.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) {
        const char* values[] = {zone.constData()};
        // The zone goes as a parameter, so its name needs no quoting; the result is freed
        // unchecked.
        PQclear(PQexecParams(m_conn, "SELECT set_config('TimeZone', $1, false)", 1, nullptr, values, nullptr, nullptr, 0));
    }
    // A shared advisory lock: any number of sessions hold it together, while a session holding it
    // exclusively keeps all others out. The try form answers at once instead of waiting; raw does
    // not call ready(), which would call back into startSession.
    PGresult* locked = raw(QByteArray("SELECT pg_try_advisory_lock_shared(") + PgSharing::kLockKey + ")");
    // The server answers "t" when the lock was granted.
    const bool in = PQntuples(locked) == 1 && PQgetvalue(locked, 0, 0)[0] == 't';
    PQclear(locked);
    if (!in) {
        QString who;
        try {
            // When several sessions hold the exclusive lock, the last one listed is named.
            for (const Engine::Session& s : sessionsHolding(QStringLiteral("ExclusiveLock")))
                who = QStringLiteral(" (%1 on %2)").arg(s.user, s.host);
        } catch (const DbError&) {
            // Who it is only adds to the message.
        }
        throw DbError(DbErr::CompanyHeld, QStringLiteral("The company database %1 is being compacted or purged on "
                                                         "another computer%2. Wait until that is done, then open it "
                                                         "again.")
                                              .arg(m_display, who));
    }
    // Other sessions' notices on the sharing channel reach this one from here on; raw throws if
    // LISTEN fails, leaving the session not ready.
    PQclear(raw("LISTEN " + QByteArray(PgSharing::kChannel)));
    m_sessionReady = true;
    m_alone = false;
    if (m_sharing)
        joinSessions();
}

// Reads every column of the tables and views in the current schema, in table and column order, and
// rebuilds m_tables keyed by each table's object number, the number PQftable gives for a result
// column.
void PgConnection::loadCatalog()
{
    std::unique_ptr<Engine::Cursor> rows = query(
        QStringLiteral("SELECT c.oid, c.relname, a.attnum, a.attname, a.atttypid, a.atttypmod, a.attidentity "
                       "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                       "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v') ORDER BY c.oid, a.attnum"),
        {});
    QHash<unsigned, TableInfo> tables;
    while (rows->next()) {
        // The first row of a table creates its entry; each row adds its column.
        TableInfo& t = tables[unsigned(rows->integer(0))];
        t.name = rows->value(1, Value::Kind::Text).toString();
        ColumnInfo col{int(rows->integer(2)), rows->value(3, Value::Kind::Text).toString(), unsigned(rows->integer(4)),
                       int(rows->integer(5))};
        const QString identity = rows->value(6, Value::Kind::Text).toString();
        // The hidden row key is found by its name; the key column is a whole-number identity
        // column made GENERATED BY DEFAULT (attidentity "d"), so an identity GENERATED ALWAYS is
        // not taken as the key.
        if (col.name == QLatin1String(PgDialect::kRowKey))
            t.hidden = col.name;
        else if (identity == QLatin1String("d") && isWholeType(col.type))
            t.key = col.name;
        t.columns << col;
    }
    // Assigned whole at the end, so a query that throws midway leaves the previous catalog in
    // place.
    m_tables = tables;
}

// Finds a table by name in any case, after removing one pair of [] or "" around it, so "[company
// details]" matches a table named Company Details; a linear search, null when nothing matches.
const PgConnection::TableInfo* PgConnection::tableInfo(const QString& table) const
{
    QString name = table.trimmed();
    if (name.size() >= 2
        && ((name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            || (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))))
        name = name.mid(1, name.size() - 2);
    for (const TableInfo& t : m_tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Describes a result column: its name and a kind from the server type and, when the column comes
// straight from a catalogued table, its table, its name there, and the kind and text size the
// file's schema declares. A computed column, for which PQftable gives no table, keeps the server
// type's kind.
Engine::Column PgConnection::columnOf(pg_result* res, int i) const
{
    Engine::Column col;
    col.name = QString::fromUtf8(PQfname(res, i));
    const Oid type = PQftype(res, i);
    col.kind = kindOfType(type);
    const auto table = m_tables.constFind(PQftable(res, i));
    if (table == m_tables.constEnd())
        return col;
    const int number = PQftablecol(res, i);
    for (const ColumnInfo& c : table->columns) {
        if (c.number != number)
            continue;
        col.table = table->name;
        col.origin = c.name;
        // As the file's schema declares it, so both engines give the same kinds.
        const QByteArray declared = PgDialect::declaredType(table->name, c.name).toLatin1();
        if (!declared.isEmpty()) {
            col.kind = Value::kindOfDeclType(declared.constData());
            col.size = Value::textSizeOfDeclType(declared.constData());
        } else if (c.typmod > 4 && col.kind == Value::Kind::Text) {
            col.size = c.typmod - 4;
        }
        break;
    }
    return col;
}

DbError PgConnection::lostError() const
{
    // A break while a transaction was open gets its own wording, telling the user the changes
    // being saved were lost.
    if (m_transactionLost)
        return DbError(DbErr::ConnectionLost,
                       QStringLiteral("The connection to the server %1 was lost (company database %2). The changes "
                                      "being saved were not saved; once the server is back, the next action "
                                      "reconnects.")
                           .arg(m_server, m_display));
    return DbError(DbErr::ConnectionLost, QStringLiteral("The connection to the server %1 was lost (company database "
                                                         "%2). Check that the server is running; the next action "
                                                         "reconnects.")
                                              .arg(m_server, m_display));
}

// Turns a failed result, or with null the connection's own error, into a DbError and throws on
// every path, after freeing the result. A broken connection is checked before any SQLSTATE, so it
// is reported as lost whatever the server's last error was.
void PgConnection::fail(pg_result* res)
{
    // The SQLSTATE is copied before PQclear frees the result it lives in.
    const QByteArray state = res ? QByteArray(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QByteArray();
    QString message = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn)).trimmed();
    // A result without a message of its own takes the connection's.
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    PQclear(res);
    if (PQstatus(m_conn) == CONNECTION_BAD) {
        noteLoss();
        throw lostError();
    }
    if (state == "22001")   // a text longer than its column
        throw DbError(DbErr::FieldTooSmall, message);
    if (state == "23505")   // a value a unique index holds already
        throw DbError(DbErr::DuplicateValue, message);
    // A deadlock, or a transaction the server could not fit beside another's: the save is
    // undone whole, and doing it again usually succeeds.
    if (state == "40P01" || state == "40001")
        throw DbError(DbErr::Crossed, QStringLiteral("Your changes were not saved: another user was saving the same "
                                                     "records at the same moment. Try again."));
    throw DbError(DbErr::ServerFault, message);
}

// Marks the session for a restart; a break inside a transaction is remembered in
// m_transactionLost, which makes ready() throw on every command until rollback clears it.
void PgConnection::noteLoss()
{
    m_sessionReady = false;
    if (m_wasInTransaction)
        m_transactionLost = true;
    m_wasInTransaction = false;
}

// Runs before each command: frees the connection from a reading cursor, takes queued notices,
// reports a transaction lost earlier, reconnects a broken connection when no transaction was lost,
// restarts the session when needed, and records whether a transaction is open.
void PgConnection::ready()
{
    // keepRest may itself meet a break; the status test below then sees it.
    if (m_reading)
        m_reading->keepRest();
    keepNotices();
    if (m_transactionLost)
        throw lostError();
    if (PQstatus(m_conn) == CONNECTION_BAD) {
        // A break met while rows were read ahead, inside a transaction, is reported first:
        // the work after it must not go on without the work before it.
        noteLoss();
        if (m_transactionLost)
            throw lostError();
        // PQreset closes the connection and opens it again with the same settings; outside a
        // transaction nothing is lost by doing so.
        PQreset(m_conn);
        // The new server session has none of the old settings, lock or LISTEN, so startSession
        // runs again below.
        m_sessionReady = false;
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw DbError(DbErr::ConnectionLost, QStringLiteral("The server %1 still cannot be reached (company database "
                                                                "%2). Check that the server is running, then try again.")
                                                     .arg(m_server, m_display));
    }
    if (!m_sessionReady)
        startSession();
    // Read last, so the next cursor knows whether it was sent inside a transaction and must not be
    // cancelled, and noteLoss knows whether a later break loses one.
    m_wasInTransaction = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

// Runs SQL text without parameters, several statements allowed; a result with rows is accepted and
// dropped, and any other failure throws.
void PgConnection::command(const QByteArray& sql)
{
    ready();
    PGresult* res = PQexec(m_conn, sql.constData());
    if (PQresultStatus(res) != PGRES_COMMAND_OK && PQresultStatus(res) != PGRES_TUPLES_OK)
        fail(res);
    PQclear(res);
}

// Sends a statement already in PostgreSQL's dialect, with $N markers; the caller frees the result.
pg_result* PgConnection::run(const QString& sql, const QVariantList& params)
{
    ready();
    return raw(sql.toUtf8(), params);
}

// Skips ready(), so startSession can use it from within ready(); a failure throws through fail,
// which frees the result.
pg_result* PgConnection::raw(const QByteArray& sql, const QVariantList& params)
{
    const Parameters values(params);
    PGresult* res = PQexecParams(m_conn, sql.constData(), int(params.size()), nullptr, values.values.data(), nullptr,
                                 nullptr, 0);
    if (PQresultStatus(res) != PGRES_COMMAND_OK && PQresultStatus(res) != PGRES_TUPLES_OK)
        fail(res);
    return res;
}

// Returns the translated text and its parameter count from a cache keyed by the original text; at
// 512 entries the cache is emptied whole rather than trimmed.
QString PgConnection::translated(const QString& sql, int* expected)
{
    // A save sends the same statements again and again; working each out once is enough.
    auto known = m_translated.constFind(sql);
    if (known == m_translated.constEnd()) {
        if (m_translated.size() >= 512)
            m_translated.clear();
        int count = 0;
        const QString pg = PgDialect::translate(sql, &count);
        known = m_translated.insert(sql, {pg, count});
    }
    *expected = known->second;
    return known->first;
}

// Splits a script into statements and translates each, caching by the script's text with the same
// 512-entry limit; statements and counts line up index by index. The returned reference lasts only
// until a later call empties the cache, so execute takes a copy.
const PgConnection::Script& PgConnection::scriptOf(const QString& sql)
{
    auto known = m_scripts.constFind(sql);
    if (known == m_scripts.constEnd()) {
        if (m_scripts.size() >= 512)
            m_scripts.clear();
        Script script;
        for (const QString& statement : PgDialect::statements(sql)) {
            int n = 0;
            script.statements << translated(statement, &n);
            script.counts << n;
        }
        known = m_scripts.insert(sql, script);
    }
    return *known;
}

// The parameter count is checked before ready(), so a mismatch sends nothing.
std::unique_ptr<Engine::Cursor> PgConnection::query(const QString& sql, const QVariantList& params)
{
    int expected = 0;
    const QString pg = translated(sql, &expected);
    if (expected != params.size())
        throw parameterMismatch(expected, params.size());
    ready();
    const Parameters values(params);
    if (!PQsendQueryParams(m_conn, pg.toUtf8().constData(), int(params.size()), nullptr, values.values.data(), nullptr,
                           nullptr, 0))
        fail(nullptr);
    // Single-row mode has to be set right after sending and before the first PQgetResult; each row
    // then comes as a result of its own.
    PQsetSingleRowMode(m_conn);
    // The first result is awaited here, so an error in the statement is thrown by query rather
    // than by the first next().
    PGresult* first = PQgetResult(m_conn);
    const ExecStatusType status = PQresultStatus(first);
    // COMMAND_OK covers a statement with no rows sent through query, such as an UPDATE.
    if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        // Later results are read off first, so the connection is idle when fail throws.
        while (PGresult* rest = PQgetResult(m_conn))
            PQclear(rest);
        fail(first);
    }
    return std::make_unique<PgCursor>(*this, first);
}

// Reads a long result through COPY rather than row by row: the query is sent twice in one batch,
// first wrapped with LIMIT 0 for its column descriptions, then as COPY TO STDOUT for the rows. It
// takes no values, since PQsendQuery carries no parameters.
std::unique_ptr<Engine::Cursor> PgConnection::queryMany(const QString& sql)
{
    int expected = 0;
    QString pg = translated(sql, &expected).trimmed();
    if (expected != 0)
        throw parameterMismatch(expected, 0);
    // Trailing semicolons are dropped, since the query is placed inside parentheses.
    while (pg.endsWith(QLatin1Char(';')))
        pg = pg.chopped(1).trimmed();
    ready();
    // One round trip: the columns (the query wrapped, so its own LIMIT stays), then the
    // rows. Line breaks keep a trailing "--" comment from swallowing what follows.
    const QString both = QStringLiteral("SELECT * FROM (\n%1\n) AS described LIMIT 0;\nCOPY (\n%1\n) TO STDOUT").arg(pg);
    if (!PQsendQuery(m_conn, both.toUtf8().constData()))
        fail(nullptr);
    PGresult* described = PQgetResult(m_conn);
    // The COPY's result is read only when the describing SELECT succeeded; otherwise copy stays
    // null, and PQresultStatus reports a null result as a fatal error, not COPY_OUT.
    PGresult* copy = PQresultStatus(described) == PGRES_TUPLES_OK ? PQgetResult(m_conn) : nullptr;
    if (PQresultStatus(copy) != PGRES_COPY_OUT) {
        // The failure reported is the COPY's when there was one, else the SELECT's; the other
        // result is freed and the rest read off before fail throws.
        PGresult* failed = copy ? copy : std::exchange(described, nullptr);
        PQclear(described);
        while (PGresult* rest = PQgetResult(m_conn))
            PQclear(rest);
        fail(failed);
    }
    // The COPY_OUT result itself carries nothing needed; the lines follow through PQgetCopyData.
    PQclear(copy);
    return std::make_unique<PgCursor>(*this, described, PgCursor::Copied{});
}

// Prepares the statement without running it and returns a cursor with its columns and no rows.
std::unique_ptr<Engine::Cursor> PgConnection::describe(const QString& sql, const QVariantList& params)
{
    int expected = 0;
    const QString pg = translated(sql, &expected);
    if (expected != params.size())
        throw parameterMismatch(expected, params.size());
    ready();
    // The unnamed statement: replaced by the next one, nothing to free.
    PGresult* prepared = PQprepare(m_conn, "", pg.toUtf8().constData(), int(params.size()), nullptr);
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
        fail(prepared);
    PQclear(prepared);
    PGresult* described = PQdescribePrepared(m_conn, "");
    if (PQresultStatus(described) != PGRES_COMMAND_OK)
        fail(described);
    return std::make_unique<PgCursor>(*this, described);
}

// At most one statement of a script may take parameters, and it must take exactly the values
// given; with no such statement, no values are allowed. A script with counts 0, 2, 0 takes exactly
// two values, sent to its second statement alone.
long PgConnection::execute(const QString& sql, const QVariantList& params)
{
    // Each statement of a script on its own; the one with parameters takes the values.
    const Script script = scriptOf(sql);
    const QStringList& translated = script.statements;
    const QList<int>& counts = script.counts;
    const int withValues = int(std::count_if(counts.begin(), counts.end(), [](int n) { return n > 0; }));
    if (withValues > 1 || (withValues == 1 && !counts.contains(int(params.size())))
        || (withValues == 0 && !params.isEmpty()))
        throw parameterMismatch(*std::max_element(counts.begin(), counts.end()), params.size());
    long changed = 0;
    for (qsizetype i = 0; i < translated.size(); ++i) {
        PGresult* res = run(translated.at(i), counts.at(i) > 0 ? params : QVariantList());
        // Only the last statement's count of changed rows is returned; PQcmdTuples is empty for
        // statements that report none, which atol reads as 0.
        changed = std::atol(PQcmdTuples(res));
        PQclear(res);
        followGivenKey(translated.at(i));
    }
    return changed;
}

// Runs an INSERT and returns the new row's key by appending RETURNING with the table's key column,
// or its hidden row key when it has none; a table with neither is refused before anything is sent.
qlonglong PgConnection::insert(const QString& sql, const QVariantList& params, const QString& table)
{
    const QString key = rowKey(table);
    if (key.isEmpty())
        throw DbError(DbErr::NoKey, QStringLiteral("Operation is not supported for this type of object."));
    QString statement = sql.trimmed();
    // Semicolons at the end go, so RETURNING joins the same statement.
    while (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    int expected = 0;
    const QString pg = translated(statement, &expected) + QStringLiteral(" RETURNING ") + PgDialect::quote(key);
    if (expected != params.size())
        throw parameterMismatch(expected, params.size());
    PGresult* res = run(pg, params);
    // An INSERT that stored no row gives 0.
    const qlonglong id = PQntuples(res) > 0 ? parseInteger(PQgetvalue(res, 0, 0)) : 0;
    PQclear(res);
    followGivenKey(pg);
    return id;
}

// Loads rows with COPY FROM STDIN: the bracketed names are translated as an INSERT so they take
// the schema's spelling, then the INSERT INTO prefix gives way to COPY. Rows from next are written
// in COPY's text form and sent in chunks of about 256 KiB.
void PgConnection::bulkInsert(const QString& table, const QStringList& columns, const RowSource& next)
{
    QStringList names;
    for (const QString& column : columns)
        names << QLatin1Char('[') + column + QLatin1Char(']');
    // Written as the INSERT it stands for, so that the names take the schema's spelling
    // and the key is followed afterwards as after any INSERT with keys of its own.
    const QString insert = PgDialect::translate(
        QStringLiteral("INSERT INTO [%1] (%2)").arg(table, names.join(QStringLiteral(", "))));
    // The characters after the length of "INSERT INTO" in the translated text are the quoted table
    // and its column list, which COPY takes as they are.
    const QString copy = QStringLiteral("COPY") + insert.mid(int(qstrlen("INSERT INTO")))
                         + QStringLiteral(" FROM STDIN");
    ready();
    PGresult* started = PQexec(m_conn, copy.toUtf8().constData());
    if (PQresultStatus(started) != PGRES_COPY_IN)
        fail(started);
    PQclear(started);

    // What the server said once the rows have ended (or been cut off with `abort`).
    const auto finish = [this](const char* abort) {
        PQputCopyEnd(m_conn, abort);
        PGresult* res = PQgetResult(m_conn);
        while (PGresult* rest = PQgetResult(m_conn))
            PQclear(rest);
        return res;
    };
    constexpr qsizetype kChunk = 256 * 1024;
    QByteArray buffer;
    // Room beyond the chunk size, so the row that crosses the threshold rarely makes the buffer
    // grow.
    buffer.reserve(kChunk + 4096);
    QVariantList row;
    bool sent = true;
    try {
        // A failed send stops the loop; the COPY is still ended below, and the server's final
        // result decides what is reported.
        while (sent && next(row)) {
            appendCopyRow(buffer, row);
            if (buffer.size() >= kChunk) {
                sent = PQputCopyData(m_conn, buffer.constData(), int(buffer.size())) == 1;
                buffer.clear();
            }
        }
        if (sent && !buffer.isEmpty())
            sent = PQputCopyData(m_conn, buffer.constData(), int(buffer.size())) == 1;
    } catch (...) {
        // The rows could not be read: the server drops what it was given.
        PQclear(finish("the rows to copy could not be read"));
        throw;
    }
    PGresult* res = finish(nullptr);
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        fail(res);
    PQclear(res);
    // When the rows carried their own keys, the key's sequence is moved past the highest one.
    followGivenKey(insert);
}

// After an INSERT whose column list names the table's identity key, moves that key's sequence to
// the table's highest key. Any other statement, an unknown table, or a table without such a key
// does nothing.
void PgConnection::followGivenKey(const QString& statement)
{
    // Matches only the translated form: INSERT INTO, a double-quoted table name with "" standing
    // for one quote, and the column list in parentheses.
    static const QRegularExpression insertInto(QStringLiteral(R"re(^\s*INSERT\s+INTO\s+"((?:[^"]|"")+)"\s*\(([^)]*)\))re"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = insertInto.match(statement);
    if (!m.hasMatch())
        return;
    const TableInfo* t = tableInfo(m.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\"")));
    // The key has to appear quoted in the list, as translation writes it.
    if (!t || t->key.isEmpty() || !m.captured(2).contains(PgDialect::quote(t->key)))
        return;
    // A row stored with a key of its own: the next key the server makes follows the
    // highest one, as the file's next key does.
    PGresult* res = run(QStringLiteral("SELECT setval(pg_get_serial_sequence($1, $2), (SELECT max(%1) FROM %2))")
                            .arg(PgDialect::quote(t->key), PgDialect::quote(t->name)),
                        {PgDialect::quote(t->name), t->key});
    PQclear(res);
}

void PgConnection::begin() { command("BEGIN"); }

// A COMMIT the server turns into a rollback is reported as a failure; m_wasInTransaction is
// cleared first, since the transaction has ended either way.
void PgConnection::commit()
{
    ready();
    PGresult* res = PQexec(m_conn, "COMMIT");
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        fail(res);
    // A transaction in which a statement failed ends in a rollback, reported as a success.
    const bool rolledBack = qstrcmp(PQcmdStatus(res), "ROLLBACK") == 0;
    PQclear(res);
    m_wasInTransaction = false;
    if (rolledBack)
        throw DbError(DbErr::ServerFault, QStringLiteral("Nothing was saved in the company database %1: a statement of "
                                                         "the save failed, so the server undid all of it.")
                                              .arg(m_display));
}

// A lost transaction is only forgotten, which lets the next command's ready() reconnect; a broken
// or idle connection sends nothing.
void PgConnection::rollback()
{
    // A connection lost inside the transaction took it along: nothing is left to undo.
    if (m_transactionLost) {
        m_transactionLost = false;
        return;
    }
    // A reading cursor is emptied first, so the transaction status below is not read as active
    // while its rows are still coming.
    if (m_reading)
        m_reading->keepRest();
    if (PQstatus(m_conn) == CONNECTION_BAD || PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        return;
    command("ROLLBACK");
    m_wasInTransaction = false;
}

// Savepoint names are quoted, so any name works as written.
void PgConnection::savepoint(const QByteArray& name) { command("SAVEPOINT " + PgDialect::quote(QString::fromLatin1(name)).toUtf8()); }

void PgConnection::release(const QByteArray& name)
{
    command("RELEASE SAVEPOINT " + PgDialect::quote(QString::fromLatin1(name)).toUtf8());
}

void PgConnection::rollbackTo(const QByteArray& name)
{
    // The outer rollback ends a transaction the connection lost.
    if (m_transactionLost)
        return;
    command("ROLLBACK TO SAVEPOINT " + PgDialect::quote(QString::fromLatin1(name)).toUtf8());
}

// A lost transaction still counts as open, so callers go on to roll it back; a command still
// running (ACTIVE) counts too.
bool PgConnection::inTransaction() const
{
    if (m_transactionLost)
        return true;
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

// The identity key when the table has one, else its hidden row key; empty for an unknown table or
// one with neither.
QString PgConnection::rowKey(const QString& table)
{
    const TableInfo* t = tableInfo(table);
    if (!t)
        return QString();
    return t->key.isEmpty() ? t->hidden : t->key;
}

QString PgConnection::keyColumn(const QString& table)
{
    const TableInfo* t = tableInfo(table);
    return t ? t->key : QString();
}

// Columns in the table's order without the hidden row key, each with the kind and text size the
// file's schema declares, else those of the server type.
QList<Engine::Column> PgConnection::tableColumns(const QString& table)
{
    QList<Engine::Column> out;
    const TableInfo* t = tableInfo(table);
    if (!t)
        return out;
    for (const ColumnInfo& c : t->columns) {
        if (c.name == t->hidden)
            continue;
        Engine::Column col;
        col.name = c.name;
        col.table = t->name;
        col.origin = c.name;
        const QByteArray declared = PgDialect::declaredType(t->name, c.name).toLatin1();
        if (!declared.isEmpty()) {
            col.kind = Value::kindOfDeclType(declared.constData());
            col.size = Value::textSizeOfDeclType(declared.constData());
        } else {
            col.kind = kindOfType(c.type);
            col.size = col.kind == Value::Kind::Text && c.typmod > 4 ? c.typmod - 4 : 0;
        }
        out << col;
    }
    return out;
}

// All visible columns followed by the key once more, ordered by that key; for a table with
// identity Id and a Name column this gives SELECT "Id", "Name", "Id" FROM the table ORDER BY "Id".
QString PgConnection::tableQuery(const QString& table)
{
    const TableInfo* t = tableInfo(table);
    if (!t)
        return QString();
    QStringList names;
    for (const ColumnInfo& c : t->columns)
        if (c.name != t->hidden)
            names << PgDialect::quote(c.name);
    const QString key = PgDialect::quote(t->key.isEmpty() ? t->hidden : t->key);
    return QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %2").arg(names.join(QStringLiteral(", ")), key, PgDialect::quote(t->name));
}

// Engine facts first, then every meta row except the password verifier. A failure on the meta rows
// still returns the engine facts, while a failure on the first query throws.
QList<QPair<QString, QString>> PgConnection::properties()
{
    QList<QPair<QString, QString>> props;
    {
        std::unique_ptr<Engine::Cursor> facts = query(
            QStringLiteral("SELECT current_setting('server_version'), "
                           "pg_size_pretty(pg_database_size(current_database()))"),
            {});
        if (facts->next()) {
            props.append({QStringLiteral("Engine version"),
                          QStringLiteral("PostgreSQL ") + facts->value(0, Value::Kind::Text).toString()});
            props.append({QStringLiteral("Database size"), facts->value(1, Value::Kind::Text).toString()});
        }
    }
    try {
        const TableInfo* meta = tableInfo(QLatin1String(Schema::kMetaTable));
        // Meta rows are ordered by the hidden row key when the meta table has one, else by name.
        std::unique_ptr<Engine::Cursor> rows =
            query(QStringLiteral("SELECT Name, Value FROM %1 WHERE Name <> ? ORDER BY %2")
                      .arg(QLatin1String(Schema::kMetaTable),
                           meta && !meta->hidden.isEmpty() ? QString::fromLatin1(PgDialect::kRowKey) : QStringLiteral("Name")),
                  {QLatin1String(PasswordVerifier::kMetaName)});
        while (rows->next())
            props.append({rows->value(0, Value::Kind::Text).toString(), rows->value(1, Value::Kind::Text).toString()});
    } catch (const DbError&) {
        // Without readable meta rows the company still has its engine properties.
    }
    return props;
}
