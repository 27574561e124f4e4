/*
 * Shows a pick list as a read-only table chosen by whole rows, one at a time. All rows share one
 * height taken from the first row's size hints, and fitRowHeight redoes it when the model is set
 * or reset, the grid is toggled, or the font or style changes. The delegate drops each cell's
 * focus frame and paintEvent then draws one frame round the current row. Home and End jump to the
 * first or last row, and Left and Right scroll sideways instead of moving between cells.
 */
#include "PickListView.h"
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {
// Cells draw no focus frame of their own: the view draws one round the current row.
class RowFocusDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell(option);
        // Changed on a copy, so the option passed in stays as given.
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};
}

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
    setItemDelegate(new RowFocusDelegate(this));

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    // The font height stands until fitRowHeight can measure a first row.
    rows->setDefaultSectionSize(fontMetrics().height());

    // The headings of a list: left aligned, movable but for the first, never marked for
    // the row selected.
    QHeaderView* columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionsMovable(true);
    columns->setFirstSectionMovable(false);
    columns->setHighlightSections(false);
}

void PickListView::setModel(QAbstractItemModel* model)
{
    // The old model's reset no longer resizes rows once it is replaced.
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
    // Without a first row there is nothing to measure, so the height stays as it was.
    if (!m || m->rowCount(rootIndex()) == 0)
        return;
    // Only row 0 is measured, across all columns; e.g. hints of 16 and 18 with the grid shown give
    // 19.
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
    // With the header's signals blocked, the scroll bars and the painting have to be redone here.
    updateGeometries();
    viewport()->update();
}

void PickListView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // Run after the base handling, so the measured hints already use the new font or style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowHeight();
}

void PickListView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !(hasFocus() || viewport()->hasFocus()))
        return;
    QStyleOptionViewItem row;
    initViewItemOption(&row);
    QStyleOptionFocusRect frame;
    // Copies only the base QStyleOption part of the row option into the frame option.
    frame.QStyleOption::operator=(row);
    frame.state |= QStyle::State_KeyboardFocusChange;
    const QPalette::ColorGroup group = (row.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    frame.backgroundColor =
        row.palette.color(group, selectionModel()->isSelected(current) ? QPalette::Highlight : QPalette::Window);
    const QHeaderView* columns = horizontalHeader();
    // The frame spans the whole header length from minus its scroll offset, so it follows
    // horizontal scrolling; visualRect mirrors it for right-to-left layouts.
    frame.rect = style()->visualRect(layoutDirection(), viewport()->rect(),
                                     QRect(-columns->offset(), rowViewportPosition(current.row()), columns->length(),
                                           rowHeight(current.row())));
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter);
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
        // The column is kept, or 0 when there is no current index; an empty list gives an invalid
        // index.
        return m->index(action == MoveHome ? 0 : rows - 1, qMax(0, current.column()), rootIndex());
    }
    case MoveLeft:
    case MoveRight: {
        QScrollBar* bar = horizontalScrollBar();
        // Scrolls by one step and returns the current index, so the row chosen stays the same.
        bar->setValue(bar->value() + (action == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return current;
    }
    default:
        return QTableView::moveCursor(action, modifiers);
    }
}
