/*
 * Shows an invoice's lines as rows of read-only labels and keeps one bar of four edit boxes over
 * the current row, copying text each way between the boxes and that row's cells. Typing lands in
 * the cells through onBoxChanged and putCell, which announce the change; LineInsert, LineDelete
 * and LineClear copy cell texts between existing row widgets inside a Batch, so each outermost
 * operation raises at most one text signal and one amount signal, for its starting row. Rows sit
 * in a RowArea inside a fixed viewport of ten rows, and the scroll bar slides that area up by
 * whole rows. RowAdd, LineGoTo and refreshScrollRange keep the bar, the bold current button and
 * the scroll position in step.
 */
#include "InvoiceLineGrid.h"
#include "platform/Formats.h"
#include "platform/Twips.h"
#include "shell/FormParts.h"
#include "shell/Startup.h"
#include "shell/System.h"
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

namespace {
constexpr int kVisibleRows = 10;
constexpr double kRowHeightTwips = 300;
constexpr double kScrollWidthTwips = 240;
// Button, text, quantity, price, tax flag, line total: fits a 640-pixel client area.
constexpr double kColumnTwips[6] = {480, 4200, 1100, 1100, 500, 1300};

// Indexed by Cell; every row reuses the same object names, and rows are told apart by their
// "index" property.
const char* const kCellNames[5] = {"LblInvoiceline", "LblQuantity", "LblUnitPrice", "LblTaxable", "LblLineTotal"};
const char* const kBoxNames[4] = {"Txtinvoiceline", "TxtQuantity", "TxtUnitPrice", "TxtTaxable"};

// The index c is a Cell value, and headings, edit boxes and row cells all use it, so a column
// lines up the same way in each.
Qt::Alignment cellAlignment(int c)
{
    switch (c) {
    case InvoiceLineGrid::Quantity:
    case InvoiceLineGrid::Price:
    case InvoiceLineGrid::LineTotal:
        return Qt::AlignRight | Qt::AlignVCenter;
    case InvoiceLineGrid::Taxable:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Only the 52 ASCII letters count, so letters from other scripts are not refused by the amount
// boxes.
bool isAsciiLetter(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Focus that only leaves for a menu or another window and comes back.
bool returningFocus(const QFocusEvent* e)
{
    return e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason;
}

// Cleared cells are written with the shared number formats, so they match amounts shown elsewhere
// in the program.
QString clearedPrice() { return Formats::fixed(0.0); }
QString clearedTotal() { return Formats::currency(0.0); }
}

// The rows' parent: the one-pixel gaps between cells show as grid lines, drawn only where
// there are rows, so the space below a short invoice stays plain.
class InvoiceLineGrid::RowArea : public QWidget {
public:
    RowArea(const InvoiceLineGrid* grid, QWidget* parent) : QWidget(parent), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The fill starts one pixel left of the text column and one above the first row, so the
        // gaps left by the one-pixel-smaller labels form the grid lines, including the top and
        // left edges. With 3 rows of height 20 the fill is 61 pixels high.
        const int left = m_grid->m_colLeft[1] - 1;
        const QRect rows(left, -1, width() - left, m_grid->rowCount() * m_grid->m_rowHeight + 1);
        QPainter p(this);
        p.fillRect(rows & e->rect(), palette().color(QPalette::Mid));
    }

private:
    const InvoiceLineGrid* m_grid;
};

// A read-only cell; a click on it is passed to the grid with its row and column.
class InvoiceLineGrid::CellLabel : public QLabel {
public:
    CellLabel(InvoiceLineGrid* grid, int row, Cell cell, QWidget* parent)
        : QLabel(parent), m_grid(grid), m_row(row), m_cell(cell) {}

protected:
    // The left press is accepted so the release comes back to this label; a click counts only if
    // the release is still inside it.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            e->accept();
        else
            QLabel::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_grid->onCellClicked(m_row, m_cell);
        else
            QLabel::mouseReleaseEvent(e);
    }

private:
    InvoiceLineGrid* m_grid;
    int m_row;
    Cell m_cell;
};

// The line-number button; a right press offers the line menu.
class InvoiceLineGrid::RowButton : public QPushButton {
public:
    // The row index is fixed at creation; rows change content, never position, so each button
    // keeps matching its line number.
    RowButton(InvoiceLineGrid* grid, int row, QWidget* parent) : QPushButton(parent), m_grid(grid), m_row(row)
    {
        connect(this, &QPushButton::clicked, grid, [grid, row] { emit grid->rowButtonClicked(row); });
    }

protected:
    // A right press opens the menu without pressing the button, so rowButtonClicked is not emitted
    // for it.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::RightButton) {
            e->accept();
            m_grid->onButtonRightPressed(m_row);
            return;
        }
        QPushButton::mousePressEvent(e);
    }

