#pragma once
#include "database/company/CompanyHistory.h"
#include <QAbstractTableModel>
#include <QList>

// The change sets of the open company as a list, newest first, read a page at a time as
// the list is scrolled: a history of a million changes opens as fast as one of ten.
class HistoryListModel : public QAbstractTableModel
{
public:
    enum Column { When, User, Action, ColumnCount };
    static constexpr int kPage = 200;

    explicit HistoryListModel(QObject* parent = nullptr);

    // Reads the first page of the sets that pass `filter`. Throws DbError.
    void load(const CompanyHistory::Filter& filter);
    const CompanyHistory::Entry& entryAt(int row) const { return m_entries.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    CompanyHistory::Filter m_filter;
    QList<CompanyHistory::Entry> m_entries;
    bool m_more = false;
};
