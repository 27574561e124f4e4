#pragma once
#include <QTableView>

// The pick list's rows, shown as a list: no grid unless asked, no row headings, whole rows
// selected, headings that sort when clicked. A table rather than a tree view, because every
// row has the height of the first: when a keystroke changes which of a million rows show,
// the view works out the rows on screen only, where a tree view lays out every row.
class PickListView : public QTableView
{
    Q_OBJECT
public:
    explicit PickListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Lines between the cells ("Show Grid").
    void setGridShown(bool shown);

protected:
    // As in a list: Home and End go to the first and last row, Left and Right scroll sideways.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void changeEvent(QEvent* event) override;
    // The focus frame goes round the whole current row, as in a list.
    void paintEvent(QPaintEvent* event) override;

private:
    // Every row as high as the first row's texts need; kept while the list has no row.
    void fitRowHeight();
};
