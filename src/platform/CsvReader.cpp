/*
 * Reads delimited text in two steps: sniff examines the file's first block once to refuse
 * unreadable files and guess the encoding and separator, then a Reader built with those choices
 * pulls records one at a time. The Reader decodes the file one block at a time into m_buffer, with
 * m_at as the read position. fill replaces the buffer when it runs out, and peekIs looks one
 * character ahead across block boundaries. The UTF-8 decoder is a member, so a character split
 * between blocks is joined; the 8-bit decode takes each block on its own.
 */
#include "CsvReader.h"
#include <QFileInfo>
#include <algorithm>

namespace Csv {
namespace {
// Bytes read at a time (65,536), both for the start that sniff examines and for each refill of a
// Reader.
constexpr qint64 kBlock = 1 << 16;
const QChar kQuote = QLatin1Char('"');
const QChar kLf = QLatin1Char('\n');
const QChar kCr = QLatin1Char('\r');

// Windows-1252, the 8-bit encoding of Western regions, differs from Latin-1 only here.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The system's encoding as it reads two bytes that UTF-8 makes one letter of.
bool systemIsUtf8()
{
    // Decided once per process: the system decoder reads a two-byte UTF-8 sequence, and only a
    // system that yields the single expected letter counts as UTF-8.
    static const bool utf8 =
        QString(QStringDecoder(QStringConverter::System).decode(QByteArray("\xC3\xA9"))) == QString(QChar(0xE9));
    return utf8;
}

QString decode8Bit(const QByteArray& bytes)
{
    // A non-UTF-8 system decodes with its own 8-bit encoding. A UTF-8 system has none, so
    // Windows-1252 is used instead: Latin-1 plus the table for bytes 0x80 to 0x9F.
    if (!systemIsUtf8())
        return QStringDecoder(QStringConverter::System).decode(bytes);
    // One UTF-16 unit per byte, so the result is exactly as long as the input and each unit is
    // written in place.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A byte of 0x85 takes kCp1252High[5]; 0x41 and 0xE9 stay as the same code points.
        out[i] = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b);
    }
    return text;
}

// The number of values of each of the first records of `text` split at `sep`; the last
// record is left out when the text may end inside it.
QList<int> valueCounts(const QString& text, QChar sep, bool whole)
{
    QList<int> counts;
    int values = 1;
    bool inQuotes = false, blank = true;
    // At most 50 records are counted. Quoted text is skipped, so separators and line breaks inside
    // quotes count for nothing.
    for (qsizetype i = 0; i < text.size() && counts.size() < 50; ++i) {
        const QChar c = text.at(i);
        // A doubled quote inside a quoted value toggles twice, leaving the state as it was.
        if (c == kQuote)
            inQuotes = !inQuotes;
        if (inQuotes)
            continue;
        if (c == sep) {
            ++values;
            blank = false;
        } else if (c == kLf || c == kCr) {
            // blank keeps empty lines and the LF of a CRLF from adding a count; a line with no
            // separator counts as 1.
            if (!blank)
                counts << values;
            values = 1;
            blank = true;
        } else {
            blank = false;
        }
    }
    // The last record counts only when the whole file was read, since otherwise the block may cut
    // it off. Two lines of two comma-split values each, read whole, give [2, 2].
    if (whole && !blank)
        counts << values;
    return counts;
}
}

QString encodingName(Encoding e)
{
    // Local8Bit names what decode8Bit really uses: Windows-1252 on a UTF-8 system, else the system
    // codec's own name.
    if (e == Encoding::Utf8)
        return QStringLiteral("UTF-8");
    return systemIsUtf8() ? QStringLiteral("Western (Windows-1252)")
                          : QString::fromLatin1(QStringConverter::nameForEncoding(QStringConverter::System));
}

