/*
 * Answers the command-line options that end the program before any window is made, writing to the
 * given streams. A return value of 0 or more is the exit status, and -1 means start normally.
 */
#include "StartOptions.h"
#include "platform/AppInfo.h"
#include <QTextStream>

namespace StartOptions {
QString usage(const QString& program)
{
    // Every %1 is replaced by the program's name, so both usage lines show it.
    return QStringLiteral("Usage: %1 [COMPANY.tvl]\n"
                          "       %1 --help | --version\n"
                          "\n"
                          "Invoicing for a small business. Opens the company database file named (a\n"
                          "relative name is taken from the current folder), or the company on a server\n"
                          "named by its address (postgresql://user@host:5432/database), else the one\n"
                          "open last.\n"
                          "When Tavrel is already running, the file is opened there.\n"
                          "\n"
                          "  --help      print this text\n"
                          "  --version   print the version\n")
        .arg(program);
}

int answer(const QString& program, const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    // --help, -h and --version are checked first across all the arguments, so "--bogus --help"
    // still prints the help and returns 0.
    for (const QString& a : arguments) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << usage(program) << Qt::flush;
            return 0;
        }
        if (a == QLatin1String("--version")) {
            out << program << ' ' << AppInfo::versionMajor() << '.' << AppInfo::versionMinor() << '.'
                << AppInfo::versionRevision() << Qt::endl;
            return 0;
        }
    }
    // Only after that is any other argument that starts with '-' rejected, except "-de", which is
    // passed on to the main window.
    for (const QString& a : arguments) {
        // "-de" shows the developer's menu.
        if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-de")) {
            err << program << ": unknown option '" << a << "'\n\n" << usage(program) << Qt::flush;
            return 2;
        }
    }
    // Plain arguments such as a file name or server address are left for the start-up code.
    return -1;
}
}