private:
    InvoiceLineGrid* m_grid;
    int m_row;
};

InvoiceLineGrid::InvoiceLineGrid(QWidget* parent) : QWidget(parent)
{
    m_rowHeight = py(kRowHeightTwips);
    double left = 0;
    // Each edge is converted from the running twips total and each width is the difference between
    // two edges, so rounding never builds up and the columns always meet exactly.
    for (int i = 0; i < 6; ++i) {
        m_colLeft[i] = px(left);
        m_colWidth[i] = px(left + kColumnTwips[i]) - m_colLeft[i];
        left += kColumnTwips[i];
    }
    m_scrollWidth = px(kScrollWidthTwips);
    const int gridWidth = m_colLeft[5] + m_colWidth[5];

    // Line totals take the project's amount colours; worked out once rather than per change.
    QLabel probe;
    probe.setText(QStringLiteral("1"));
    AmountColourSet(&probe);
    m_positiveTotal = probe.palette();
    probe.setText(QStringLiteral("-1"));
    AmountColourSet(&probe);
    m_negativeTotal = probe.palette();

    buildHeadings();

    m_viewport = new QWidget(this);
    m_viewport->setObjectName(QStringLiteral("PicScroll"));
    m_viewport->setGeometry(0, m_rowHeight, gridWidth, kVisibleRows * m_rowHeight);

    m_rowArea = new RowArea(this, m_viewport);
    m_rowArea->setObjectName(QStringLiteral("RowArea"));
    m_rowArea->setGeometry(0, 0, gridWidth, kVisibleRows * m_rowHeight);

    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("VDetailScroll"));
    m_scroll->setGeometry(gridWidth, m_rowHeight, m_scrollWidth, kVisibleRows * m_rowHeight);
    m_scroll->setRange(0, 0);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(2);
    m_scroll->hide();
    connect(m_scroll, &QScrollBar::valueChanged, this, &InvoiceLineGrid::onScroll);

    buildEditBar();

    // The size is fixed to one heading row plus ten rows, plus the scroll bar width; more lines
    // scroll and never grow the widget.
    setFixedSize(sizeHint());
    // Each grid starts with one empty row holding the edit bar.
    RowAdd();
    LineGoTo(0);
}

InvoiceLineGrid::~InvoiceLineGrid() = default;

int InvoiceLineGrid::px(double twipsX) const { return Twips::toPixelsX(twipsX, this); }
int InvoiceLineGrid::py(double twipsY) const { return Twips::toPixelsY(twipsY, this); }

QSize InvoiceLineGrid::sizeHint() const
{
    return QSize(m_colLeft[5] + m_colWidth[5] + m_scrollWidth, (kVisibleRows + 1) * m_rowHeight);
}

void InvoiceLineGrid::buildHeadings()
{
    m_headings = new QWidget(this);
    m_headings->setGeometry(0, 0, m_colLeft[5] + m_colWidth[5], m_rowHeight);
    // Captions are indexed by Cell, and column c + 1 holds Cell c because column 0 holds the row
    // buttons; the tax caption stays blank until setTaxName.
    const QString captions[5] = {tr("Product / Service"), tr("Quantity"), tr("Price"), QString(), tr("Line Total")};
    for (int c = 0; c < 5; ++c) {
        auto* l = new QLabel(captions[c], m_headings);
        l->setGeometry(m_colLeft[c + 1], 0, m_colWidth[c + 1], m_rowHeight);
        l->setAlignment(cellAlignment(c));
        l->setIndent(3);
        if (c == Taxable) {
            l->setObjectName(QStringLiteral("LblItemTax"));
            m_taxHeading = l;
        }
    }
}

