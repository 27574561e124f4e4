#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

class QTextStream;

// Brimlet's command line: with an option it compacts, repairs or reports on a file, or copies
// a company between a file and a server, without a window, for scripts and scheduled jobs;
// without one it opens its window.
namespace CommandLine {

enum class Action { Window, Help, Version, Compact, Repair, Report, Copy, PruneHistory, Wrong };

struct Request
{
    Action action = Action::Window;
    QString file;      // the company file named, if any (for Copy: the source)
    QString target;    // for Copy: where the company goes
    QDate day;         // for PruneHistory: changes made before it go
    QString problem;   // for Wrong: what is wrong with the command line
};

// The arguments after the program's name.
Request parse(const QStringList& arguments);
QString usage();

// Does what the request asks without a window, printing what the window would say:
// messages to `out`, failures to `err`. Returns the exit status: 0 done, 1 failed,
// 2 a wrong command line.
int run(const Request& request, QTextStream& out, QTextStream& err);
}
