#pragma once
#include <QString>

class QAction;
class QFrame;
class QGridLayout;
class QLabel;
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
// its accessible name. Returns the caption.
QLabel* captioned(QGridLayout* grid, int row, int column, const QString& caption, QWidget* value, int span = 1);
// A raised panel grouping one area of a window.
QFrame* panel(QWidget* parent, const char* name);
// The toolbar button of the key, nullptr when there is none.
QAction* toolButton(const QToolBar* toolbar, const char* key);
// Sets a status bar panel's text; the panel widens so the text is never cut off.
void statusPanelSet(const QStatusBar* bar, const char* key, const QString& text);
}
