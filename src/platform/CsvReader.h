#pragma once
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

// Reading delimited text files (CSV) record by record, as RFC 4180 writes them: values in
// double quotes may hold the separator, line breaks and doubled quotes. The file is read in
// blocks, never whole, so its size only costs time.
namespace Csv {
enum class Encoding { Utf8, Local8Bit };

// The largest file read at all and the longest record kept; a longer record is refused
// with its reason and the records after it are read on.
constexpr qint64 kMaxFileSize = qint64(1) << 30;
constexpr qsizetype kMaxRecordLength = 100000;

struct Options
{
    Encoding encoding = Encoding::Utf8;
    QChar separator = QLatin1Char(',');
};

// What a first look at the file found: its encoding and separator, or why it cannot be read.
struct Sniffed
{
    QString fault;   // empty when the file can be read
    Encoding encoding = Encoding::Utf8;
    bool bom = false;
    QChar separator = QLatin1Char(',');
};
// Refuses a missing, empty, too large, binary or UTF-16 file (fault says so in words);
// else detects the encoding (UTF-8 when the start of the file is valid UTF-8, else the
// region's 8-bit encoding) and the separator (comma, semicolon or tab: the one that splits
// the first records into the same number of values, comma when none does).
Sniffed sniff(const QString& path);

// The name the user sees for an encoding: "UTF-8", or the region's 8-bit one.
QString encodingName(Encoding e);

struct Record
{
    qint64 line = 0;      // line of the file on which the record begins (1 for the first)
    QStringList values;
    QString fault;        // why the record is refused (too long, a NUL character, bad text)
};

class Reader
{
public:
    Reader(const QString& path, const Options& options);
    // Empty when the file opened; else the message.
    const QString& openFault() const { return m_openFault; }
    // The next record, or false at the end of the file.
    bool next(Record& record);
    // Bytes read so far and the file's size, for a progress bar.
    qint64 position() const { return m_file.pos(); }
    qint64 size() const { return m_size; }

private:
    bool fill();
    bool peekIs(QChar c);
    QFile m_file;
    qint64 m_size = 0;
    QString m_openFault;
    QChar m_separator;
    QStringDecoder m_decoder;
    QString m_buffer;
    qsizetype m_at = 0;
    qint64 m_line = 1;
    Encoding m_encoding;
};
}