void InvoiceLineGrid::buildEditBar()
{
    m_bar = new QWidget(m_rowArea);
    m_bar->setObjectName(QStringLiteral("PicBar"));
    m_bar->setAutoFillBackground(true);
    const int barLeft = m_colLeft[1];
    // The bar covers text through tax flag; the line total is never edited and stays visible
    // beside it.
    m_bar->setGeometry(barLeft, 0, m_colLeft[4] + m_colWidth[4] - barLeft, m_rowHeight);

    const QString names[4] = {tr("Product / Service"), tr("Quantity"), tr("Price"), QString()};
    for (int c = 0; c < 4; ++c) {
        auto* box = new QLineEdit(m_bar);
        box->setObjectName(QString::fromLatin1(kBoxNames[c]));
        // Box positions are relative to the bar, which is why barLeft is subtracted.
        box->setGeometry(m_colLeft[c + 1] - barLeft, 0, m_colWidth[c + 1], m_rowHeight);
        box->setAlignment(cellAlignment(c));
        box->setAccessibleName(names[c]);
        box->installEventFilter(this);
        const Cell cell = static_cast<Cell>(c);
        connect(box, &QLineEdit::textChanged, this, [this, cell](const QString& t) { onBoxChanged(cell, t); });
        m_boxes[c] = box;
    }
    // Typing limits only: a stored line or price longer than what may be typed shows whole.
    FormParts::entryLimit(m_boxes[Text], 60);
    FormParts::entryLimit(m_boxes[Quantity], 20);
    FormParts::entryLimit(m_boxes[Price], 13);
    m_boxes[Taxable]->setMaxLength(1);
    // Tab runs text, quantity, price, tax flag.
    for (int c = 0; c < 3; ++c)
        setTabOrder(m_boxes[c], m_boxes[c + 1]);
}

int InvoiceLineGrid::rowCount() const { return int(m_rows.size()); }
int InvoiceLineGrid::CurrentLine() const { return m_current; }

QString InvoiceLineGrid::cell(int row, Cell c) const
{
    // Out-of-range rows or cells give an empty string rather than failing.
    if (row < 0 || row >= rowCount() || c < Text || c > LineTotal)
        return QString();
    return m_rows[row].cells[c]->text();
}

void InvoiceLineGrid::setCell(int row, Cell c, const QString& text)
{
    if (row < 0 || row >= rowCount() || c < Text || c > LineTotal)
        return;
    putCell(row, c, text);
}

void InvoiceLineGrid::setLineTotal(int row, const QString& text, double value)
{
    if (row < 0 || row >= rowCount())
        return;
    Row& r = m_rows[row];
    // Skipped when the text is unchanged; the colour is still checked, because only value decides
    // it.
    if (r.cells[LineTotal]->text() != text)
        r.cells[LineTotal]->setText(text);
    colourTotal(r, value < 0);
}

void InvoiceLineGrid::colourTotal(Row& r, bool negative)
{
    // The sign of each row is cached, so the palette is set only when the sign flips.
    if (r.totalNegative == negative)
        return;
    r.cells[LineTotal]->setPalette(negative ? m_negativeTotal : m_positiveTotal);
    r.totalNegative = negative;
}

void InvoiceLineGrid::putCell(int row, Cell c, const QString& text)
{
    Row& r = m_rows[row];
    QLabel* label = r.cells[c];
    // An unchanged text returns here, so no change signal fires and the edit bar is not touched.
    if (label->text() == text)
        return;
    label->setText(text);
    // A line total changes colour only when its text reads as a number, and it raises no change
    // signal.
    if (c == LineTotal) {
        bool ok = false;
        const double value = Formats::parseNumber(text, &ok);
        if (ok)
            colourTotal(r, value < 0);
        return;
    }
    if (row == m_current && m_boxes[c]->text() != text) {
        // The cell keeps the whole text even where the box's length limit would cut it.
        const bool was = m_loadingBar;
        // The previous flag is restored rather than cleared, so a caller already loading the bar
        // keeps its guard; the guard stops onBoxChanged from writing the text back into the cell.
        m_loadingBar = true;
        m_boxes[c]->setText(text);
        m_loadingBar = was;
    }
    // Inside a Batch the change is only noted; flushPending reports it for the batch's first row.
    if (m_batchDepth > 0) {
        (c == Text ? m_pendingText : m_pendingAmount) = true;
        return;
    }
    if (c == Text)
        emit textCellChanged(row);
    else
        emit amountCellChanged(row);
}