Sniffed sniff(const QString& path)
{
    Sniffed s;
    QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        s.fault = QStringLiteral("The file cannot be found: ") + path;
        return s;
    }
    // By its size first: a huge file is refused before a byte of it is read.
    if (info.size() > kMaxFileSize) {
        s.fault = QStringLiteral("The file is larger than 1 GB. Split it into smaller files and import each.");
        return s;
    }
    if (info.size() == 0) {
        s.fault = QStringLiteral("The file is empty.");
        return s;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        s.fault = QStringLiteral("The file cannot be read: ") + f.errorString();
        return s;
    }
    // Only this first block is examined; every check and guess below rests on it.
    const QByteArray start = f.read(kBlock);
    if (start.startsWith("PK\x03\x04")) {
        s.fault = QStringLiteral("This is a workbook or other packed file, not a CSV file. Save it as CSV first.");
        return s;
    }
    // Either UTF-16 byte-order mark is refused rather than decoded.
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF")) {
        s.fault = QStringLiteral("The file is saved as UTF-16. Save it as CSV in UTF-8 and choose it again.");
        return s;
    }
    // Text holds next to no control characters; a picture or a program is full of them.
    qsizetype control = 0;
    for (const char b : start) {
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f')
            ++control;
    }
    // Binary needs at least 4 control bytes and more than one in 50: a full block of 65,536 bytes
    // with 1,400 of them is refused, one with 1,000 is not.
    if (control >= 4 && control * 50 > start.size()) {
        s.fault = QStringLiteral("The file is not a text file. Choose a CSV file.");
        return s;
    }
    // Recorded for the caller; the separator detection below does not use it.
    s.bom = start.startsWith("\xEF\xBB\xBF");
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(start);
    // Any invalid UTF-8 in the first block makes the whole file count as 8-bit, and the block is
    // decoded afresh that way.
    if (utf8.hasError()) {
        s.encoding = Encoding::Local8Bit;
        text = decode8Bit(start);
    }
    // atEnd after one read means the block held the whole file, so its last record is complete.
    const bool whole = f.atEnd();
    int best = 0;
    for (const QChar sep : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')}) {
        const QList<int> counts = valueCounts(text, sep, whole);
        if (counts.isEmpty() || counts.first() < 2)
            continue;
        // A candidate needs at least two values in its first record. With 3 comma-split values on
        // every line, commas score 1003, while semicolons giving 5, 2, 5 score only 5. The strict
        // > keeps the earlier candidate on a tie, and with no candidate the separator stays comma.
        const bool same = std::all_of(counts.begin(), counts.end(), [&](int n) { return n == counts.first(); });
        // Values that agree on every record count far above a split that varies.
        const int score = same ? 1000 + counts.first() : counts.first();
        if (score > best) {
            best = score;
            s.separator = sep;
        }
    }
    return s;
}

Reader::Reader(const QString& path, const Options& options)
    : m_file(path),
      m_separator(options.separator),
      m_decoder(QStringConverter::Utf8),
      m_encoding(options.encoding)
{
    // A file over the limit is not opened. m_size stays 0 on any fault, and fill returns false for
    // an unopened file, so next reports the end at once.
    if (QFileInfo(path).size() > kMaxFileSize)
        m_openFault = QStringLiteral("The file is larger than 1 GB. Split it into smaller files and import each.");
    else if (!m_file.open(QIODevice::ReadOnly))
        m_openFault = QStringLiteral("The file cannot be read: ") + m_file.errorString();
    else
        m_size = m_file.size();
}

bool Reader::fill()
{
    if (!m_file.isOpen())
        return false;
    // Loops because a block may decode to nothing, such as one that only begins a multibyte
    // character. It returns true only with at least one character, and m_at reset to 0.
    while (!m_file.atEnd()) {
        const QByteArray bytes = m_file.read(kBlock);
        // A read that yields no bytes before the end still ends reading as if at the end.
        if (bytes.isEmpty())
            return false;
        // The member decoder carries an unfinished UTF-8 character from one block into the next.
        m_buffer = m_encoding == Encoding::Utf8 ? m_decoder.decode(bytes) : decode8Bit(bytes);
        m_at = 0;
        if (!m_buffer.isEmpty())
            return true;
    }
    return false;
}

bool Reader::peekIs(QChar c)
{
    // Refills when the buffer is used up, so a CR ending one block still sees an LF starting the
    // next. Refilling drops the old buffer, so callers consume the current character before
    // peeking.
    if (m_at >= m_buffer.size() && !fill())
        return false;
    return m_buffer.at(m_at) == c;
}

