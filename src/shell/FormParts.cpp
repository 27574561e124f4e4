/*
 * Builds the widgets, rows and window frames the working windows share, and keeps edits to a
 * limited entry box within its limit. entryLimit marks a box with a property and gives it an
 * EntryLimit validator. The first time it runs, it installs an accessibility factory that answers
 * for marked boxes with LimitedBoxAccessible. That interface makes every change through
 * QLineEdit::insert, so the same validator checks it. TextBlock paints a fixed number of lines
 * itself instead of letting the label wrap. The remaining helpers create and name widgets, fill
 * toolbars and status bars through ToolbarSetup and StatusBarSetup, ask about unsaved changes and
 * place a window over the main window.
 */
#include "FormParts.h"
#include "DamagedCompany.h"
#include <QPushButton>
#include <QHBoxLayout>
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include "platform/ValueLabels.h"
#include "Startup.h"
#include "MainWindowBase.h"
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

namespace {
// Holds back what the user types beyond the limit. Setting a text clears the box's undo
// history, which every edit of the user's adds to: a text the program sets passes whole,
// and may then be edited within its own length until the user's text fits the limit.
class EntryLimit : public QValidator
{
public:
    // m_room starts at the limit and then follows each text change. A change with no undo history
    // (a text the program set) widens it to that text's length. Once a user's edit brings the text
    // to the limit or under, it returns to the limit. Example: a limit of 10 and a set text of 12
    // characters give room 12; deleting one leaves 11 with room still 12; deleting two more leaves
    // 9 and room 10.
    EntryLimit(QLineEdit* box, int limit) : QValidator(box), m_box(box), m_limit(limit), m_room(limit)
    {
        const auto changed = [this](const QString& text) {
            if (!m_box->isUndoAvailable())
                m_room = std::max(m_limit, text.size());
            else if (text.size() <= m_limit)
                m_room = m_limit;
            m_before = text;
        };
        // Run once for the text the box already holds, since textChanged reports only later
        // changes.
        changed(box->text());
        connect(box, &QLineEdit::textChanged, this, changed);
    }

    State validate(QString& input, int& pos) const override
    {
        // Input that fits passes, and so does any input while the box has no undo history.
        if (input.size() <= m_room || !m_box->isUndoAvailable())
            return Acceptable;
        // The inserted part ends at the cursor and begins where the text stops matching
        // the text before; keep what fits of it, as a paste into a nearly full box does.
        const qsizetype tail = input.size() - pos;
        // headMax stops the matched head from reaching into the tail after the cursor, which is
        // unchanged text of m_before.
        const qsizetype headMax = std::min<qsizetype>(pos, m_before.size() - tail);
        qsizetype head = 0;
        while (head < headMax && input.at(head) == m_before.at(head))
            ++head;
        // fits is the room left for the inserted part once the unchanged head and tail are
        // counted. Example: room 5, before "abcd", "XYZ" pasted at 2 gives input "abXYZcd" and pos
        // 5; the tail is 2 and the head 2, so fits is 5 - (7 - 3) = 1. The text becomes "abXcd"
        // with the cursor at 3.
        const qsizetype fits = m_room - (input.size() - (pos - head));
        // With no room at all the edit is refused and the box keeps its text.
        if (fits <= 0)
            return Invalid;
        input = input.left(head) + input.mid(head, fits) + input.mid(pos);
        pos = int(head + fits);
        return Acceptable;
    }

private:
    QLineEdit* m_box;
    qsizetype m_limit;
    qsizetype m_room;   // the longest text the user may make
    QString m_before;   // the text before the edit being checked
};

// Assistive tools and on-screen keyboards change a box's text through its accessible
// interface: they set the whole text, or insert, replace or delete a part. Qt's own
// interface puts the new text in as the program does, so a box with an entry limit took
// it whole. Here each of those changes is made as the user's own edit of the box (the part
// selected and typed over), so the limit holds as for typed and pasted text, and the window
// sees the edit as it sees typing.
class LimitedBoxAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface
{
public:
    // Receivers of these two signals are reported in the box's Controller relation.
    explicit LimitedBoxAccessible(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    // Hands out this object for the text and editable text interfaces; every other kind goes to
    // the widget base.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        // What the box shows: a hidden text (a password) is never read out.
        if (t == QAccessible::Value && !box()->displayText().isEmpty())
            return box()->displayText();
        return QAccessibleWidget::text(t);
    }

