/*
 * Fits a working window over the main window and its "ClientArea" child between two bands. Any
 * failure, including a missing child, is reported with code RSZ001 rather than thrown.
 */
#include "Resizing.h"
#include "Errors.h"
#include "Startup.h"
#include "MainWindowBase.h"
#include "platform/Twips.h"
#include <QWidget>

void ClientAreaResize(QWidget* window, long top, long bottom)
{
    try {
        if (MainWindowBase* main = mainWindow())
            window->setGeometry(main->geometry());
        QWidget* area = window->findChild<QWidget*>(QStringLiteral("ClientArea"));
        if (!area)
            throw AppError(424, QStringLiteral("Object required"));
        const int topPx = Twips::toPixelsY(top, window);
        const int bottomPx = Twips::toPixelsY(bottom, window);
        // With a height of 600 and bands of 30 and 20 pixels, the area starts at 30 and is 550
        // high.
        area->setGeometry(0, topPx, window->width(), window->height() - (topPx + bottomPx));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RSZ001"));
    }
}