namespace {
// Gathers the cell changes of a move or clear; they are announced when the outermost ends.
struct Batch {
    // Only the outermost Batch records the row, so the nested LineClear in LineInsert reports its
    // changes under the insert's row.
    Batch(int& depth, int& pendingRow, int row, std::function<void()> flush)
        : m_depth(depth), m_flush(std::move(flush))
    {
        if (m_depth++ == 0)
            pendingRow = row;
    }
    ~Batch()
    {
        // The flush runs only when the outermost Batch ends, after every cell of the move or clear
        // has been written.
        if (--m_depth == 0)
            m_flush();
    }
    int& m_depth;
    std::function<void()> m_flush;
};
}

void InvoiceLineGrid::flushPending()
{
    // Pending state is reset before emitting, so a handler that clears or moves lines starts its
    // own batch. Text is announced before amounts.
    const int row = m_pendingRow;
    const bool text = m_pendingText, amount = m_pendingAmount;
    m_pendingText = m_pendingAmount = false;
    m_pendingRow = -1;
    if (text)
        emit textCellChanged(row);
    if (amount)
        emit amountCellChanged(row);
}

void InvoiceLineGrid::RowAdd()
{
    const int n = rowCount();
    // Row n is placed at n row heights; with 20-pixel rows, row 3 starts at y 60 within the row
    // area.
    const int top = n * m_rowHeight;
    Row r;
    r.button = new RowButton(this, n, m_rowArea);
    r.button->setObjectName(QStringLiteral("CmdRecord"));
    r.button->setProperty("index", n);
    r.button->setText(QString::number(n + 1));
    r.button->setToolTip(tr("Right click for menu options"));
    r.button->setAccessibleName(tr("Line %1").arg(n + 1));
    r.button->setFocusPolicy(Qt::ClickFocus);
    r.button->setGeometry(m_colLeft[0], top, m_colWidth[0], m_rowHeight);
    // A row added in read-only mode starts disabled like the others.
    r.button->setEnabled(!m_readOnly);

    for (int c = 0; c < 5; ++c) {
        auto* l = new CellLabel(this, n, static_cast<Cell>(c), m_rowArea);
        l->setObjectName(QString::fromLatin1(kCellNames[c]));
        l->setProperty("index", n);
        // One pixel narrower and shorter than the column, leaving the gap RowArea paints as a grid
        // line.
        l->setGeometry(m_colLeft[c + 1], top, m_colWidth[c + 1] - 1, m_rowHeight - 1);
        l->setAlignment(cellAlignment(c));
        l->setIndent(3);
        l->setBackgroundRole(QPalette::Base);
        // Amounts are coloured through WindowText, which a Base background would swap for Text.
        l->setForegroundRole(QPalette::WindowText);
        l->setAutoFillBackground(true);
        r.cells[c] = l;
    }
    // The first row has no tooltip on its text cell.
    if (n > 0)
        r.cells[Text]->setToolTip(tr("Invoice Line %1").arg(n + 1));
    r.cells[Price]->setText(clearedPrice());
    r.cells[LineTotal]->setText(clearedTotal());
    // Set directly, not through colourTotal, because a new Row's totalNegative already says
    // positive.
    r.cells[LineTotal]->setPalette(m_positiveTotal);

    r.button->show();
    for (QLabel* l : r.cells)
        l->show();
    m_rows.push_back(r);

    // The area is never shorter than the ten-row viewport, so a short invoice leaves no gap under
    // its rows.
    m_rowArea->resize(m_rowArea->width(), std::max(rowCount(), kVisibleRows) * m_rowHeight);
    refreshScrollRange();
    // A new row brings the view back to the first one; the caller moves on from there.
    m_scroll->setValue(0);
}