    // Setting the value replaces the whole text as one edit, so the limit trims it like a paste
    // over the full selection.
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value)
            edit(0, characterCount(), text);
        else
            QAccessibleWidget::setText(t, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = box()->isReadOnly();
        s.editable = !box()->isReadOnly();
        // Every echo mode but Normal counts as a password edit, so NoEcho and both password modes
        // are covered.
        s.passwordEdit = box()->echoMode() != QLineEdit::Normal;
        s.selectableText = true;
        return s;
    }

    // The text interface: reading, the cursor and the selection.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // The box has at most one selection, index 0; any other index, or no selection, reports
        // the empty range 0 to 0.
        if (index == 0 && box()->hasSelectedText()) {
            *start = box()->selectionStart();
            *end = box()->selectionEnd();
        }
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            box()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        // QLineEdit takes a start and a length, so an end before the start gives a negative length
        // and selects backwards.
        if (index == 0)
            box()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        // An end before the start gives an empty string; displayText keeps a hidden text masked.
        return start > end ? QString() : box()->displayText().mid(start, end - start);
    }
    int characterCount() const override { return int(box()->text().size()); }
    QRect characterRect(int offset) const override
    {
        // The rectangle is measured from the font: x is the advance of the shown text before the
        // offset, the height is one line centred in the text area, and the result is mapped to
        // screen coordinates.
        const QString shown = box()->displayText();
        if (offset < 0 || offset >= shown.size())
            return QRect();
        const QFontMetrics fm(box()->font());
        const QMargins margins = box()->textMargins();
        const QRect area = box()->contentsRect().marginsRemoved(margins);
        const int x = area.left() + fm.horizontalAdvance(shown.left(offset));
        const int top = area.top() + (area.height() - fm.height()) / 2;
        const QRect r(x, top, fm.horizontalAdvance(shown.at(offset)), fm.height());
        return QRect(box()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    // The box scrolls to keep its cursor in view; moving it to the end first and then to the start
    // leaves the cursor, and the view, at the start.
    void scrollToSubstring(int start, int end) override
    {
        box()->setCursorPosition(end);
        box()->setCursorPosition(start);
    }
    // No text attributes are reported: the run is empty and sits at the offset.
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return QString();
    }

    // The editable text interface: each change is an edit of the user's.
    void deleteText(int start, int end) override { edit(start, end, QString()); }
    void insertText(int offset, const QString& text) override { edit(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override { edit(start, end, text); }

private:
    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }

    // A read-only or disabled box ignores every change. Offsets are clamped so an out-of-range
    // request edits within the text: start to 0..size, end to start..size. Example: deleteText(5,
    // 2) in a ten-character box becomes the empty range 5..5 and inserts nothing.
    void edit(int start, int end, const QString& text)
    {
        QLineEdit* b = box();
        if (b->isReadOnly() || !b->isEnabled())
            return;
        const int size = characterCount();
        start = std::clamp(start, 0, size);
        end = std::clamp(end, start, size);
        // QLineEdit::insert replaces the selection, or inserts at the cursor when nothing is
        // selected, and validates the result; EntryLimit therefore sees the cursor just after the
        // new part.
        if (end > start) {
            b->setSelection(start, end - start);
        } else {
            b->deselect();
            b->setCursorPosition(start);
        }
        // Typed over the selection: the box's limit decides what of it fits.
        b->insert(text);
    }
};

// Marks a box given a limit; the factory makes the limited interface only for a box that has this
// property.
const char* const kLimitProperty = "entryLimit";

// Qt calls this when an object needs an interface. Returning nullptr leaves the object to other
// factories and Qt's own interfaces.
QAccessibleInterface* limitedBoxInterface(const QString& className, QObject* object)
{
    auto* box = qobject_cast<QLineEdit*>(object);
    if (box && className == QLatin1String("QLineEdit") && box->property(kLimitProperty).isValid())
        return new LimitedBoxAccessible(box);
    return nullptr;
}

// A sunken label that draws its text as separate lines clipped to its fixed size, instead of
// wrapping it.
class TextBlock : public QLabel
{
public:
    TextBlock(QWidget* parent, int lines, int columns) : QLabel(parent), m_lines(lines), m_columns(columns)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        fit();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        // A new font changes character and line sizes, so the fixed size is computed again.
        if (event->type() == QEvent::FontChange)
            fit();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        const QRect area = textArea();
        const QFontMetrics fm = fontMetrics();
        // CRLF is tried first, so a Windows line ending counts as one break, not two.
        static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
        const QStringList lines = text().split(breaks);
        for (int i = 0; i < std::min<qsizetype>(m_lines, lines.size()); ++i) {
            // Row i starts i line spacings below the top of the text area and is one font height
            // tall.
            const QRect row(area.left(), area.top() + i * fm.lineSpacing(), area.width(), fm.height());
            style()->drawItemText(&painter, row, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                                  fm.elidedText(lines.at(i), Qt::ElideRight, area.width()), foregroundRole());
        }
    }

private:
    static constexpr int kPadding = 3;

    QRect textArea() const { return contentsRect().adjusted(kPadding, kPadding, -kPadding, -kPadding); }

    void fit()
    {
        const QFontMetrics fm = fontMetrics();
        const int frame = 2 * (frameWidth() + kPadding);
        // Example: an average character width of 7, 30 columns, a frame width of 1 and the padding
        // of 3 give 7 * 30 + 8 = 218 pixels wide. A line spacing of 16 and 4 lines give 64 + 8 =
        // 72 high.
        setFixedSize(fm.averageCharWidth() * m_columns + frame, fm.lineSpacing() * m_lines + frame);
    }

    int m_lines;
    int m_columns;
};
}

