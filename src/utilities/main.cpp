#include "FrmBrimlet.h"
#include "platform/AppInfo.h"
#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The settings store and the message boxes go by the executable's name.
    QApplication::setApplicationName(AppInfo::exeName());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/brimlet.svg")));
    QApplication::setDesktopFileName(QStringLiteral("brimlet"));
    AppInfo::setDescription(QStringLiteral("Brimlet Database Utilities"));

    FrmBrimlet window;
    // A file given on the command line (the desktop entry passes one) is selected at once.
    const QStringList args = QApplication::arguments();
    if (args.size() > 1 && FrmBrimlet::FileExists(args.at(1)))
        window.DatabaseSet(args.at(1));
    window.show();
    return app.exec();
}
