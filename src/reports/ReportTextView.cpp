/*
 * A read-only, scrollable viewer for a plain-text report, with keyboard and mouse selection, copy,
 * and a text interface for screen readers. setPlainText folds line ends to LF, records in m_starts
 * the offset at which each line begins, and records in m_longest the longest line's length.
 * offsetOf, positionAt, line and lineLength read m_starts and the horizontal range reads
 * m_longest, so both are rebuilt whenever m_text changes. A Position is a line and a column.
 * m_anchor and m_cursor bound the selection, and the smaller of the two is its start.
 * ReportTextAccessible maps screen-reader offsets through the same methods, and the view announces
 * changes to the cursor and the selection.
 */
#include "ReportTextView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {
// What a screen reader needs of the view: its text by offsets, the cursor and the selection.
class ReportTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    // The role is EditableText, and state() adds read-only, multi-line and selectable.
    explicit ReportTextAccessible(ReportTextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // This object is itself the text interface, and other interface kinds fall back to the
        // widget's.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // The Value text is the whole LF-normalized text, so it matches the offsets used by every
        // method here.
        if (t == QAccessible::Value)
            return view()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // There is only selection 0. Any other index gets the empty range 0..0.
        if (selectionIndex != 0)
            return;
        // The offsets are ordered because after a backward selection the cursor lies before the
        // anchor.
        const int a = view()->offsetOf(view()->anchorPosition());
        const int c = view()->offsetOf(view()->cursorPosition());
        *startOffset = std::min(a, c);
        *endOffset = std::max(a, c);
    }
    // An anchor equal to the cursor counts as no selection.
    int selectionCount() const override { return view()->anchorPosition() == view()->cursorPosition() ? 0 : 1; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // Moving the cursor to itself without keeping the anchor collapses the selection.
    void removeSelection(int) override { view()->setCursorPosition(view()->cursorPosition()); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        // The first move puts the anchor at startOffset, and the second moves the cursor to
        // endOffset while keeping that anchor. A reversed range gives a backward selection.
        view()->setCursorPosition(view()->positionAt(startOffset));
        view()->setCursorPosition(view()->positionAt(endOffset), true);
    }
    int cursorPosition() const override { return view()->offsetOf(view()->cursorPosition()); }
    void setCursorPosition(int position) override { view()->setCursorPosition(view()->positionAt(position)); }
    QString text(int startOffset, int endOffset) const override
    {
        // An empty or reversed range yields empty text.
        if (endOffset <= startOffset)
            return QString();
        const ReportTextView::Position from = view()->positionAt(startOffset);
        const ReportTextView::Position to = view()->positionAt(endOffset);
        QString out;
        for (int l = from.line; l <= to.line; ++l) {
            const QString line = view()->line(l);
            const int begin = l == from.line ? from.column : 0;
            const int end = l == to.line ? to.column : int(line.size());
            out += line.mid(begin, end - begin);
            if (l != to.line)
                out += QLatin1Char('\n');
        }
        return out;
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        return around(offset, type, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        int s = 0, e = 0;
        around(offset, type, &s, &e);
        // The previous segment is the one around the offset just before this segment's start. At
        // the start of the text there is none, and both offsets become 0.
        return s > 0 ? around(s - 1, type, startOffset, endOffset) : (*startOffset = *endOffset = 0, QString());
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        int s = 0, e = 0;
        around(offset, type, &s, &e);
        // From the last segment onward there is nothing after, and both offsets are set to the
        // character count.
        if (e >= characterCount()) {
            *startOffset = *endOffset = characterCount();
            return QString();
        }
        // A line's end offset is its line break; the next line begins after it.
        const bool byLine = type != QAccessible::CharBoundary && type != QAccessible::WordBoundary;
        return around(byLine ? e + 1 : e, type, startOffset, endOffset);
    }
    int characterCount() const override { return view()->characterCount(); }
    QRect characterRect(int offset) const override
    {
        // characterRect is in viewport coordinates. Only its top-left corner is mapped to screen
        // coordinates, and its size is kept.
        const QRect r = view()->characterRect(view()->positionAt(offset));
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // A screen point is mapped into the viewport before the hit test.
        return view()->offsetOf(view()->positionAtPoint(view()->viewport()->mapFromGlobal(point)));
    }
    // Only the start of the substring is scrolled into view.
    void scrollToSubstring(int startIndex, int) override { view()->ensureVisible(view()->positionAt(startIndex)); }
    // There are no text attributes, so one run covers the whole text.
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        Q_UNUSED(offset);
        return QString();
    }

private:
    // The factory creates this class only for a ReportTextView, which makes the cast hold.
    ReportTextView* view() const { return static_cast<ReportTextView*>(widget()); }

    // The character, word or line around an offset; sentences and paragraphs are lines here.
    QString around(int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const
    {
        // positionAt clamps the offset, so an offset out of range lands on the first or last
        // position.
        const ReportTextView::Position p = view()->positionAt(offset);
        const int lineStart = view()->offsetOf({p.line, 0});
        const QString line = view()->line(p.line);
        if (type == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = characterCount();
            return view()->toPlainText();
        }
        // At the end of the text the character segment is empty, because its end is capped at the
        // character count.
        if (type == QAccessible::CharBoundary) {
            *startOffset = offset;
            *endOffset = std::min(offset + 1, characterCount());
            return text(*startOffset, *endOffset);
        }
        // Words are found within one line only, so a word never spans a line break. An empty line
        // falls through to the whole-line case.
        if (type == QAccessible::WordBoundary && !line.isEmpty()) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Word, line);
            finder.setPosition(std::min(p.column, int(line.size())));
            // Inside a word the search steps back to the word's start. A missing boundary comes
            // back as -1 and is taken as column 0.
            int begin = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
            if (begin < 0)
                begin = 0;
            finder.setPosition(begin);
            // A missing next boundary means the segment runs to the end of the line.
            int end = finder.toNextBoundary();
            if (end < 0)
                end = int(line.size());
            if (begin == end) {
                // At the end of the line: the line break is the segment.
                *startOffset = lineStart + begin;
                *endOffset = std::min(*startOffset + 1, characterCount());
                return text(*startOffset, *endOffset);
            }
            *startOffset = lineStart + begin;
            *endOffset = lineStart + end;
            return line.mid(begin, end - begin);
        }
        *startOffset = lineStart;
        *endOffset = lineStart + int(line.size());
        // For line, sentence and paragraph boundaries the segment is the line without its LF.
        return line;
    }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    // Other classes get nullptr, which leaves them to Qt's other factories.
    if (className == QLatin1String("ReportTextView") && object && object->isWidgetType())
        return new ReportTextAccessible(static_cast<ReportTextView*>(object));
    return nullptr;
}
}

