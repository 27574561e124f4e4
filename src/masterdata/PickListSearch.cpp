#include "PickListSearch.h"
#include "platform/LargeMemory.h"
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

using PickListData::SortKind;
using PickListData::Table;

namespace {
// Separates what one row holds from the next, a character nobody types, so a search never
// runs from one row or form into the next.
constexpr char kGap = '\x1f';

// An ASCII character folded as the search compares it: lower case.
constexpr char16_t foldAscii(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; }

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The characters the plain forms of a number are made of.
bool isPlainNumberText(const QString& needle)
{
    for (const QChar c : needle) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e'))
            return false;
    }
    return true;
}

// What a shown amount is made of besides digits: signs, separators, the currency symbol;
// worked out again when the region changes.
const QSet<QChar>& shownNumberCharacters()
{
    static QLocale region;
    static QSet<QChar> chars;
    if (chars.isEmpty() || !(region == QLocale())) {
        region = QLocale();
        QSet<QChar> out;
        const QString samples = PickListData::numberText(PickListData::Display::Currency, -1234567.89)
                                + PickListData::numberText(PickListData::Display::Currency, 1234567.89)
                                + PickListData::numberText(PickListData::Display::Standard, -1234567.89)
                                + PickListData::numberText(PickListData::Display::Number, -1.5e300)
                                + PickListData::numberText(PickListData::Display::Number, 1.5e-300)
                                + QStringLiteral("0123456789.-+e");
        for (const QChar c : PickListSearch::fold(samples))
            out.insert(c);
        chars = out;
    }
    return chars;
}

// A number of whole cents below 10^13 written with two decimals by integer arithmetic;
// false for any other number, which is written the slow way. A number off whole cents by
// less than half the last of 15 digits (0.1 + 0.2, and half of all totals less their
// payments) counts as whole cents: its 15-digit form is the two-decimal one without its
// trailing zeros, so the two-decimal form holds every search the two would find.
bool writeCents(double value, std::string& out)
{
    if (!(std::fabs(value) < 1e13) || (value == 0 && std::signbit(value)))
        return false;
    const long long cents = std::llround(value * 100);
    const double whole = double(cents) / 100;
    if (whole != value && !(std::fabs(whole - value) < std::fabs(value) * 5e-16))
        return false;
    char digits[24];
    unsigned long long u = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
    int n = 0;
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    while (n < 3)
        digits[n++] = '0';
    if (cents < 0)
        out += '-';
    for (int i = n - 1; i >= 2; --i)
        out += digits[i];
    out += '.';
    out += digits[1];
    out += digits[0];
    return true;
}
}

QString PickListSearch::fold(QStringView text)
{
    if (isAscii(text)) {
        QString out(text.size(), Qt::Uninitialized);
        QChar* to = out.data();
        for (const QChar c : text)
            *to++ = QChar(foldAscii(c.unicode()));
        return out;
    }
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded();
}

void PickListSearch::reset()
{
    m_run = Run();
    m_texts.clear();
    m_days.clear();
    m_numbers.clear();
}

void PickListSearch::resize(const Table& table)
{
    const size_t columns = size_t(table.columnCount());
    m_texts.resize(columns);
    m_days.resize(columns);
    m_numbers.resize(columns);
}

bool PickListSearch::prepareSome(const Table& table, int ms)
{
    resize(table);
    // The memory a search marks its rows in, written now rather than on the first keystroke.
    if (!m_run.active && m_run.found.capacity() < size_t(table.size())) {
        m_run.found.assign(size_t(table.size()), 0);
        m_run.found.clear();
    }
    const QDeadlineTimer deadline(ms);
    for (int c = 0; c < table.columnCount(); ++c) {
        if (deadline.hasExpired())
            return false;
        switch (table.columns()[c].sort) {
        case SortKind::Text:
            makeText(table, c, deadline);
            if (!m_texts[size_t(c)].made)
                return false;
            break;
        case SortKind::Date:
            makeDays(table, c);
            break;
        case SortKind::Number:
            makeNumbers(table, c, deadline);
            if (!m_numbers[size_t(c)].plain.made)
                return false;
            break;
        }
    }
    // Last, the amounts as shown, for a search with a currency sign or a group separator.
    for (int c = 0; c < table.columnCount(); ++c) {
        if (table.columns()[c].sort != SortKind::Number || table.columns()[c].display == PickListData::Display::Number)
            continue;
        makeShown(table, c, deadline);
        if (!m_numbers[size_t(c)].shown.made)
            return false;
    }
    return true;
}

