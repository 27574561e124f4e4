#include "CommandLine.h"
#include "FrmBrimlet.h"
#include "Errors.h"
#include "database/company/CompanyBackups.h"
#include "platform/AppInfo.h"
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTextStream>

namespace {
QStringList argumentsOf(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void nameProgram()
{
    // The settings store and the messages go by the executable's name.
    QCoreApplication::setApplicationName(AppInfo::exeName());
    AppInfo::setDescription(QStringLiteral("Brimlet Database Utilities"));
}
}

int main(int argc, char* argv[])
{
    const CommandLine::Request request = CommandLine::parse(argumentsOf(argc, argv));
    if (request.action != CommandLine::Action::Window) {
        // The options run without a window, so they need no display.
        QCoreApplication app(argc, argv);
        nameProgram();
        QTextStream out(stdout);
        QTextStream err(stderr);
        CompanyBackups::setTeller([&err](const QString& message) { err << message << Qt::endl; });
        return CommandLine::run(request, out, err);
    }

    QApplication app(argc, argv);
    nameProgram();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/brimlet.svg")));
    QApplication::setDesktopFileName(QStringLiteral("brimlet"));

    CompanyBackups::setTeller([](const QString& message) { Brimlet::ErrorReport(message); });
    FrmBrimlet window;
    // A file given on the command line (the desktop entry passes one) is selected at once.
    if (FrmBrimlet::FileExists(request.file))
        window.DatabaseSet(QFileInfo(request.file).absoluteFilePath());
    window.show();
    return app.exec();
}