ReportTextView::ReportTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The function-local static installs the factory once per process, however many views are
    // created.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // Input methods are turned off because the view takes no typed text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // clear sets up the empty text: one line starting at 0, the cursor and anchor at 0,0, and the
    // metrics and scroll ranges.
    clear();
}

void ReportTextView::setPlainText(const QString& text)
{
    // Line ends become LF, so an offset into the text is the same as for a screen reader.
    if (text.contains(QLatin1Char('\r'))) {
        // Each CR or CR LF becomes one LF, so the output is never longer than the input. The
        // buffer is sized to the input and cut after the loop. Example: "a\r\nb\rc" (6 characters)
        // becomes "a\nb\nc" (5).
        m_text = QString(text.size(), Qt::Uninitialized);
        QChar* out = m_text.data();
        const QChar* data = text.constData();
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            if (data[i] != QLatin1Char('\r')) {
                *out++ = data[i];
                continue;
            }
            *out++ = QLatin1Char('\n');
            // The LF after a CR is skipped, so the pair gives one line break rather than two.
            if (i + 1 < size && data[i + 1] == QLatin1Char('\n'))
                ++i;
        }
        m_text.truncate(out - m_text.constData());
    } else {
        m_text = text;
    }
    m_starts.clear();
    m_starts.append(0);
    m_longest = 0;
    const QChar* data = m_text.constData();
    const qsizetype size = m_text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == QLatin1Char('\n')) {
            // Each LF closes a line whose length is the LF's offset less the line's start, and the
            // next line starts after the LF. Example: "ab\ncde" gives starts 0 and 3 and a longest
            // length of 3.
            m_longest = std::max(m_longest, int(i - m_starts.last()));
            m_starts.append(i + 1);
        }
    }
    // The last line has no LF and counts up to the end of the text. A text that ends in LF
    // therefore ends with an empty line.
    m_longest = std::max(m_longest, int(size - m_starts.last()));
    // The cursor and anchor go back to the start, because old positions may lie outside the new
    // text.
    m_cursor = m_anchor = Position{};
    // This comes after m_longest is set, because the horizontal range is computed from it.
    updateMetrics();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    // The event is built and sent only when accessibility is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&event);
    }
}

void ReportTextView::clear()
{
    setPlainText(QString());
}