std::vector<char> PickListSearch::matches(const Table& table, const QString& needle)
{
    // A search under way goes on afterwards where it was.
    Run under = std::move(m_run);
    begin(table, needle);
    searchSome(table, -1);
    std::vector<char> out = std::move(m_run.found);
    m_run = std::move(under);
    return out;
}

void PickListSearch::begin(const Table& table, const QString& needle)
{
    resize(table);
    end();
    m_run.active = true;
    m_run.needle = needle;
    m_run.wanted = needle.toStdString();
    m_run.found.assign(size_t(table.size()), 0);
    m_run.columns.resize(size_t(table.columnCount()));
    for (int c = 0; c < table.columnCount(); ++c) {
        if (table.columns()[c].sort == SortKind::Number) {
            ColumnRun& col = m_run.columns[size_t(c)];
            col.blocks = numberBlocks(table, c, needle);
            col.blockRows.assign(col.blocks.size(), 0);
            col.done = col.blocks.empty();
        }
    }
}

void PickListSearch::end()
{
    // The rows found are marked in the same memory again by the next search: new memory for
    // a million rows would cost a fault per page of it on the keystroke.
    std::vector<char> found = std::move(m_run.found);
    found.clear();
    m_run = Run();
    m_run.found = std::move(found);
}

bool PickListSearch::searchSome(const Table& table, int ms)
{
    if (!m_run.active)
        return true;
    const QDeadlineTimer deadline(ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms));
    // First whatever is already made, in every column; then the rest, made as it is searched.
    for (const bool make : {false, true}) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (!m_run.columns[size_t(c)].done)
                searchColumn(table, c, deadline, make);
        }
    }
    m_run.done = std::all_of(m_run.columns.begin(), m_run.columns.end(), [](const ColumnRun& c) { return c.done; });
    return m_run.done;
}

void PickListSearch::markRow(int row)
{
    char& f = m_run.found[size_t(row)];
    if (!f) {
        f = 1;
        ++m_run.count;
    }
}

void PickListSearch::searchColumn(const Table& t, int column, const QDeadlineTimer& deadline, bool make)
{
    switch (t.columns()[column].sort) {
    case SortKind::Text:
        searchTexts(t, column, deadline, make);
        break;
    case SortKind::Date:
        searchDays(t, column, deadline);
        break;
    case SortKind::Number:
        searchNumbers(t, column, deadline, make);
        break;
    }
}

namespace {
// How many texts or rows are looked at between two looks at the clock: each call does at
// least that much, so a short list is searched whole at once.
constexpr int kStride = 4096;
}

void PickListSearch::searchTexts(const Table& t, int column, const QDeadlineTimer& deadline, bool make)
{
    TextColumn& made = m_texts[size_t(column)];
    ColumnRun& col = m_run.columns[size_t(column)];
    const int count = t.textCount(column);
    col.hit.resize(size_t(count));
    // Each shared text once; one not folded yet is folded now, in order, as prepareSome does.
    const int start = col.looked;
    for (; col.looked < count; ++col.looked) {
        const size_t i = size_t(col.looked);
        if (i == made.folded.size()) {
            if (!make)
                return;
            if (made.folded.capacity() < size_t(count))
                made.folded.reserve(size_t(count));
            made.folded.push_back(fold(t.text(column, col.looked)));
        }
        col.hit[i] = made.folded[i].contains(m_run.needle);
        if ((col.looked - start) % kStride == kStride - 1 && deadline.hasExpired()) {
            ++col.looked;
            return;
        }
    }
    made.made = made.made || made.folded.size() == size_t(count);
    // Then each row, by the text it shows.
    const int rows = t.size();
    while (col.row < rows) {
        const int to = std::min(rows, col.row + kStride);
        for (int r = col.row; r < to; ++r) {
            const int at = t.textAt(r, column);
            if (at >= 0 && col.hit[size_t(at)])
                markRow(r);
        }
        col.row = to;
        if (col.row < rows && deadline.hasExpired())
            return;
    }
    col.done = true;
}