void InvoiceLineGrid::refreshScrollRange()
{
    // With 12 rows beyond is 2: the scroll range is 0 to 2, and value 2 shows rows 2 to 11.
    const int beyond = rowCount() - kVisibleRows;
    if (beyond <= 0) {
        m_scroll->hide();
        m_scroll->setRange(0, 0);
        // Called directly so the row area returns to the top whether or not the scroll bar emits a
        // change.
        onScroll(0);
        return;
    }
    m_scroll->setRange(0, beyond);
    m_scroll->show();
}

void InvoiceLineGrid::onScroll(int value)
{
    // Scrolling moves the whole row area up by whole rows inside the clipping viewport.
    m_rowArea->move(0, -value * m_rowHeight);
}

int InvoiceLineGrid::topRow() const { return m_scroll->value(); }

void InvoiceLineGrid::LineGoTo(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Only a different, still existing previous row is unbolded; the new row is bolded even when
    // it was already current.
    if (m_current >= 0 && m_current < rowCount() && m_current != row) {
        QPushButton* old = m_rows[m_current].button;
        QFont f = old->font();
        f.setBold(false);
        old->setFont(f);
    }
    QPushButton* b = m_rows[row].button;
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);

    // The bar follows the row inside the row area, so it scrolls with the row, and is raised above
    // that row's labels.
    m_bar->move(m_bar->x(), row * m_rowHeight);
    m_bar->raise();
    m_current = row;
    emit currentLineChanged(row, rowCount());

    // The boxes are loaded under the guard, so onBoxChanged does not write these same texts back
    // and raise change signals.
    m_loadingBar = true;
    for (int c = 0; c < 4; ++c) {
        const QString t = m_rows[row].cells[c]->text();
        if (m_boxes[c]->text() != t)
            m_boxes[c]->setText(t);
    }
    m_loadingBar = false;

    // Scrolls only as far as needed: with first row 0, going to row 10 sets the value to 1, so
    // rows 1 to 10 show.
    if (m_scroll->isVisibleTo(this)) {
        const int first = m_scroll->value();
        if (row > first + kVisibleRows - 1)
            m_scroll->setValue(row - (kVisibleRows - 1));
        else if (row <= first)
            m_scroll->setValue(row);
    }
}

void InvoiceLineGrid::LineClear(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The five writes below make one announcement for this row when the batch ends.
    Batch batch(m_batchDepth, m_pendingRow, row, [this] { flushPending(); });
    putCell(row, Text, QString());
    putCell(row, Quantity, QString());
    putCell(row, Taxable, QString());
    putCell(row, Price, clearedPrice());
    setLineTotal(row, clearedTotal(), 0.0);
}

void InvoiceLineGrid::LineInsert()
{
    // The row to copy from is taken before RowAdd, which adds a blank row at the end and scrolls
    // back to the top.
    const int current = m_current;
    RowAdd();
    {
        Batch batch(m_batchDepth, m_pendingRow, current + 1, [this] { flushPending(); });
        // Texts move down one row from the bottom up, so each row is copied before it is
        // overwritten.
        for (int i = rowCount() - 1; i > current + 1; --i) {
            for (int c = 0; c < 4; ++c)
                putCell(i, static_cast<Cell>(c), m_rows[i - 1].cells[c]->text());
            // The value only chooses the colour, so -1 or 0 carries the sign of the row above.
            setLineTotal(i, m_rows[i - 1].cells[LineTotal]->text(), m_rows[i - 1].totalNegative ? -1 : 0);
        }
        // Nested inside the insert's batch, so its clear is reported together with the move, as a
        // change to the new row.
        LineClear(current + 1);
    }
    LineGoTo(current + 1);
    QLineEdit* box = m_boxes[Text];
    if (box->isEnabled() && box->isVisible())
        box->setFocus(Qt::OtherFocusReason);
    emit lineInserted();
}

