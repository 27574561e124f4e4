#pragma once
#include <QIcon>
#include <QString>
#include <QStringList>

class QLabel;
class QStatusBar;
class QToolBar;
class QWidget;

// Heights (twips) of the toolbar and status bar of the window that last recorded them.
extern long ToolbarHeight;
extern long StatusBarHeight;

// The toolbar images, addressed by key ("SAVE", "PRINT", ...).
namespace ImageList {
bool has(const QString& key);
QIcon icon(const QString& key);
QStringList keys();
}

// Builds the toolbar of the given kind (0 main, 1 invoice, 3 payment, 6 preview,
// 7 report, 9 pick list); every kind ends with a separator, "CLOSE" and "HELP".
// Each button is a QAction whose objectName is its key.
void ToolbarSetup(QToolBar* toolbar, int kind);
// Four panels: "STATUS" (stretching), "ACTION", "ROWS", "DATE" (the time, kept current).
void StatusBarSetup(QStatusBar* statusBar);
// Places CmdOk, CmdCancel and CmdHelp (children of window) in its bottom right corner.
void StandardButtonsSetup(QWidget* window, long defaultCode = 0);
void LabelsBackColorSet(QWidget* window);
// Red for a negative number, the active-title colour otherwise; other captions unchanged.
void AmountColourSet(QLabel* label);
void ControlsDisable(QWidget* window);
void FormFontApply(QWidget* window);
// "You have made changes. ..." Yes 6 / No 7 / Cancel 2.
int SaveChangesAsk();
// Yes 6 / No 7, No the default.
int ConfirmAsk(const QString& prompt);
// Shows the open company's name in the main window's caption and working area again,
// after the name was stored under a new value.
void CompanyNameShow();
// What a Help button or toolbar key does: the window takes the focus and gets F1, so the
// page of its help context opens. Failures are ignored.
void HelpKeySend(QWidget* window);

// The main window, for the routines above and the windows that act on it (nullptr before
// it exists).
class MainWindowBase;
MainWindowBase* mainWindow();
void setMainWindow(MainWindowBase* w);