QString ReportTextView::toPlainText() const
{
    return m_text;
}

QString ReportTextView::line(int index) const
{
    // An index outside the lines gives an empty string.
    if (index < 0 || index >= lineCount())
        return QString();
    return m_text.mid(m_starts.at(index), lineLength(index));
}

int ReportTextView::lineLength(int index) const
{
    const qsizetype end = index + 1 < lineCount() ? m_starts.at(index + 1) - 1 : m_text.size();
    return int(end - m_starts.at(index));
}

ReportTextView::Position ReportTextView::clamp(Position p) const
{
    // The line is clamped first because the column's limit is that line's length. A column past
    // the end lands at the line's end.
    p.line = std::clamp(p.line, 0, lineCount() - 1);
    p.column = std::clamp(p.column, 0, lineLength(p.line));
    return p;
}

void ReportTextView::setCursorPosition(Position p, bool keepAnchor)
{
    const Position anchorBefore = m_anchor;
    const Position cursorBefore = m_cursor;
    // Every cursor move goes through clamp, so m_cursor is always a valid position.
    m_cursor = clamp(p);
    if (!keepAnchor)
        m_anchor = m_cursor;
    ensureVisible(m_cursor);
    viewport()->update();
    // The cursor and the selection are announced separately. A move with keepAnchor always
    // announces the selection, since the extended range changes with the cursor.
    if (!(cursorBefore == m_cursor))
        announceCursor();
    if (keepAnchor || !(anchorBefore == m_anchor))
        announceSelection();
}

QString ReportTextView::selectedText() const
{
    // The ends are ordered, so a backward selection copies the same text, and the LFs between
    // lines are kept.
    const int from = offsetOf(std::min(m_anchor, m_cursor));
    const int to = offsetOf(std::max(m_anchor, m_cursor));
    return m_text.mid(from, to - from);
}

void ReportTextView::selectAll()
{
    m_anchor = Position{};
    // positionAt(characterCount()) is the end of the last line. Unlike setCursorPosition, this
    // neither scrolls nor sends a cursor event.
    m_cursor = positionAt(characterCount());
    viewport()->update();
    announceSelection();
}