bool Reader::next(Record& record)
{
    // The record starts on the current line; blank lines skipped below move record.line forward.
    record = Record();
    record.line = m_line;
    QString value;
    qsizetype length = 0;
    // quoted: the value opened with a quote, so an empty quoted value still counts. tooLong: the
    // limit was passed and only the record's end is sought. nul and badText mark characters found
    // anywhere in the record.
    bool inQuotes = false, quoted = false, tooLong = false, nul = false, badText = false;
    // Ends the current value. Once tooLong, values are dropped, so that record ends with none.
    const auto take = [&] {
        if (!tooLong)
            record.values << value;
        value.clear();
        quoted = false;
    };
    for (;;) {
        if (m_at >= m_buffer.size() && !fill()) {
            // At the end of input, a record with anything in it (even one empty quoted value) is
            // still returned. An unclosed quote keeps what was read and gets a fault.
            if (record.values.isEmpty() && value.isEmpty() && !quoted)
                return false;
            if (inQuotes)
                record.fault = QStringLiteral("A quoted value is not closed before the end of the file");
            take();
            break;
        }
        // A run of ordinary characters is taken in one piece.
        if (!tooLong) {
            // Fast path: scans to the next character that needs a decision (quote, line break,
            // NUL, U+FFFD or an unquoted separator) and appends the whole run at once.
            const char16_t* data = reinterpret_cast<const char16_t*>(m_buffer.constData());
            const qsizetype from = m_at, end = m_buffer.size();
            const char16_t sep = m_separator.unicode();
            qsizetype at = from;
            while (at < end) {
                const char16_t u = data[at];
                if (u == u'"' || u == u'\n' || u == u'\r' || u == 0 || u == 0xFFFD || (!inQuotes && u == sep))
                    break;
                ++at;
            }
            // A run that would pass kMaxRecordLength falls through to the one-character path,
            // which counts it a character at a time and sets tooLong exactly when the limit is
            // crossed.
            if (at > from && length + (at - from) <= kMaxRecordLength) {
                value += QStringView(data + from, at - from);
                length += at - from;
                m_at = at;
                continue;
            }
        }
        const QChar c = m_buffer.at(m_at++);
        if (c.unicode() == 0)
            nul = true;
        else if (c.unicode() == 0xFFFD)
            badText = true;
        // length counts every character of the record, line breaks inside quotes included. The
        // values gathered so far are discarded once, on the first character past 100,000.
        if (++length > kMaxRecordLength && !tooLong) {
            // Only the end of the record is looked for from here on.
            tooLong = true;
            record.values.clear();
            value = QString();
        }
        if (inQuotes) {
            if (c == kQuote) {
                // Within quotes a doubled quote is one literal quote, and a single quote closes
                // the quotes. The quote was consumed before the peek because the peek may refill
                // the buffer.
                if (peekIs(kQuote)) {
                    ++m_at;
                    if (!tooLong)
                        value += kQuote;
                } else {
                    inQuotes = false;
                }
                continue;
            }
            // Line breaks inside quotes stay in the value but still advance the line count; a CRLF
            // counts once, at its LF.
            if (c == kLf || (c == kCr && !peekIs(kLf)))
                ++m_line;
        } else if (c == m_separator) {
            take();
            continue;
        } else if (c == kLf || c == kCr) {
            // CRLF is consumed as one break.
            if (c == kCr && peekIs(kLf))
                ++m_at;
            ++m_line;
            // A line with nothing on it is no record.
            if (record.values.isEmpty() && value.isEmpty() && !quoted && !tooLong) {
                // So the record's line is the one it actually starts on, and the length count
                // restarts with it.
                record.line = m_line;
                length = 0;
                nul = badText = false;
                continue;
            }
            take();
            break;
        } else if (c == kQuote && value.isEmpty() && !quoted) {
            inQuotes = quoted = true;
            continue;
        }
        if (!tooLong)
            value += c;
    }
    // Faults go by priority: length, then NUL, then bad text. A faulty record still returns true,
    // so the caller can report it and read on.
    if (tooLong) {
        record.values.clear();
        record.fault = QStringLiteral("The row is longer than %L1 characters").arg(kMaxRecordLength);
    } else if (nul) {
        record.fault = QStringLiteral("The row holds a NUL character, which no text may hold");
    } else if (badText) {
        record.fault = QStringLiteral("The row holds bytes that are not text of the chosen encoding");
    }
    return true;
}
}
