/*
 * Serves the company's history to a view as a three-column table, reading CompanyHistory in pages
 * of kPage entries. load replaces every row with the first page for a filter and keeps that
 * filter. The view calls canFetchMore and fetchMore to append each later page, which continues
 * after the id of the last entry held. m_more records whether the last page read was full.
 */
#include "HistoryListModel.h"
#include "database/company/CompanyDatabase.h"
#include "platform/Formats.h"
#include <QFont>

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractTableModel(parent) {}

void HistoryListModel::load(const CompanyHistory::Filter& filter)
{
    // The query runs before the reset, so a thrown DbError leaves the rows and filter as they
    // were.
    QList<CompanyHistory::Entry> first = CompanyHistory::list(CompanyDatabase::openDb(), filter, 0, kPage);
    beginResetModel();
    m_filter = filter;
    // A full page may have more behind it. With exactly 200 entries in all, one extra fetch comes
    // back empty and turns m_more off.
    m_more = first.size() == kPage;
    m_entries = std::move(first);
    endResetModel();
}

// A flat table: no index has child rows.
int HistoryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

int HistoryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const CompanyHistory::Entry& e = m_entries.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case When:
            return Formats::mediumDate(e.at.date()) + QLatin1Char(' ') + e.at.time().toString(QStringLiteral("HH:mm:ss"));
        case User:
            return e.user;
        case Action:
            // A positive undoneBy marks a change that has been undone.
            return e.undoneBy > 0 ? e.action + QStringLiteral(" (undone)") : e.action;
        default:
            break;
        }
    }
    // A change that was undone reads as past.
    if (role == Qt::FontRole && e.undoneBy > 0) {
        QFont f;
        f.setItalic(true);
        return f;
    }
    return {};
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header has text. Rows get no labels.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case When:
        return QStringLiteral("When");
    case User:
        return QStringLiteral("User");
    case Action:
        return QStringLiteral("Change");
    default:
        return {};
    }
}

bool HistoryListModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more; }

void HistoryListModel::fetchMore(const QModelIndex& parent)
{
    // The empty check keeps constLast from running on an empty list.
    if (parent.isValid() || !m_more || m_entries.isEmpty())
        return;
    QList<CompanyHistory::Entry> next;
    try {
        // The id of the last entry held takes the place of load's 0.
        next = CompanyHistory::list(CompanyDatabase::openDb(), m_filter, m_entries.constLast().id, kPage);
    } catch (...) {
        // The company went away under the list: it simply ends here.
        m_more = false;
        return;
    }
    m_more = next.size() == kPage;
    if (next.isEmpty())
        return;
    // With 200 rows held and 200 fetched, rows 200 to 399 are inserted.
    beginInsertRows({}, int(m_entries.size()), int(m_entries.size() + next.size() - 1));
    m_entries.append(next);
    endInsertRows();
}
