/*
 * Holds a list's rows column by column: addRow appends an id pair and an empty marker to every
 * column, and the setters then fill in numbers, days or text positions. Texts go into each text
 * column's TextBlock, where grow hands out room, the caller writes UTF-16 units there, and end
 * records where the text stops, so each grow must be closed by end before the next text. Rows hold
 * positions into that block, so many rows can share one text. cellText builds a cell's displayed
 * string only when asked, through numberText and dayText.
 */
#include "PickListTable.h"
#include "platform/LargeMemory.h"
#include "platform/Formats.h"
#include <QDate>
#include <QStringDecoder>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace PickListData {

namespace {
// NaN marks a number cell with no value; isEmpty has to test it with std::isnan, since NaN
// compares unequal even to itself.
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

// True when no byte has its high bit set, so each byte is one ASCII character and one UTF-16 unit;
// empty input gives true.
bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if ((c & 0x80) != 0)
            return false;
    }
    return true;
}
}

QStringView Table::TextBlock::at(int position) const
{
    // A text runs from the previous text's end (0 for the first) to its own end; e.g. ends {3, 3,
    // 8} make text 1 empty and text 2 the units 3 to 8, length 5.
    const qsizetype begin = position == 0 ? 0 : ends[size_t(position) - 1];
    return QStringView(units.data() + begin, ends[size_t(position)] - begin);
}

char16_t* Table::TextBlock::grow(qsizetype count)
{
    // `units` is resized only when full, and by doubling.
    const size_t used = ends.empty() ? 0 : size_t(ends.back());
    // E.g. with 100 units, 90 used and 20 asked, units grow to max(200, 110) = 200. Without a
    // matching end, a second grow returns the same place.
    if (used + size_t(count) > units.size())
        units.resize(std::max(units.size() * 2, used + size_t(count)));
    return units.data() + used;
}

int Table::TextBlock::end(const char16_t* last)
{
    // Kept as an offset, not a pointer, so it stays right after units is reallocated by a later
    // grow.
    ends.push_back(last - units.data());
    return size() - 1;
}

void Table::TextBlock::squeeze()
{
    const size_t used = ends.empty() ? 0 : size_t(ends.back());
    // Cut only when under three quarters is used: of 1000 units, 700 used is cut to 700, while 800
    // used is kept.
    if (used < units.size() / 4 * 3)
        units.resize(used);
    if (ends.size() < ends.capacity() / 4 * 3)
        ends.shrink_to_fit();
}

// One Data per column, made before any row is added.
Table::Table(QList<Column> columns) : m_columns(std::move(columns)), m_data(size_t(m_columns.size())) {}

void Table::reserve(int rows, int texts)
{
    LargeMemory::reserveLarge(m_ids, size_t(rows));
    LargeMemory::reserveLarge(m_ids2, size_t(rows));
    for (int c = 0; c < columnCount(); ++c) {
        Data& d = m_data[size_t(c)];
        switch (m_columns[c].sort) {
        case SortKind::Number:
            LargeMemory::reserveLarge(d.numbers, size_t(rows));
            break;
        case SortKind::Date:
            LargeMemory::reserveLarge(d.days, size_t(rows));
            break;
        case SortKind::Text:
            LargeMemory::reserveLarge(d.at, size_t(rows));
            // Only the list of text ends is reserved; the units themselves grow as texts are
            // written.
            LargeMemory::reserveLarge(d.texts.ends, size_t(texts));
            break;
        }
    }
}

int Table::addRow(qint64 id, qint64 id2)
{
    m_ids.push_back(id);
    m_ids2.push_back(id2);
    for (int c = 0; c < columnCount(); ++c) {
        Data& d = m_data[size_t(c)];
        switch (m_columns[c].sort) {
        case SortKind::Number:
            // Every column gets its no-value marker, so the row is complete before any setter
            // runs.
            d.numbers.push_back(kNoNumber);
            break;
        case SortKind::Date:
            d.days.push_back(kNoDay);
            break;
        case SortKind::Text:
            d.at.push_back(-1);
            break;
        }
    }
    return size() - 1;
}

void Table::setNumber(int row, int column, double value) { m_data[size_t(column)].numbers[size_t(row)] = value; }

void Table::setDay(int row, int column, qint64 julianDay)
{
    // Days outside what a stored four-digit year gives are no date.
    const bool fits = julianDay > qint64(kNoDay) && julianDay <= std::numeric_limits<qint32>::max();
    // E.g. a day of 2^31 becomes kNoDay rather than wrapping to a negative qint32.
    m_data[size_t(column)].days[size_t(row)] = fits ? qint32(julianDay) : kNoDay;
}

