#include "PickListModel.h"
#include "platform/LargeMemory.h"
#include "platform/RadixSort.h"
#include "platform/TextOrder.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <bit>
#include <cstdint>

namespace {
// A slice of work between two looks at the events waiting, short enough that a keystroke
// or a scroll meanwhile is not kept waiting.
constexpr int kSliceMs = 10;
// What a keystroke searches before the list shows what it found: the rest of its 100 ms
// goes to ordering and painting the rows, which take several times as long on a busy machine.
constexpr int kKeystrokeSearchMs = 15;
// How often rows found later are added to the view while the search goes on.
constexpr int kShowEveryMs = 100;
}

PickListModel::PickListModel(QObject* parent)
    : QAbstractTableModel(parent), m_keystrokeMs(kKeystrokeSearchMs), m_sliceMs(kSliceMs)
{
    m_prepare.setInterval(0);
    connect(&m_prepare, &QTimer::timeout, this, &PickListModel::prepareSearch);
}

void PickListModel::prepareSearch()
{
    if (!m_search.searching()) {
        if (m_search.prepareSome(m_table, m_sliceMs))
            m_prepare.stop();
        return;
    }
    const bool done = m_search.searchSome(m_table, m_sliceMs);
    // Every row found is shown: m_order holds them all as of the last time.
    const bool more = m_search.foundCount() != qint64(m_order.size());
    if (more && (done || m_shown.elapsed() >= kShowEveryMs)) {
        applyFilter();
        m_shown.restart();
        emit rowsFound();
    }
}

void PickListModel::beginSearch()
{
    m_search.end();
    if (m_filter.isEmpty())
        return;
    m_search.begin(m_table, m_filter);
    m_search.searchSome(m_table, m_keystrokeMs);
    m_shown.start();
    if (m_search.searching())
        m_prepare.start();
}

void PickListModel::setContent(PickListData::Table table)
{
    beginResetModel();
    m_table = std::move(table);
    m_search.reset();
    m_sorted = m_table.takeShownOrder();
    beginSearch();
    m_order.clear();
    orderRows();
    endResetModel();
    m_prepare.start();
}

void PickListModel::clear()
{
    m_prepare.stop();
    beginResetModel();
    m_table = PickListData::Table();
    m_search.reset();
    std::vector<int>().swap(m_sorted);
    std::vector<int>().swap(m_order);
    endResetModel();
#if defined(__GLIBC__)
    // The rows' small texts were freed among other blocks; hand the freed pages back so a
    // closed list leaves the memory it took to the rest of the system.
    malloc_trim(0);
#endif
}

void PickListModel::orderRows()
{
    m_order.clear();
    if (m_filter.isEmpty()) {
        LargeMemory::reserveLarge(m_order, m_sorted.size());
        m_order.assign(m_sorted.begin(), m_sorted.end());
        return;
    }
    const std::vector<char>& hit = m_search.found();
    m_order.reserve(size_t(m_search.foundCount()));
    for (int r : m_sorted) {
        if (hit[size_t(r)])
            m_order.push_back(r);
    }
}

void PickListModel::setFilter(const QString& text)
{
    const QString folded = searchFolded(text.trimmed());
    if (folded == m_filter)
        return;
    m_filter = folded;
    beginSearch();
    applyFilter();
}

