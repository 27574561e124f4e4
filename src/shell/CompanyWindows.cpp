#include "CompanyWindows.h"
#include "platform/HelpService.h"
#include <QApplication>
#include <QWidget>

namespace {
bool ofCompany(const QWidget* w, const QWidget* mainWindow)
{
    return w && w != mainWindow && w->isWindow() && w->isVisible() && w->windowType() != Qt::Desktop
        && !HelpService::isHelpWindow(w);
}

QWidget* nextToClose(const QWidget* mainWindow)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (ofCompany(modal, mainWindow))
        return modal;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (ofCompany(w, mainWindow))
            return w;
    }
    return nullptr;
}
}

namespace CompanyWindows {
bool closeAll(const QWidget* mainWindow)
{
    // One window a round; a window that comes back as soon as it is closed must not keep
    // this going for ever.
    const int rounds = QApplication::topLevelWidgets().size();
    for (int round = 0; round <= rounds; ++round) {
        QWidget* w = nextToClose(mainWindow);
        if (!w)
            return true;
        if (!w->close() || w->isVisible())
            return false;
    }
    return !nextToClose(mainWindow);
}
}