int Table::addText(int column, QStringView text)
{
    TextBlock& block = m_data[size_t(column)].texts;
    // An empty text still gets an entry in ends, so it has a position whose text is empty.
    char16_t* out = block.grow(text.size());
    if (!text.isEmpty())
        std::memcpy(out, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return block.end(out + text.size());
}

int Table::addUtf8Text(int column, QByteArrayView utf8, bool trimmed)
{
    TextBlock& block = m_data[size_t(column)].texts;
    char16_t* const start = block.grow(utf8.size());
    char16_t* end = start;
    if (isAscii(utf8)) {
        for (const char c : utf8)
            *end++ = char16_t(c);
    } else {
        // Never more UTF-16 units than UTF-8 bytes; bytes that are no UTF-8 become U+FFFD
        // and a leading byte order mark is dropped, as QString::fromUtf8 has them.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decodes straight into the reserved room and returns the point past the last unit
        // written.
        end = reinterpret_cast<char16_t*>(decoder.appendToBuffer(reinterpret_cast<QChar*>(start), utf8));
    }
    if (trimmed) {
        // The trimmed view lies inside the units just written and may overlap its new place, hence
        // memmove; pulling end back leaves the dropped room to the next grow.
        const QStringView kept = QStringView(start, end - start).trimmed();
        if (!kept.isEmpty())
            std::memmove(start, kept.utf16(), size_t(kept.size()) * sizeof(char16_t));
        end = start + kept.size();
    }
    return block.end(end);
}

void Table::setTextAt(int row, int column, int position) { m_data[size_t(column)].at[size_t(row)] = position; }

void Table::setText(int row, int column, QStringView text)
{
    // An empty text stores -1 and adds nothing, so empty cells do not grow the block.
    setTextAt(row, column, text.isEmpty() ? -1 : addText(column, text));
}

void Table::setUtf8Text(int row, int column, QByteArrayView utf8)
{
    setTextAt(row, column, utf8.isEmpty() ? -1 : addUtf8Text(column, utf8));
}

std::vector<QStringView> Table::textViews(int column) const
{
    const TextBlock& block = m_data[size_t(column)].texts;
    std::vector<QStringView> views;
    // The views point into units and go stale once a later grow reallocates it.
    views.reserve(size_t(block.size()));
    for (int i = 0; i < block.size(); ++i)
        views.push_back(block.at(i));
    return views;
}

bool Table::isEmpty(int row, int column) const
{
    const Data& d = m_data[size_t(column)];
    switch (m_columns[column].sort) {
    case SortKind::Number:
        return std::isnan(d.numbers[size_t(row)]);
    case SortKind::Date:
        return d.days[size_t(row)] == kNoDay;
    case SortKind::Text:
        break;
    }
    const int at = d.at[size_t(row)];
    // A position may still name an empty shared text added through addText, which also counts as
    // empty.
    return at < 0 || d.texts.at(at).isEmpty();
}

double Table::number(int row, int column) const { return m_data[size_t(column)].numbers[size_t(row)]; }

qint64 Table::day(int row, int column) const { return m_data[size_t(column)].days[size_t(row)]; }

int Table::textAt(int row, int column) const { return m_data[size_t(column)].at[size_t(row)]; }

QString Table::cellText(int row, int column) const
{
    // Out-of-range rows or columns give an empty string instead of indexing past the vectors.
    if (row < 0 || row >= size() || column < 0 || column >= columnCount() || isEmpty(row, column))
        return QString();
    switch (m_columns[column].sort) {
    case SortKind::Number:
        return numberText(m_columns[column].display, number(row, column));
    case SortKind::Date:
        return dayText(day(row, column));
    case SortKind::Text:
        break;
    }
    return text(column, textAt(row, column)).toString();
}

QStringList Table::rowTexts(int row) const
{
    QStringList out;
    for (int c = 0; c < columnCount(); ++c)
        out << cellText(row, c);
    return out;
}

void Table::squeeze()
{
    // Decided from m_ids alone and applied to every row vector, since all hold one entry per row
    // and were reserved alike.
    const bool roomy = m_ids.size() < m_ids.capacity() / 4 * 3;
    if (roomy) {
        m_ids.shrink_to_fit();
        m_ids2.shrink_to_fit();
    }
    for (Data& d : m_data) {
        if (roomy) {
            d.numbers.shrink_to_fit();
            d.days.shrink_to_fit();
            d.at.shrink_to_fit();
        }
        d.texts.squeeze();
    }
}

void Table::setShownOrder(std::vector<int> order) { m_shownOrder = std::move(order); }

std::vector<int> Table::takeShownOrder()
{
    std::vector<int> order = std::move(m_shownOrder);
    // The moved-from vector is cleared so the table is left with no order whatever the move left
    // behind.
    m_shownOrder.clear();
    // Any order of the wrong length, including none, is replaced by the rows as added; e.g. three
    // rows with an order of two give {0, 1, 2}.
    if (order.size() != size_t(size())) {
        order.resize(size_t(size()));
        std::iota(order.begin(), order.end(), 0);
    }
    return order;
}

QString numberText(Display display, double value)
{
    switch (display) {
    case Display::Currency:
        return Formats::currency(value);
    case Display::Standard:
        return Formats::standard(value);
    default:
        // Up to 15 significant digits, so 0.1 is shown as "0.1" rather than with the double's
        // trailing error digits.
        return QString::number(value, 'g', 15);
    }
}

QString dayText(qint64 julianDay) { return Formats::shortDate(QDate::fromJulianDay(julianDay)); }
}