void InvoiceLineGrid::LineDelete(int row)
{
    // The last remaining row is cleared rather than removed, and lineDeleted is not emitted.
    if (rowCount() == 1) {
        LineClear(0);
        return;
    }
    if (row < 0 || row >= rowCount())
        return;
    {
        Batch batch(m_batchDepth, m_pendingRow, row, [this] { flushPending(); });
        // Texts move up from the deleted row; the last row's widgets are then removed, so every
        // remaining button keeps its index and label.
        for (int i = row; i < rowCount() - 1; ++i) {
            for (int c = 0; c < 4; ++c)
                putCell(i, static_cast<Cell>(c), m_rows[i + 1].cells[c]->text());
            setLineTotal(i, m_rows[i + 1].cells[LineTotal]->text(), m_rows[i + 1].totalNegative ? -1 : 0);
        }
    }
    Row last = m_rows.back();
    m_rows.pop_back();
    delete last.button;
    for (QLabel* l : last.cells)
        delete l;
    // Clamped before LineGoTo, which unbolds the previous current row and must not index the row
    // just removed.
    if (m_current >= rowCount())
        m_current = rowCount() - 1;
    m_rowArea->resize(m_rowArea->width(), std::max(rowCount(), kVisibleRows) * m_rowHeight);
    refreshScrollRange();
    LineGoTo(rowCount() - 1);
    emit lineDeleted();
}

bool InvoiceLineGrid::LineIsEmpty(int row) const
{
    // Blank tax flags and line totals are not checked, so a row holding only those counts as
    // empty.
    return cell(row, Text).isEmpty() && cell(row, Quantity).isEmpty() && cell(row, Price).isEmpty();
}

void InvoiceLineGrid::reset()
{
    // Widgets are removed from the end, keeping the first row and its button's fixed index.
    while (rowCount() > 1) {
        Row last = m_rows.back();
        m_rows.pop_back();
        delete last.button;
        for (QLabel* l : last.cells)
            delete l;
    }
    // Set before LineClear and LineGoTo so that neither indexes a removed row.
    m_current = 0;
    m_rowArea->resize(m_rowArea->width(), kVisibleRows * m_rowHeight);
    refreshScrollRange();
    LineClear(0);
    LineGoTo(0);
}

void InvoiceLineGrid::setTaxName(const QString& name)
{
    m_taxHeading->setText(name);
    m_boxes[Taxable]->setAccessibleName(name);
}

void InvoiceLineGrid::setTextMaxLength(int n) { FormParts::entryLimit(m_boxes[Text], n); }
void InvoiceLineGrid::setTaxableMaxLength(int n) { m_boxes[Taxable]->setMaxLength(n); }

void InvoiceLineGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (const Row& r : m_rows)
        r.button->setEnabled(!readOnly);
    for (QLineEdit* box : m_boxes)
        box->setEnabled(!readOnly);
    // With the bar hidden, a click on a cell only moves the current line; onCellClicked gives
    // focus only to a visible, enabled box.
    m_bar->setVisible(!readOnly);
}

void InvoiceLineGrid::setLineMenu(QMenu* menu) { m_lineMenu = menu; }

bool InvoiceLineGrid::navigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
        // Up at the first line or Down at the last one beeps and still counts as handled, so the
        // host window does nothing more with the key.
        if (m_current <= 0)
            beep();
        else
            LineGoTo(m_current - 1);
        return true;
    case Qt::Key_Down:
        if (m_current >= rowCount() - 1)
            beep();
        else
            LineGoTo(m_current + 1);
        return true;
    // Page Up and Page Down go straight to the first and last lines, not one page.
    case Qt::Key_PageUp:
        LineGoTo(0);
        return true;
    case Qt::Key_PageDown:
        LineGoTo(rowCount() - 1);
        return true;
    default:
        return false;
    }
}

QLineEdit* InvoiceLineGrid::editBox(Cell c) const
{
    return (c >= Text && c <= Taxable) ? m_boxes[c] : nullptr;
}

QPushButton* InvoiceLineGrid::rowButton(int row) const
{
    return (row >= 0 && row < rowCount()) ? m_rows[row].button : nullptr;
}

QLabel* InvoiceLineGrid::cellLabel(int row, Cell c) const
{
    if (row < 0 || row >= rowCount() || c < Text || c > LineTotal)
        return nullptr;
    return m_rows[row].cells[c];
}

