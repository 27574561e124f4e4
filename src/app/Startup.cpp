#include "Startup.h"
#include "Registration.h"
#include "StartOptions.h"
#include "database/PgEngine.h"
#include "database/company/CompanyBackups.h"
#include "database/company/CompanyDatabase.h"
#include "shell/CompanyRestore.h"
#include "shell/Errors.h"
#include "shell/Startup.h"
#include "frmAbout.h"
#include "frmMain.h"
#include "masterdata/FrmPick.h"
#include "platform/AppInfo.h"
#include "platform/HelpService.h"
#include "platform/SingleInstance.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
// F1 anywhere opens the help page of the focused control, or of its window.
class ContextHelpFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1
            || static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->inherits("QMessageBox"))
            return false;
        QWidget* focus = QApplication::focusWidget();
        const QWidget* subject = focus ? focus : w->window();
        HelpService::showContext(AppInfo::exeName() + QStringLiteral(".hlp"), HelpService::contextOf(subject), w->window());
        return true;
    }
};

// The arguments after the program's name, as one text. A file named relative to the folder
// the program was started in is made absolute, since the program then works in its own folder.
// A company on a server is named by its address, which is taken as it is.
QString commandLineOf(const QStringList& args, const QString& startFolder)
{
    const QString text = args.mid(1).join(QLatin1Char(' '));
    if (text.isEmpty() || text == QLatin1String("-de") || !QDir::isRelativePath(text) || PgConnection::isServerName(text))
        return text;
    return QDir::cleanPath(QDir(startFolder).absoluteFilePath(text));
}
}

namespace Startup {

std::unique_ptr<frmMain> MainWindowStart(const QStringList& arguments)
{
    std::unique_ptr<frmMain> main;
    try {
        Registration::install();
        // Company files are backed up as they are opened and closed; a backup that cannot
        // be written is told through the message service.
        CompanyBackups::setAutomatic(true);
        CompanyRestore::tellFailures();
        const QString commandLine = commandLineOf(arguments, QDir::currentPath());
        QDir::setCurrent(QCoreApplication::applicationDirPath());

        auto splash = std::make_unique<frmAbout>();
        splash->setModal(false);
        splash->show();
        QApplication::processEvents();

        main = std::make_unique<frmMain>(commandLine);
        // The invoice editor's own look-up list, apart from the one the menus use.
        PickList = new FrmPick(main.get());
        main->show();
        QApplication::processEvents();
        splash.reset();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STA004"));
    }
    return main;
}

int Main(int argc, char* argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    {
        // Answered before the application exists, so they need no display.
        QStringList args;
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        QTextStream out(stdout);
        QTextStream err(stderr);
        const int status = StartOptions::answer(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName(), args, out, err);
        if (status >= 0)
            return status;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::exeName());
    QApplication::setApplicationDisplayName(AppInfo::productName());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tavrel.svg")));
    QApplication::setDesktopFileName(QStringLiteral("tavrel"));

    // A company file named here is opened by the copy already running, if there is one.
    QString fileToOpen = commandLineOf(QCoreApplication::arguments(), QDir::currentPath());
    if (fileToOpen == QLatin1String("-de"))
        fileToOpen.clear();
    SingleInstance instance(AppInfo::exeName());
    if (instance.activateRunningCopy(1500, fileToOpen))
        return 0;
    instance.listen();

    app.installEventFilter(new ContextHelpFilter(&app));
    std::unique_ptr<frmMain> main = MainWindowStart(QCoreApplication::arguments());
    if (main) {
        QObject::connect(&instance, &SingleInstance::activationRequested, main.get(), [w = main.get()](const QString& file) {
            if (w->isMinimized())
                w->showNormal();
            w->raise();
            w->activateWindow();
            // As File > Open does, asking first about unsaved changes; later, so the other
            // copy has its answer at once and ends.
            if (!file.isEmpty() && !(CompanyDb && file == w->DatabasePath))
                QTimer::singleShot(0, w, [w, file] { w->OpenCompanyDatabase(file, false); });
        });
    }
    QApplication::restoreOverrideCursor();
    if (!main)
        return 1;

    // Used by the run script on a machine without a display: picture the main window, then end.
    const QString shot = qEnvironmentVariable("TAVREL_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(1500, main.get(), [w = main.get(), shot] {
            w->grab().save(shot);
            QApplication::quit();
        });
    }
    // Used by the start-up benchmark: how long until the main window is up, then end.
    if (qEnvironmentVariableIsSet("TAVREL_QUIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, main.get(), [&sinceStart] {
            std::fprintf(stderr, "main window shown after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
            QApplication::quit();
        });
    }
    QApplication::setQuitOnLastWindowClosed(true);
    const int status = app.exec();
    // The company is closed here, so one changed today is backed up and the backup checked
    // before the program ends.
    CompanyDatabase::closeAll();
    CompanyBackups::waitUntilChecked();
    return status;
}
}