namespace FormParts {
WaitCursor::WaitCursor()
{
    // A dialog that asks meanwhile shows the arrow: the user is asked, nothing is busy.
    arrowOverModalDialogs();
    // Qt stacks override cursors, so nested WaitCursors each push one and each destructor pops
    // only its own.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

QLabel* valueLabel(QWidget* parent, const char* name, bool rightAligned)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment((rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    // The text can be selected with the mouse for copying but never edited.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QLabel* captioned(QGridLayout* grid, int row, int column, const QString& caption, QWidget* value, int span)
{
    auto* label = new QLabel(caption, value->parentWidget());
    // The buddy lets the caption's mnemonic move focus to the value, which takes span columns
    // right of the caption.
    label->setBuddy(value);
    if (auto* shown = qobject_cast<QLabel*>(value))
        ValueLabels::captionFromBuddy(shown);
    else
        value->setAccessibleName(caption);
    grid->addWidget(label, row, column);
    grid->addWidget(value, row, column + 1, 1, span);
    return label;
}

void entryLimit(QLineEdit* box, int limit)
{
    // A function-local static runs its initializer once, so the factory is installed on the first
    // call only, however many boxes get a limit.
    static const bool interfaceInstalled = [] {
        QAccessible::installFactory(limitedBoxInterface);
        return true;
    }();
    Q_UNUSED(interfaceInstalled);
    // Read before the property is set, to tell a first limit from a changed one.
    const bool hadLimit = box->property(kLimitProperty).isValid();
    box->setProperty(kLimitProperty, limit);
    box->setValidator(new EntryLimit(box, limit));
    // An interface made for the box before it had a limit would let tools past it.
    if (!hadLimit && QAccessible::isActive()) {
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box);
            made && !dynamic_cast<LimitedBoxAccessible*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

QLabel* textBlock(QWidget* parent, const char* name, int lines, int columns)
{
    auto* l = new TextBlock(parent, lines, columns);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QHBoxLayout* okCancelHelpRow(QWidget* window)
{
    // The buttons are parented to window, but the row belongs to no layout until the caller adds
    // it.
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const char* name : {"CmdOk", "CmdCancel", "CmdHelp"}) {
        auto* b = new QPushButton(window);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
    }
    return row;
}

QFrame* panel(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    return f;
}

QAction* toolButton(const QToolBar* toolbar, const char* key)
{
    if (!toolbar)
        return nullptr;
    // The first action whose objectName equals key wins.
    for (QAction* a : toolbar->actions()) {
        if (a->objectName() == QLatin1String(key))
            return a;
    }
    return nullptr;
}

void statusPanelSet(const QStatusBar* bar, const char* key, const QString& text)
{
    // A null bar, or a key with no QLabel child, is ignored.
    if (auto* l = bar ? bar->findChild<QLabel*>(QString::fromLatin1(key)) : nullptr) {
        l->setText(text);
        // The minimum width only grows. A panel widened for "Record 1000 of 1000" keeps that width
        // when the text goes back to "Ready", so the bar does not shift as texts change.
        l->setMinimumWidth(std::max(l->minimumWidth(), l->sizeHint().width()));
    }
}

QAction* menuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys)
{
    QAction* a = menu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(keys);
    return a;
}

QToolBar* workToolbar(QWidget* window, int kind, const std::function<void(const QString&)>& dispatch)
{
    auto* toolbar = new QToolBar(window);
    toolbar->setObjectName(QStringLiteral("TbToolBar"));
    ToolbarSetup(toolbar, kind);
    // Shortcuts that ToolbarSetup gave the buttons are cleared, so each shortcut triggers only its
    // menu item.
    for (QAction* a : toolbar->actions())
        a->setShortcut(QKeySequence());
    // dispatch is copied into the lambda, so it need only live for this call; the connection ends
    // when window is destroyed.
    QObject::connect(toolbar, &QToolBar::actionTriggered, window, [dispatch](QAction* a) { dispatch(a->objectName()); });
    return toolbar;
}

QStatusBar* workStatusBar(QWidget* window)
{
    auto* bar = new QStatusBar(window);
    bar->setObjectName(QStringLiteral("SbStatusBar"));
    bar->setSizeGripEnabled(false);
    StatusBarSetup(bar);
    return bar;
}

void workWindowLayout(QWidget* window, QMenuBar* menuBar, QToolBar* toolbar, QWidget* client, QStatusBar* statusBar)
{
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // setMenuBar keeps the menu bar above every item. Stretch 1 gives the client all spare height.
    layout->setMenuBar(menuBar);
    layout->addWidget(toolbar);
    layout->addWidget(client, 1);
    layout->addWidget(statusBar);
}

bool changesSettled(bool changed, const std::function<bool()>& save, const std::function<void()>& discard)
{
    if (!changed)
        return true;
    // While DamagedCompany::closing() is true, the changes are discarded without asking and
    // closing goes on.
    if (DamagedCompany::closing()) {
        if (discard)
            discard();
        return true;
    }
    switch (SaveChangesAsk()) {
    case Msg::Yes:
        // A missing save counts as a failed one, so the window stays.
        return save && save();
    case Msg::No:
        if (discard)
            discard();
        return true;
    // Cancel, and any other answer, keeps the window open.
    default:
        return false;
    }
}

void takeMainWindowPlace(QWidget* window)
{
    QSize size = window->sizeHint();
    if (MainWindowBase* main = mainWindow()) {
        window->setGeometry(main->geometry());
        // The window takes the main window's geometry and then the larger of each dimension. A
        // hint of 700 x 500 over a main window of 800 x 450 gives 800 x 500.
        size = size.expandedTo(main->size());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.expandedTo(QSize(640, 480));
        window->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
    // The fixed size stops the user from resizing the window afterwards.
    window->setFixedSize(size);
}
}