void PickListSearch::searchDays(const Table& t, int column, const QDeadlineTimer& deadline)
{
    makeDays(t, column);
    const DayColumn& days = m_days[size_t(column)];
    ColumnRun& col = m_run.columns[size_t(column)];
    if (col.hit.size() != days.folded.size()) {
        col.hit.resize(days.folded.size());
        for (size_t i = 0; i < col.hit.size(); ++i)
            col.hit[i] = !days.folded[i].isEmpty() && days.folded[i].contains(m_run.needle);
    }
    const int rows = t.size();
    while (col.row < rows) {
        const int to = std::min(rows, col.row + kStride);
        for (int r = col.row; r < to; ++r) {
            if (!t.isEmpty(r, column) && col.hit[size_t(t.day(r, column) - days.first)])
                markRow(r);
        }
        col.row = to;
        if (col.row < rows && deadline.hasExpired())
            return;
    }
    col.done = true;
}

void PickListSearch::searchNumbers(const Table& t, int column, const QDeadlineTimer& deadline, bool make)
{
    ColumnRun& col = m_run.columns[size_t(column)];
    for (size_t b = 0; b < col.blocks.size(); ++b) {
        Block& block = *col.blocks[b];
        int& searched = col.blockRows[b];
        for (;;) {
            if (searched < block.rows()) {
                // What is made, a stretch of rows at a time.
                const int to = std::min(block.rows(), searched + kStride);
                blockMatches(block, searched, to);
                searched = to;
            } else if (!block.made && make) {
                // Then a little more of it.
                if (&block == &m_numbers[size_t(column)].plain)
                    makeNumbers(t, column, deadline);
                else
                    makeShown(t, column, deadline);
            } else {
                break;
            }
            if (deadline.hasExpired() && !(block.made && searched == block.rows()))
                return;
        }
        if (!block.made)
            return;
    }
    col.done = true;
}

void PickListSearch::makeText(const Table& t, int column, const QDeadlineTimer& deadline)
{
    TextColumn& col = m_texts[size_t(column)];
    if (col.made)
        return;
    const int count = t.textCount(column);
    col.folded.reserve(size_t(count));
    for (int i = int(col.folded.size()); i < count; ++i) {
        if ((i & 0x3ff) == 0 && deadline.hasExpired())
            return;
        col.folded.push_back(fold(t.text(column, i)));
    }
    col.made = true;
}

void PickListSearch::makeDays(const Table& t, int column)
{
    DayColumn& col = m_days[size_t(column)];
    if (col.made)
        return;
    qint32 first = 0, last = -1;
    bool any = false;
    for (int r = 0; r < t.size(); ++r) {
        if (t.isEmpty(r, column))
            continue;
        const qint32 d = qint32(t.day(r, column));
        first = any ? std::min(first, d) : d;
        last = any ? std::max(last, d) : d;
        any = true;
    }
    std::vector<QString> folded(any ? size_t(qint64(last) - first + 1) : 0, QString());
    for (int r = 0; r < t.size(); ++r) {
        if (t.isEmpty(r, column))
            continue;
        QString& text = folded[size_t(t.day(r, column) - first)];
        if (text.isEmpty())
            text = fold(PickListData::dayText(t.day(r, column)));
    }
    col.first = first;
    col.folded = std::move(folded);
    col.made = true;
}

namespace {
// Appends a text as UTF-8 without a string in between when it is ASCII, as numbers are.
void appendUtf8(const QString& text, std::string& out)
{
    if (!isAscii(text)) {
        const QByteArray bytes = text.toUtf8();
        out.append(bytes.constData(), size_t(bytes.size()));
        return;
    }
    for (const QChar c : text)
        out += char(c.unicode());
}

// Appends a text folded as the search compares it, as UTF-8; an ASCII text (an amount in
// most regions) without a folded copy in between.
void appendFolded(const QString& text, std::string& out)
{
    if (!isAscii(text)) {
        appendUtf8(PickListSearch::fold(text), out);
        return;
    }
    for (const QChar c : text)
        out += char(foldAscii(c.unicode()));
}

// A number's plain forms: the two-decimal one, and the general one when it says more.
void appendPlain(double v, std::string& out)
{
    // Whole cents: the shortest form is the two-decimal one without its trailing zeros,
    // so that one holds every search the other would find.
    if (!writeCents(v, out)) {
        appendUtf8(QString::number(v, 'f', 2), out);
        out += kGap;
        appendUtf8(QString::number(v, 'g', 15), out);
    }
    out += kGap;
}
}

