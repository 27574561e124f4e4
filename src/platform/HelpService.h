#pragma once
#include <QString>

class QWidget;

// Context help: a help context number maps to a page of the program's help, shown in
// the help browser. Tests replace the viewer to see which page was asked for.
namespace HelpService {
// The page shown for a context number ("qrc:/help/<number>.html" when it exists, else the index).
QString pageFor(const QString& helpFile, long context);
// Shows the help index of the help file ("Tavrel.hlp" or "Brimlet.hlp").
void showIndex(const QString& helpFile, QWidget* owner = nullptr);
void showContext(const QString& helpFile, long context, QWidget* owner = nullptr);

// The context of the widget: its own, else its nearest parent's, else 0.
// Contexts are kept as the dynamic property "helpContext".
long contextOf(const QWidget* w);
void setContext(QWidget* w, long context);

// True for the help browser's window, which belongs to no company database.
bool isHelpWindow(const QWidget* w);

// Test hook: when set, called instead of opening the browser.
using Viewer = void (*)(const QString& page);
void setViewer(Viewer viewer);
}