QScrollBar* InvoiceLineGrid::scrollBar() const { return m_scroll; }
QWidget* InvoiceLineGrid::editBar() const { return m_bar; }

void InvoiceLineGrid::onBoxChanged(Cell c, const QString& text)
{
    // Text set while loading the bar, or with no valid current row, is not copied back to a cell.
    if (m_loadingBar || m_current < 0 || m_current >= rowCount())
        return;
    putCell(m_current, c, text);
}

void InvoiceLineGrid::onCellClicked(int row, Cell c)
{
    LineGoTo(row);
    // The line total has no edit box, so clicking it only changes the current line.
    if (c == LineTotal)
        return;
    QLineEdit* box = m_boxes[c];
    if (box->isEnabled() && box->isVisible())
        box->setFocus(Qt::MouseFocusReason);
}

void InvoiceLineGrid::onButtonRightPressed(int row)
{
    // The menu is held through QPointer, so a deleted menu reads as null here and the press is
    // ignored.
    if (!m_lineMenu || !m_lineMenu->isEnabled())
        return;
    LineGoTo(row);
    m_lineMenu->popup(QCursor::pos());
}

void InvoiceLineGrid::beep()
{
    QApplication::beep();
    emit beeped();
}

bool InvoiceLineGrid::eventFilter(QObject* watched, QEvent* event)
{
    int c = 0;
    // Only the four edit boxes are handled; events for any other watched object go to the base
    // class.
    while (c < 4 && watched != m_boxes[c])
        ++c;
    if (c == 4)
        return QWidget::eventFilter(watched, event);
    QLineEdit* box = m_boxes[c];

    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* ke = static_cast<QKeyEvent*>(event);
        const QString t = ke->text();
        if (c == Quantity || c == Price) {
            // Letters typed with Ctrl, Alt or Meta pass, so shortcuts still work in the amount
            // boxes.
            const bool plain = !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            if (plain && t.size() == 1 && isAsciiLetter(t.at(0))) {
                beep();
                return true;
            }
        } else if (c == Taxable) {
            // The flag is changed by typing Y or N over it; nothing else gets in, not even
            // Backspace. Keys that type nothing (arrows, Tab, Delete, shortcuts) pass.
            if (ke->key() == Qt::Key_Backspace)
                return true;
            if (t.size() == 1 && t.at(0).isPrint()) {
                const QChar ch = t.at(0);
                if (ch == u'y' || ch == u'n') {
                    // A lowercase y or n is inserted in upper case and the original key is
                    // dropped.
                    box->insert(QString(ch.toUpper()));
                    return true;
                }
                // Returning false for Y and N lets the box insert them unchanged; any other
                // printable character is refused without a beep.
                return ch != u'Y' && ch != u'N';
            }
        }
        break;
    }
    case QEvent::FocusIn:
        // Not when a menu closes over the box; and only after the click that brought the
        // focus has placed the cursor.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            QTimer::singleShot(0, box, [box] { System::TextSelectAll(box); });
        break;
    case QEvent::FocusOut:
        if (c == Price) {
            // Focus leaving for a menu or another window leaves the price as typed.
            if (returningFocus(static_cast<QFocusEvent*>(event)))
                break;
            // An empty price becomes 0, and any readable number is rewritten in the fixed format;
            // setText raises the usual cell-change signal.
            if (box->text().isEmpty())
                box->setText(QStringLiteral("0"));
            bool ok = false;
            const double value = Formats::parseNumber(box->text(), &ok);
            if (ok)
                box->setText(Formats::fixed(value));
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void InvoiceLineGrid::wheelEvent(QWheelEvent* event)
{
    if (!m_scroll->isVisibleTo(this)) {
        QWidget::wheelEvent(event);
        return;
    }
    // Each 120 units of wheel angle is one row; a smaller delta rounds to zero and scrolls
    // nothing, though the event is still accepted.
    const int steps = event->angleDelta().y() / 120;
    // A positive delta, the wheel turned away from the user, lowers the scroll value and shows
    // earlier rows.
    if (steps != 0)
        m_scroll->setValue(m_scroll->value() - steps);
    event->accept();
}