void PickListModel::applyFilter()
{
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        rowsBefore.push_back(m_order[size_t(i.row())]);

    orderRows();

    const std::vector<int> at = viewRowsOf(rowsBefore);
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k)
        after << (at[size_t(k)] < 0 ? QModelIndex() : index(at[size_t(k)], before[k].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

std::vector<int> PickListModel::viewRowsOf(const std::vector<int>& rows) const
{
    std::vector<int> out(rows.size(), -1);
    if (rows.empty())
        return out;
    // A bit per row marks the few rows wanted: a look at it per row shown is as quick as a
    // table of every row's place, without writing megabytes of new memory on a keystroke.
    std::vector<std::uint64_t> wanted((size_t(m_table.size()) + 63) / 64, 0);
    for (const int r : rows)
        wanted[size_t(r) / 64] |= std::uint64_t(1) << (r % 64);
    size_t left = 0;
    for (const std::uint64_t bits : wanted)
        left += size_t(std::popcount(bits));
    for (size_t v = 0; v < m_order.size() && left > 0; ++v) {
        const int r = m_order[v];
        if (!((wanted[size_t(r) / 64] >> (r % 64)) & 1))
            continue;
        for (size_t k = 0; k < rows.size(); ++k) {
            if (rows[k] == r)
                out[k] = int(v);
        }
        --left;
    }
    return out;
}

QString PickListModel::text(int viewRow, int column) const
{
    if (viewRow < 0 || viewRow >= rowCount())
        return QString();
    return m_table.cellText(m_order[size_t(viewRow)], column);
}

int PickListModel::viewRowOf(qint64 id) const
{
    for (size_t v = 0; v < m_order.size(); ++v) {
        if (m_table.id(m_order[v]) == id)
            return int(v);
    }
    return -1;
}

int PickListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int PickListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant PickListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_table.columns()[index.column()].rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                                                                  : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant PickListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_table.columnCount())
        return {};
    const PickListData::Column& c = m_table.columns()[section];
    if (role == Qt::DisplayRole)
        return c.caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.rightAligned ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

std::vector<double> PickListModel::sortKeys(int column) const
{
    constexpr double empty = -std::numeric_limits<double>::infinity();
    const int n = m_table.size();
    std::vector<double> keys = LargeMemory::largeVector<double>(size_t(n), empty);
    switch (m_table.columns()[column].sort) {
    case PickListData::SortKind::Number:
        for (int r = 0; r < n; ++r) {
            const double v = m_table.number(r, column);
            keys[size_t(r)] = std::isnan(v) ? empty : v;
        }
        break;
    case PickListData::SortKind::Date:
        for (int r = 0; r < n; ++r) {
            if (!m_table.isEmpty(r, column))
                keys[size_t(r)] = double(m_table.day(r, column));
        }
        break;
    case PickListData::SortKind::Text: {
        // Each shared text ranked once, ignoring case; a row's key is its rank.
        const std::vector<QStringView> texts = m_table.textViews(column);
        const std::vector<int> byText = TextOrder::ascending(texts, TextOrder::Units::Folded);
        std::vector<double> rank(texts.size());
        double current = 0;
        for (size_t i = 0; i < byText.size(); ++i) {
            const QStringView text = texts[size_t(byText[i])];
            if (i > 0 && !TextOrder::same(text, texts[size_t(byText[i - 1])], TextOrder::Units::Folded))
                ++current;
            // An empty text sorts with the rows that have none.
            rank[size_t(byText[i])] = text.isEmpty() ? empty : current;
        }
        for (int r = 0; r < n; ++r) {
            const int at = m_table.textAt(r, column);
            if (at >= 0)
                keys[size_t(r)] = rank[size_t(at)];
        }
        break;
    }
    }
    return keys;
}

void PickListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_table.columnCount())
        return;
    const std::vector<double> keys = sortKeys(column);
    // Each row goes with its place in the order before, so equal keys keep that order.
    std::vector<std::uint64_t> ordered = LargeMemory::largeVector<std::uint64_t>(m_sorted.size());
    for (size_t i = 0; i < m_sorted.size(); ++i) {
        const std::uint64_t bits = RadixSort::keyOf(keys[size_t(m_sorted[i])]);
        ordered[i] = order == Qt::AscendingOrder ? bits : ~bits;
    }
    const std::vector<int> places = RadixSort::ascending(ordered);
    std::vector<int> sorted = LargeMemory::largeVector<int>(m_sorted.size());
    for (size_t i = 0; i < places.size(); ++i)
        sorted[i] = m_sorted[size_t(places[i])];
    m_sorted = std::move(sorted);
    // The rows shown follow, with the current and selected rows kept on their records.
    applyFilter();
}
