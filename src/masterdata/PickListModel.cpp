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
    m_sorted.resize(size_t(m_rows.size()));
    std::iota(m_sorted.begin(), m_sorted.end(), 0);
    m_search.clear();
    m_order.clear();
    for (int r : m_sorted) {
        if (m_filter.isEmpty() || searchText(r).contains(m_filter))
            m_order.push_back(r);
    }
    endResetModel();
}

QString PickListModel::searchFolded(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded();
}

const QString& PickListModel::searchText(int row)
{
    if (m_search.size() != size_t(m_rows.size()))
        m_search.assign(size_t(m_rows.size()), QString());
    QString& text = m_search[size_t(row)];
    if (text.isEmpty()) {
        // Separated by a character nobody types, so a search never runs from one column into the next.
        const QChar gap(0x1f);
        const PickListData::Row& r = m_rows[row];
        for (int c = 0; c < m_columns.size(); ++c) {
            const QVariant key = r.keys.value(c);
            text += searchFolded(PickListData::cellText(m_columns[c], key)) + gap;
            if (m_columns[c].sort == PickListData::SortKind::Number && !key.isNull() && key.isValid()) {
                const double v = key.toDouble();
                text += QString::number(v, 'f', 2) + gap + QString::number(v, 'g', 15) + gap;
            }
        }
    }
    return text;
}

void PickListModel::setFilter(const QString& text)
{
    const QString folded = searchFolded(text.trimmed());
    if (folded == m_filter)
        return;
    m_filter = folded;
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

    m_order.clear();
    for (int r : m_sorted) {
        if (m_filter.isEmpty() || searchText(r).contains(m_filter))
            m_order.push_back(r);
    }

    std::vector<int> where(size_t(m_rows.size()), -1);
    for (size_t v = 0; v < m_order.size(); ++v)
        where[size_t(m_order[v])] = int(v);
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k) {
        const int v = where[size_t(rowsBefore[size_t(k)])];
        after << (v < 0 ? QModelIndex() : index(v, before[k].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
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
        std::stable_sort(m_sorted.begin(), m_sorted.end(), less);
    else
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [&](int a, int b) { return less(b, a); });
    // The rows shown follow, with the current and selected rows kept on their records.
    applyFilter();
}
