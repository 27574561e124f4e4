#pragma once
#include <QKeySequence>
#include <QString>
#include <functional>

class QAction;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QWidget;

// Small pieces the working windows are built from.
namespace FormParts {
// Shows the hourglass for as long as it lives, however the work ends.
struct WaitCursor
{
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A figure or text shown read-only in a sunken box.
QLabel* valueLabel(QWidget* parent, const char* name, bool rightAligned);
// Puts a caption left of its value or entry box in `grid`; the box takes the caption as
// its accessible name, a value label the caption followed by its value. Returns the caption.
QLabel* captioned(QGridLayout* grid, int row, int column, const QString& caption, QWidget* value, int span = 1);
// The most characters the user may type or paste into the box. Unlike
// QLineEdit::setMaxLength it never cuts a text the program puts there, so a value shown
// in its full format (1,234,567,890.00 in a box for twelve typed characters) is read back
// whole. A paste is cut to what fits, and so is text that assistive tools and on-screen
// keyboards set, insert or replace through the box's accessible interface.
void entryLimit(QLineEdit* box, int limit);
// A sunken block of `lines` lines of about `columns` characters for an address or contact
// text (lines ending in a carriage return). It keeps its size whatever it shows: a longer
// line ends in an ellipsis, lines beyond the last are left out.
QLabel* textBlock(QWidget* parent, const char* name, int lines, int columns);
// The row of a dialog's CmdOk, CmdCancel and CmdHelp buttons (right-aligned after a
// stretch); StandardButtonsSetup gives them their captions.
QHBoxLayout* okCancelHelpRow(QWidget* window);
// A raised panel grouping one area of a window.
QFrame* panel(QWidget* parent, const char* name);
// The toolbar button of the key, nullptr when there is none.
QAction* toolButton(const QToolBar* toolbar, const char* key);
// Sets a status bar panel's text; the panel widens so the text is never cut off.
void statusPanelSet(const QStatusBar* bar, const char* key, const QString& text);

// A menu item named for the tests and the help, with its shortcut.
QAction* menuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys = {});
// The toolbar of the kind, each button reporting its key to `dispatch`. The menu items
// hold the shortcuts, so the buttons carry none.
QToolBar* workToolbar(QWidget* window, int kind, const std::function<void(const QString&)>& dispatch);
// The four standard panels, without a size grip (the working windows have a fixed size).
QStatusBar* workStatusBar(QWidget* window);
// Menu bar, toolbar, client area and status bar stacked edge to edge.
void workWindowLayout(QWidget* window, QMenuBar* menuBar, QToolBar* toolbar, QWidget* client, QStatusBar* statusBar);
// Closing a window that may hold unsaved changes. Without changes: true at once. With
// them the user is asked: Yes runs `save` and is true when it returns true; No runs
// `discard` and is true; Cancel is false (the window stays).
bool changesSettled(bool changed, const std::function<bool()>& save, const std::function<void()>& discard = {});
// Gives a working window the main window's place and size, growing only where its fonts
// need more room; centred on the screen when there is no main window.
void takeMainWindowPlace(QWidget* window);
}
