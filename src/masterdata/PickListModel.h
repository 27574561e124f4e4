#pragma once
#include "PickListData.h"
#include <QAbstractTableModel>
#include <vector>

// The rows of the pick list for its view. Texts are made only for the rows the view asks
// for, and sorting reorders a table of row numbers by the rows' values, so a list of a
// hundred thousand invoices fills and sorts quickly.
class PickListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setContent(const QList<PickListData::Column>& columns, QList<PickListData::Row> rows);
    void clear();
    const PickListData::Row& rowAt(int viewRow) const { return m_rows[m_order[size_t(viewRow)]]; }
    QString text(int viewRow, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Shows only the rows where a column's text, or a number written plainly ("1234.5"),
    // contains `text`, ignoring case and accents; an empty text shows every row. The sort
    // order stays, and a new content keeps the filter.
    void setFilter(const QString& text);
    QString filter() const { return m_filter; }
    int totalCount() const { return int(m_rows.size()); }
    // The text folded as the search compares it: lower case, accents taken off.
    static QString searchFolded(const QString& text);

private:
    // Puts the rows of m_sorted that pass the filter into m_order, keeping the current and
    // selected rows on their records where they stay in view.
    void applyFilter();
    const QString& searchText(int row);

    QList<PickListData::Column> m_columns;
    QList<PickListData::Row> m_rows;
    std::vector<int> m_sorted;   // every row, in the sort order
    std::vector<int> m_order;    // view row -> index in m_rows (the rows that pass the filter)
    QString m_filter;            // folded
    std::vector<QString> m_search;   // each row's texts, folded, made when first searched
};
