#pragma once
#include "PickListSearch.h"
#include "PickListTable.h"
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>
#include <vector>

// The rows of the pick list for its view. Texts are made only for the rows the view asks
// for, and sorting reorders a table of row numbers by keys made once per row (texts folded
// once per shared text), so a list of a million invoices fills and sorts quickly.
class PickListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit PickListModel(QObject* parent = nullptr);

    void setContent(PickListData::Table table);
    // Lets go of every row (and the memory they took).
    void clear();
    qint64 idAt(int viewRow) const { return m_table.id(m_order[size_t(viewRow)]); }
    qint64 id2At(int viewRow) const { return m_table.id2(m_order[size_t(viewRow)]); }
    QString text(int viewRow, int column) const;
    // The view row showing the row with `id`, -1 when none does.
    int viewRowOf(qint64 id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Shows only the rows where a column's text, or a number written plainly ("1234.5"),
    // contains `text`, ignoring case and accents; an empty text shows every row. The sort
    // order stays, and a new content keeps the filter. A long list shows at once the rows
    // found in a first slice of the search; the rest are added as the search goes on, in
    // slices while the program is otherwise idle, each time followed by rowsFound().
    void setFilter(const QString& text);
    QString filter() const { return m_filter; }
    // The search for the filter has not looked at every row yet.
    bool searching() const { return m_search.searching(); }
    // How long a keystroke searches before the rows found are shown, and each later slice;
    // tests shorten them to see a long search in parts.
    void setSearchSlices(int keystrokeMs, int sliceMs)
    {
        m_keystrokeMs = keystrokeMs;
        m_sliceMs = sliceMs;
    }
    int totalCount() const { return m_table.size(); }
    // The text folded as the search compares it: lower case, accents taken off.
    static QString searchFolded(const QString& text) { return PickListSearch::fold(text); }

private:
    // Puts the rows of m_sorted that pass the filter into m_order, keeping the current and
    // selected rows on their records where they stay in view.
    void applyFilter();
    // The view rows that show the table's `rows` now, -1 for one not shown.
    std::vector<int> viewRowsOf(const std::vector<int>& rows) const;
    void orderRows();
    // Each row's sort key in a column: numbers and days as they are (empty first), texts
    // as their rank among the column's folded texts.
    std::vector<double> sortKeys(int column) const;

signals:
    // Rows the search found later were added (the rows already shown keep their place in
    // the order; the current and selected rows stay on their records).
    void rowsFound();

private:
    // While the program is otherwise idle, a few milliseconds at a time: the search under
    // way goes on, or what a search needs is made, so the first keystroke finds it made.
    void prepareSearch();
    // Starts the search for the filter, and looks at what a keystroke can wait for.
    void beginSearch();

    PickListData::Table m_table;
    std::vector<int> m_sorted;   // every row, in the sort order
    std::vector<int> m_order;    // view row -> row of m_table (the rows that pass the filter)
    QString m_filter;            // folded
    PickListSearch m_search;
    QTimer m_prepare;
    QElapsedTimer m_shown;       // since rows found were last added to the view
    int m_keystrokeMs;
    int m_sliceMs;
};
