#include "DamagedCompany.h"
#include "CompanyRestore.h"
#include "Errors.h"
#include "CompanyWindows.h"
#include "MainWindowBase.h"
#include "Startup.h"
#include "database/OpenCheck.h"
#include "database/PgEngine.h"
#include "database/company/CompanyDatabase.h"
#include "platform/AppInfo.h"
#include "platform/MessageService.h"
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {
bool g_reported = false;
QPointer<QTimer> g_watch;

// True while a damaged company is being closed, or is closed and no other company opened.
bool active()
{
    // Another company opened since (by any route) ends the report.
    if (g_reported && CompanyDb && !CompanyDb->damaged())
        g_reported = false;
    return g_reported;
}

void closeCompany()
{
    MainWindowBase* main = mainWindow();
    const QString path = CompanyDb ? CompanyDb->path() : QString();
    CompanyWindows::closeAll(main);
    CompanyDatabase::closeAll();
    if (main)
        main->CompanyClosed();
    // The user was told of the damage; a good backup, when there is one, is offered now.
    if (path.isEmpty() || PgConnection::isServerName(path))
        return;
    const CompanyRestore::Offer offer = CompanyRestore::offerNewestBackup(path, QString());
    if (offer.restored && CompanyRestore::reopen(path))
        UserInfo(offer.told);
}
}

namespace DamagedCompany {

bool takes(long number)
{
    if (active())
        return DbErr::showsDamage(number) || number == DbErr::NotOpen || number == DbErr::SaveHeld;
    if (!CompanyDb || !CompanyDb->damaged())
        return false;
    // A refused save of a damaged file says "damaged" too.
    if (!DbErr::showsDamage(number))
        return false;
    report();
    return true;
}

void report()
{
    if (g_reported || !CompanyDb)
        return;
    // Set first: errors raised while the box is up belong to this report.
    g_reported = true;
    MessageRequest r;
    r.title = AppInfo::description() + QLatin1Char(' ');
    r.prompt = OpenCheck::damagedAtWork(CompanyDb->path());
    r.icon = Msg::Icon::Exclamation;
    r.buttons = Msg::Buttons::Ok;
    messageService().show(r);
    // The window whose work met the damage is still on the stack: it is closed after that
    // work has returned, as if its user had closed it.
    QTimer::singleShot(0, QCoreApplication::instance(), closeCompany);
}

bool closing() { return active(); }

void reset() { g_reported = false; }

void watchCheck()
{
    if (!CompanyDb || !CompanyDb->checking())
        return;
    if (!g_watch) {
        g_watch = new QTimer(QCoreApplication::instance());
        g_watch->setInterval(250);
        QObject::connect(g_watch.data(), &QTimer::timeout, [] {
            if (CompanyDb && CompanyDb->damaged())
                report();
            if (!CompanyDb || !CompanyDb->checking())
                g_watch->stop();
        });
    }
    g_watch->start();
}
}