void PickListSearch::makeBlock(const Table& t, int column, Block& block, const QDeadlineTimer& deadline,
                               const std::function<void(double, std::string&)>& write)
{
    if (block.made)
        return;
    // Room for the whole block at once, from what its first rows took, so that it is not
    // copied as it grows; both in large pages.
    constexpr int kSample = 1024;
    const auto reserveText = [&](size_t bytes) {
        block.text.reserve(bytes);
        LargeMemory::preferLargePages(block.text.data(), block.text.capacity());
    };
    if (block.starts.empty()) {
        LargeMemory::reserveLarge(block.starts, size_t(t.size()) + 1);
        reserveText(size_t(std::min(t.size(), kSample)) * 24);
    }
    // Each call makes a few hundred rows at the least, so one that comes late still gets on.
    const int from = int(block.starts.size());
    for (int r = from; r < t.size(); ++r) {
        if (r == kSample)
            reserveText(block.text.size() / kSample * size_t(t.size()) / 8 * 9 + 64);
        if (r > from && ((r - from) & 0xff) == 0 && deadline.hasExpired())
            return;
        block.starts.push_back(quint32(block.text.size()));
        if (!t.isEmpty(r, column))
            write(t.number(r, column), block.text);
    }
    block.starts.push_back(quint32(block.text.size()));
    block.made = true;
}

void PickListSearch::makeNumbers(const Table& t, int column, const QDeadlineTimer& deadline)
{
    makeBlock(t, column, m_numbers[size_t(column)].plain, deadline, appendPlain);
}

void PickListSearch::makeShown(const Table& t, int column, const QDeadlineTimer& deadline)
{
    const PickListData::Display display = t.columns()[column].display;
    makeBlock(t, column, m_numbers[size_t(column)].shown, deadline, [display](double v, std::string& out) {
        appendFolded(PickListData::numberText(display, v), out);
        out += kGap;
    });
}

void PickListSearch::blockMatches(const Block& block, int from, int to)
{
    const std::string& wanted = m_run.wanted;
    const char* begin = block.text.data();
    const char* end = begin + block.end(to - 1);
    const char* at = begin + block.starts[size_t(from)];
    int row = from;
    while (at < end) {
        const void* found = memmem(at, size_t(end - at), wanted.data(), wanted.size());
        if (!found)
            break;
        const auto offset = quint32(static_cast<const char*>(found) - begin);
        // The row whose texts hold the hit: hits come in order, so it is found walking on.
        // A hit never runs into the next row: each row's texts end with a separator.
        while (block.end(row) <= offset)
            ++row;
        markRow(row);
        at = begin + block.end(row);
    }
}

std::vector<PickListSearch::Block*> PickListSearch::numberBlocks(const Table& t, int column, const QString& needle)
{
    const PickListData::Display display = t.columns()[column].display;
    // Nothing a number shows has letters (but an exponent's e): such a search skips it.
    const QSet<QChar>& shown = shownNumberCharacters();
    for (const QChar c : needle) {
        if (!shown.contains(c))
            return {};
    }

    // Digits, points and signs alone are found in the plain forms: whatever of them a shown
    // amount holds in a row, its plain form with two decimals holds too, where the region
    // writes decimals with a point and groups with something else.
    // A plain number is shown in its plain form: a search with anything else misses it.
    if (display == PickListData::Display::Number && !isPlainNumberText(needle))
        return {};
    NumberColumn& col = m_numbers[size_t(column)];
    const QLocale locale;
    const bool plainSuffices = isPlainNumberText(needle)
                               && (display == PickListData::Display::Number
                                   || (locale.decimalPoint() == QLatin1String(".")
                                       && !isPlainNumberText(locale.groupSeparator())));
    if (plainSuffices)
        return {&col.plain};
    // A currency sign or a group separator: the amounts as shown. A number typed plainly
    // in a region that writes decimals otherwise is found in either form.
    if (isPlainNumberText(needle))
        return {&col.shown, &col.plain};
    return {&col.shown};
}
