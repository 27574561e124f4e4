#pragma once

class QWidget;

// The windows that work on the open company database: every shown window but the main
// window and the help browser.
namespace CompanyWindows {
// Closes them, a modal one before the windows it blocks. False when one stays open (its
// user kept unsaved changes); those before it are closed by then.
bool closeAll(const QWidget* mainWindow);
}
