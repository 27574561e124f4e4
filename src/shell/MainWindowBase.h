#pragma once
#include <QMainWindow>

class QPixmap;

// What the windows below the main window ask of it. The main window sits above every
// subsystem, so they reach it only through this and mainWindow() (Startup.h).
class MainWindowBase : public QMainWindow
{
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
    // Shows the logo below the toolbar, or hides the logo area for a null picture.
    virtual void showLogo(const QPixmap& picture) = 0;
    // Shows the open company's name (caption and working area) as it now stands.
    virtual void CompanyNameShow() = 0;
    // The open company was closed from below (its file showed damage): show that none is open.
    virtual void CompanyClosed() {}
};
