#include "PickListView.h"
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>

PickListView::PickListView(QWidget* parent) : QTableView(parent)
{
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);   // Tab leaves the list, as from any other box
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height());

    // The headings of a list: left aligned, movable, never marked for the row selected.
    QHeaderView* columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionsMovable(true);
    columns->setHighlightSections(false);
}

void PickListView::setModel(QAbstractItemModel* model)
{
    if (this->model())
        disconnect(this->model(), &QAbstractItemModel::modelReset, this, &PickListView::fitRowHeight);
    QTableView::setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &PickListView::fitRowHeight);
    fitRowHeight();
}

void PickListView::setGridShown(bool shown)
{
    setShowGrid(shown);
    fitRowHeight();
}

void PickListView::fitRowHeight()
{
    const QAbstractItemModel* m = model();
    if (!m || m->rowCount(rootIndex()) == 0)
        return;
    int height = 1;
    for (int c = 0; c < m->columnCount(rootIndex()); ++c)
        height = qMax(height, sizeHintForIndex(m->index(0, c, rootIndex())).height());
    // The grid line is drawn inside the row, below its texts.
    height += showGrid() ? 1 : 0;
    if (height == verticalHeader()->defaultSectionSize())
        return;
    {
        // Unheard, as the view would otherwise note each of a million rows as resized.
        const QSignalBlocker quiet(verticalHeader());
        verticalHeader()->setDefaultSectionSize(height);
    }
    updateGeometries();
    viewport()->update();
}

void PickListView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowHeight();
}

QModelIndex PickListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QAbstractItemModel* m = model();
    const QModelIndex current = currentIndex();
    switch (action) {
    case MoveHome:
    case MoveEnd: {
        const int rows = m ? m->rowCount(rootIndex()) : 0;
        if (rows == 0)
            return {};
        return m->index(action == MoveHome ? 0 : rows - 1, qMax(0, current.column()), rootIndex());
    }
    case MoveLeft:
    case MoveRight: {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (action == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return current;
    }
    default:
        return QTableView::moveCursor(action, modifiers);
    }
}
