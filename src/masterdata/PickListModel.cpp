#include "PickListModel.h"
#include <QDate>
#include <algorithm>
#include <limits>
#include <numeric>

void PickListModel::setContent(const QList<PickListData::Column>& columns, QList<PickListData::Row> rows)
{
    beginResetModel();
    m_columns = columns;
    m_rows = std::move(rows);
    m_order.resize(size_t(m_rows.size()));
    std::iota(m_order.begin(), m_order.end(), 0);
    endResetModel();
}

void PickListModel::clear() { setContent({}, {}); }

QString PickListModel::text(int viewRow, int column) const
{
    if (viewRow < 0 || viewRow >= rowCount() || column < 0 || column >= m_columns.size())
        return QString();
    return PickListData::cellText(m_columns[column], rowAt(viewRow).keys.value(column));
}

int PickListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int PickListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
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
        return QVariant::fromValue(m_columns[index.column()].rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                                                          : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant PickListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[section].rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                                                   : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void PickListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        rowsBefore.push_back(m_order[size_t(i.row())]);

    // Keys are read out of the rows once, not twice per comparison: text folded to ignore
    // case, numbers and dates as numbers with empty values first.
    const PickListData::SortKind kind = m_columns[column].sort;
    const bool text = kind == PickListData::SortKind::Text;
    std::vector<QString> folded;
    std::vector<double> numbers;
    if (text)
        folded.resize(size_t(m_rows.size()));
    else
        numbers.resize(size_t(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVariant key = m_rows[i].keys.value(column);
        if (text)
            folded[size_t(i)] = key.toString().toCaseFolded();
        else if (key.isNull() || !key.isValid())
            numbers[size_t(i)] = -std::numeric_limits<double>::infinity();
        else
            numbers[size_t(i)] = kind == PickListData::SortKind::Date ? double(key.toDate().toJulianDay()) : key.toDouble();
    }
    auto less = [&](int a, int b) {
        return text ? folded[size_t(a)] < folded[size_t(b)] : numbers[size_t(a)] < numbers[size_t(b)];
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), less);
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return less(b, a); });

    // Keep the current and selected rows on the same records.
    std::vector<int> where(m_order.size());
    for (size_t v = 0; v < m_order.size(); ++v)
        where[size_t(m_order[v])] = int(v);
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k)
        after << index(where[size_t(rowsBefore[size_t(k)])], before[k].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
