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

private:
    QList<PickListData::Column> m_columns;
    QList<PickListData::Row> m_rows;
    std::vector<int> m_order;   // view row -> index in m_rows
};