void ReportTextView::copy() const
{
    const QString text = selectedText();
    // An empty selection leaves the clipboard unchanged.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

int ReportTextView::characterCount() const
{
    return int(m_text.size());
}

int ReportTextView::offsetOf(Position p) const
{
    p = clamp(p);
    // The position is clamped first, so one out of range still maps into the text.
    return int(m_starts.at(p.line) + p.column);
}

ReportTextView::Position ReportTextView::positionAt(int offset) const
{
    offset = std::clamp(offset, 0, characterCount());
    const auto next = std::upper_bound(m_starts.cbegin(), m_starts.cend(), qsizetype(offset));
    const int line = int(next - m_starts.cbegin()) - 1;
    return Position{line, int(offset - m_starts.at(line))};
}

int ReportTextView::lineHeight() const
{
    return m_lineHeight;
}

int ReportTextView::visibleLines() const
{
    // There is at least one line, so a viewport shorter than a line still pages by one.
    return std::max(1, viewport()->height() / lineHeight());
}

int ReportTextView::xOf(Position p) const
{
    // This is a content x, before the scroll offset: ensureVisible compares it directly with the
    // scroll bar value.
    return kMargin + QFontMetrics(font()).horizontalAdvance(line(p.line).left(p.column));
}

QRect ReportTextView::characterRect(Position p) const
{
    p = clamp(p);
    const QString text = line(p.line);
    const QFontMetrics fm(font());
    const int x = kMargin + fm.horizontalAdvance(text.left(p.column)) - horizontalScrollBar()->value();
    // At a line's end there is no character, so the rect takes the width of 'M' instead of being
    // zero wide.
    const int w = p.column < text.size() ? fm.horizontalAdvance(text.at(p.column)) : m_charWidth;
    // The vertical scroll value counts lines, so a line's row is its distance from the first shown
    // line times the line height.
    const int y = (p.line - verticalScrollBar()->value()) * lineHeight();
    return QRect(x, y, w, lineHeight());
}

ReportTextView::Position ReportTextView::positionAtPoint(const QPoint& point) const
{
    // The line is clamped, so a point above or below the text hits the first or last line.
    const int line = std::clamp(verticalScrollBar()->value() + point.y() / lineHeight(), 0, lineCount() - 1);
    const QString text = line >= 0 ? this->line(line) : QString();
    const QFontMetrics fm(font());
    const int x = point.x() + horizontalScrollBar()->value() - kMargin;
    int column = 0;
    int left = 0;
    // Nearest gap between characters, measured as the line is drawn: wide letters are
    // allowed, and a run of letters is not always the sum of their widths.
    while (column < text.size()) {
        const int right = fm.horizontalAdvance(text.left(column + 1));
        // Example: if the characters before the next one end at 10 and including it at 18, a point
        // below 14 stays before that character and a point at 14 or more goes after it.
        if (x < (left + right) / 2)
            break;
        left = right;
        ++column;
    }
    return Position{line, column};
}

void ReportTextView::ensureVisible(Position p)
{
    p = clamp(p);
    QScrollBar* v = verticalScrollBar();
    // The view scrolls only as far as needed: a line above it becomes the top line, and a line
    // below it becomes the bottom line.
    if (p.line < v->value())
        v->setValue(p.line);
    else if (p.line >= v->value() + visibleLines())
        v->setValue(p.line - visibleLines() + 1);
    QScrollBar* h = horizontalScrollBar();
    const int x = xOf(p);
    const int width = viewport()->width();
    // Horizontally the scroll goes a quarter of the viewport width past the caret. Example: width
    // 400 and caret x 900 to the right of the view give a value of 900 + m_charWidth - 400 + 100.
    if (x - kMargin < h->value())
        h->setValue(std::max(0, x - kMargin - width / 4));
    else if (x + m_charWidth > h->value() + width)
        h->setValue(x + m_charWidth - width + width / 4);
}

void ReportTextView::updateMetrics()
{
    const QFontMetrics fm(font());
    // The width of 'M' stands for one column in the horizontal range and in line-end rects. Both
    // values are at least 1 because lineHeight() divides in visibleLines and positionAtPoint.
    m_charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    m_lineHeight = std::max(1, fm.lineSpacing());
    updateScrollBars();
}

void ReportTextView::updateScrollBars()
{
    QScrollBar* v = verticalScrollBar();
    // The vertical range is in lines, and its last value puts the last line at the bottom.
    // Example: 100 lines with 30 visible give 0..70.
    v->setRange(0, std::max(0, lineCount() - visibleLines()));
    v->setPageStep(visibleLines());
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    // The content width is the longest line's character count times the 'M' width, plus a margin
    // on each side.
    const int contentWidth = 2 * kMargin + m_longest * m_charWidth;
    h->setRange(0, std::max(0, contentWidth - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(m_charWidth * 2);
}

void ReportTextView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QPalette& pal = palette();
    p.setFont(font());
    p.setPen(pal.color(QPalette::Text));
    const QFontMetrics fm(font());
    const int first = verticalScrollBar()->value();
    // One line beyond the full ones is drawn so a partly shown bottom line appears, but never
    // beyond the last line.
    const int last = std::min(lineCount() - 1, first + visibleLines());
    const int dx = kMargin - horizontalScrollBar()->value();
    const Position selFrom = std::min(m_anchor, m_cursor);
    const Position selTo = std::max(m_anchor, m_cursor);
    for (int l = first; l <= last; ++l) {
        const QString text = line(l);
        const int y = (l - first) * lineHeight();
        // A line inside the selection is drawn in three runs: the text before it, the selected
        // part in highlighted text over the highlight, and the text after it.
        if (!(selFrom == selTo) && l >= selFrom.line && l <= selTo.line) {
            const int begin = l == selFrom.line ? selFrom.column : 0;
            const int end = l == selTo.line ? selTo.column : int(text.size());
            const int x0 = dx + fm.horizontalAdvance(text.left(begin));
            int x1 = dx + fm.horizontalAdvance(text.left(end));
            // On every selected line but the last, the highlight reaches half an 'M' past the
            // text.
            if (l != selTo.line)
                x1 += m_charWidth / 2;   // the line end is part of the selection
            // The highlight uses the Inactive colour group while the view has no focus.
            p.fillRect(QRect(x0, y, x1 - x0, lineHeight()),
                       pal.brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
            p.drawText(dx, y + fm.ascent(), text.left(begin));
            p.setPen(pal.color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
            p.drawText(x0, y + fm.ascent(), text.mid(begin, end - begin));
            p.setPen(pal.color(QPalette::Text));
            p.drawText(dx + fm.horizontalAdvance(text.left(end)), y + fm.ascent(), text.mid(end));
        } else if (!text.isEmpty()) {
            p.drawText(dx, y + fm.ascent(), text);
        }
    }
    // The caret is a steady 1-pixel bar at the cursor's character rect, drawn only while the view
    // has focus.
    if (hasFocus()) {
        const QRect r = characterRect(m_cursor);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), pal.color(QPalette::Text));
    }
}

void ReportTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The number of visible lines and the viewport width change with the size, so both ranges are
    // recomputed.
    updateScrollBars();
}

void ReportTextView::scrollContentsBy(int, int)
{
    // Painting reads the scroll values itself, so a repaint is all that scrolling needs.
    viewport()->update();
}

void ReportTextView::keyPressEvent(QKeyEvent* event)
{
    // Copy and select-all are matched against the platform's standard key sequences before any
    // cursor key.
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    Position p = m_cursor;
    switch (event->key()) {
    case Qt::Key_Up:
        // Up and down keep the column. clamp pulls it back to a shorter line's end, and the old
        // column is not remembered.
        --p.line;
        break;
    case Qt::Key_Down:
        ++p.line;
        break;
    case Qt::Key_Left:
        // Left at a line's start goes to the end of the previous line, and at the very start the
        // cursor stays.
        p = p.column > 0 ? Position{p.line, p.column - 1}
                         : (p.line > 0 ? Position{p.line - 1, lineLength(p.line - 1)} : p);
        break;
    case Qt::Key_Right:
        p = p.column < lineLength(p.line) ? Position{p.line, p.column + 1}
                                          : (p.line + 1 < lineCount() ? Position{p.line + 1, 0} : p);
        break;
    case Qt::Key_PageUp:
        p.line -= visibleLines();
        // Paging moves the scroll and the cursor by the same count, so the cursor keeps its row
        // where the range allows.
        verticalScrollBar()->setValue(verticalScrollBar()->value() - visibleLines());
        break;
    case Qt::Key_PageDown:
        p.line += visibleLines();
        verticalScrollBar()->setValue(verticalScrollBar()->value() + visibleLines());
        break;
    case Qt::Key_Home:
        // Ctrl+Home and Ctrl+End go to the start and the end of the whole text.
        p = control ? Position{} : Position{p.line, 0};
        break;
    case Qt::Key_End:
        p = control ? positionAt(characterCount()) : Position{p.line, lineLength(p.line)};
        break;
    default:
        // Other keys go to the base class and do not move the cursor.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // With Shift the selection extends from the anchor. Without it the selection collapses at the
    // new position.
    setCursorPosition(p, extend);
}

void ReportTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A Shift-click extends the selection to the clicked point.
    setCursorPosition(positionAtPoint(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void ReportTextView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag keeps the anchor set by the press. ensureVisible scrolls the view as the pointer
    // moves past an edge.
    if (event->buttons() & Qt::LeftButton)
        setCursorPosition(positionAtPoint(event->position().toPoint()), true);
}

void ReportTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click takes the whole line: a report is read line by line.
    const Position p = positionAtPoint(event->position().toPoint());
    // The first move puts the anchor at the line's start, and the second extends the selection to
    // the line's end without its LF.
    setCursorPosition(Position{p.line, 0});
    setCursorPosition(Position{p.line, lineLength(p.line)}, true);
}

void ReportTextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &ReportTextView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    // Copy is enabled only for a non-empty selection, while Select All always is. The shortcuts
    // appear as hints, and the keys themselves are handled in keyPressEvent.
    copyAction->setEnabled(!(m_anchor == m_cursor));
    menu.addAction(tr("Select &All"), this, &ReportTextView::selectAll)->setShortcut(QKeySequence::SelectAll);
    menu.exec(event->globalPos());
}

void ReportTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The viewport draws in the widget's font, and the column width, line height and scroll
        // ranges follow the new font.
        viewport()->setFont(font());
        updateMetrics();
        viewport()->update();
    }
}

void ReportTextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret and the highlight's colour group depend on focus, so the viewport is repainted.
    viewport()->update();
}

void ReportTextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ReportTextView::announceCursor()
{
    if (!QAccessible::isActive())
        return;
    // The cursor event carries the text offset, in which each LF counts as one character.
    QAccessibleTextCursorEvent event(this, offsetOf(m_cursor));
    QAccessible::updateAccessibility(&event);
}

void ReportTextView::announceSelection()
{
    if (!QAccessible::isActive())
        return;
    const int a = offsetOf(m_anchor);
    const int c = offsetOf(m_cursor);
    // The selection event carries the ordered range together with the cursor's offset, which may
    // be either end of it.
    QAccessibleTextSelectionEvent event(this, std::min(a, c), std::max(a, c));
    event.setCursorPosition(c);
    QAccessible::updateAccessibility(&event);
}
