#include "PickListTable.h"
#include "platform/Formats.h"
#include <QDate>
#include <cmath>
#include <limits>
#include <numeric>

namespace PickListData {

namespace {
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

}

Table::Table(QList<Column> columns) : m_columns(std::move(columns)), m_data(size_t(m_columns.size())) {}

void Table::reserve(int rows, int texts)
{
    m_ids.reserve(size_t(rows));
    m_ids2.reserve(size_t(rows));
    for (int c = 0; c < columnCount(); ++c) {
        Data& d = m_data[size_t(c)];
        switch (m_columns[c].sort) {
        case SortKind::Number:
            d.numbers.reserve(size_t(rows));
            break;
        case SortKind::Date:
            d.days.reserve(size_t(rows));
            break;
        case SortKind::Text:
            d.at.reserve(size_t(rows));
            d.texts.reserve(size_t(texts));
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
    m_data[size_t(column)].days[size_t(row)] = fits ? qint32(julianDay) : kNoDay;
}

int Table::addText(int column, const QString& text)
{
    std::vector<QString>& texts = m_data[size_t(column)].texts;
    texts.push_back(text);
    return int(texts.size()) - 1;
}

void Table::setTextAt(int row, int column, int position) { m_data[size_t(column)].at[size_t(row)] = position; }

void Table::setText(int row, int column, const QString& text)
{
    setTextAt(row, column, text.isEmpty() ? -1 : addText(column, text));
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
    return at < 0 || d.texts[size_t(at)].isEmpty();
}

double Table::number(int row, int column) const { return m_data[size_t(column)].numbers[size_t(row)]; }

qint64 Table::day(int row, int column) const { return m_data[size_t(column)].days[size_t(row)]; }

int Table::textAt(int row, int column) const { return m_data[size_t(column)].at[size_t(row)]; }

QString Table::cellText(int row, int column) const
{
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
    return texts(column)[size_t(textAt(row, column))];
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
    if (m_ids.size() >= m_ids.capacity() / 4 * 3)
        return;
    m_ids.shrink_to_fit();
    m_ids2.shrink_to_fit();
    for (Data& d : m_data) {
        d.numbers.shrink_to_fit();
        d.days.shrink_to_fit();
        d.at.shrink_to_fit();
        d.texts.shrink_to_fit();
    }
}

void Table::setShownOrder(std::vector<int> order) { m_shownOrder = std::move(order); }

std::vector<int> Table::takeShownOrder()
{
    std::vector<int> order = std::move(m_shownOrder);
    m_shownOrder.clear();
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
        return QString::number(value, 'g', 15);
    }
}

QString dayText(qint64 julianDay) { return Formats::shortDate(QDate::fromJulianDay(julianDay)); }
}
