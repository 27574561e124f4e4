/*
 * Turns the program's arguments into one Request and carries it out without a window, printing to
 * the given output and error streams and returning an exit status. parse walks the arguments once,
 * accepting at most one option and one company name, and stops at the first mistake with an
 * Action::Wrong request naming it. run dispatches on the action. Compact, repair and prune go
 * through DatabaseTasks, whose Outcome tell prints and turns into 0 or 1; report and copy are done
 * here inside their own try blocks. A name in server form is passed on as it stands, and any other
 * is made an absolute path first.
 */
#include "CommandLine.h"
#include "DatabaseTasks.h"
#include "database/CompanyCopy.h"
#include "database/Database.h"
#include "database/Maintenance.h"
#include "database/Workspace.h"
#include "database/company/CompanyBackups.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include <QFileInfo>
#include <QTextStream>

namespace {
using DatabaseTasks::errorText;

// The window's boxes break lines with a carriage return here and there; a terminal wants
// line feeds.
QString forTerminal(QString text)
{
    // Each \r becomes \n, so Compact's "a.tvl Compacted.\rOld Size: ..." prints as two lines.
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Prints the outcome's message, never its status text: to out when it succeeded, to err when it
// failed. Returns the matching exit status, 0 or 1.
int tell(const DatabaseTasks::Outcome& outcome, QTextStream& out, QTextStream& err)
{
    (outcome.ok ? out : err) << forTerminal(outcome.message) << Qt::endl;
    return outcome.ok ? 0 : 1;
}

// Prints the report and writes it where the window writes it.
int report(const QString& path, QTextStream& out, QTextStream& err)
{
    // The lines are gathered first and printed only once the database is closed, so an error part
    // way through prints nothing on out.
    QStringList lines;
    try {
        // A fresh workspace for this one report; the database opened in it lives only inside this
        // try block.
        auto workspace = Workspace::CreateWorkspace(QStringLiteral("wrkJet"), QStringLiteral("admin"), QString());
        auto db = DatabaseTasks::OpenForReport(*workspace, path);
        // A server company's size comes from the server, in the lines themselves.
        const qint64 size = PgConnection::isServerName(path) ? 0 : QFileInfo(path).size();
        // For a file the length on disk is handed over, read before the database is opened.
        lines = DatabaseTasks::ReportLines(*db, path, size);
        db->Close();
    } catch (const AppError& e) {
        // Any failure to open or read the company gives status 1, with the error's number and text
        // on err.
        err << errorText(e) << Qt::endl;
        return 1;
    }
    // The report is printed before it is written to the report file. When that write fails, the
    // lines are already on out but the status is still 1.
    out << lines.join(QLatin1Char('\n')) << Qt::endl;
    try {
        // ReportPath picks the program's folder or, when that cannot be written, the user's data
        // folder.
        DatabaseTasks::WriteReport(DatabaseTasks::ReportPath(), lines);
    } catch (const AppError& e) {
        err << errorText(e) << Qt::endl;
        return 1;
    }
    return 0;
}

// A file is named by its full path, as the window names it; a server by its address.
QString companyName(const QString& name)
{
    // A relative name is resolved against the current directory, so "a.tvl" given while in /srv
    // becomes "/srv/a.tvl".
    return PgConnection::isServerName(name) ? name : QFileInfo(name).absoluteFilePath();
}

// Copies source to target, each named as companyName gives it, with the database password. Prints
// one line on success and gives status 1 on any AppError.
int copy(const QString& source, const QString& target, QTextStream& out, QTextStream& err)
{
    // A company file copied to a server is backed up first; a server company is backed up by
    // the server, and a copy from it goes to a new file.
    if (!PgConnection::isServerName(source) && PgConnection::isServerName(target))
        CompanyBackups::takeBefore(companyName(source), QStringLiteral("copy to server"));
    try {
        // Large companies take a while: each table's progress goes to the error stream, so
        // the output stays the result alone.
        CompanyCopy::copy(companyName(source), companyName(target), PasswordVerifier::databasePassword(),
                          [&](const QString& table, qint64 rows) {
                              err << table << ": " << rows << " rows" << Qt::endl;
                          });
    } catch (const AppError& e) {
        err << errorText(e) << Qt::endl;
        return 1;
    }
    // The success line names source and target as typed, not as the resolved full paths.
    out << QStringLiteral("Copied %1 to %2.").arg(source, target) << Qt::endl;
    return 0;
}
}

namespace CommandLine {

// Any argument that is not an option is taken as the company file, and so is a lone "-". An option
// that needs names takes the arguments right after it, whatever they look like.
Request parse(const QStringList& arguments)
{
    Request r;
    // Each mistake returns a fresh Request holding only Wrong and the problem, dropping anything
    // parsed so far.
    const auto wrong = [](const QString& problem) {
        Request bad;
        bad.action = Action::Wrong;
        bad.problem = problem;
        return bad;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        Action action = Action::Window;
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            action = Action::Help;
        else if (a == QLatin1String("--version"))
            action = Action::Version;
        else if (a == QLatin1String("--compact"))
            action = Action::Compact;
        else if (a == QLatin1String("--repair"))
            action = Action::Repair;
        else if (a == QLatin1String("--report"))
            action = Action::Report;
        else if (a == QLatin1String("--copy"))
            action = Action::Copy;
        else if (a == QLatin1String("--prune-history"))
            action = Action::PruneHistory;
        else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-"))
            return wrong(QStringLiteral("unknown option '%1'").arg(a));

        // A plain argument becomes the file. A second one is refused, so "a.tvl --copy x y" fails:
        // the source x would be a second file.
        if (action == Action::Window) {
            if (!r.file.isEmpty())
                return wrong(QStringLiteral("only one company file can be named"));
            r.file = a;
            continue;
        }
        // A second option of any kind, even the same one repeated, is refused.
        if (r.action != Action::Window)
            return wrong(QStringLiteral("only one of the options can be given"));
        r.action = action;
        // The next argument is taken as the file even when it starts with "-", so "--report
        // --help" reports on a file named --help. A missing or empty argument is refused.
        if (action == Action::Compact || action == Action::Repair || action == Action::Report) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                return wrong(QStringLiteral("%1 needs the company file to work on").arg(a));
            if (!r.file.isEmpty())
                return wrong(QStringLiteral("only one company file can be named"));
            r.file = arguments.at(++i);
        }
        if (action == Action::PruneHistory) {
            if (i + 2 >= arguments.size() || arguments.at(i + 1).isEmpty() || arguments.at(i + 2).isEmpty())
                return wrong(QStringLiteral("--prune-history needs a date (YYYY-MM-DD) and the company file"));
            // Qt::ISODate accepts only YYYY-MM-DD and yields an invalid date for an impossible day
            // such as month 13. That case gets its own message rather than the missing-argument
            // one.
            r.day = QDate::fromString(arguments.at(i + 1), Qt::ISODate);
            if (!r.day.isValid())
                return wrong(QStringLiteral("'%1' is not a date: write it as YYYY-MM-DD").arg(arguments.at(i + 1)));
            if (!r.file.isEmpty())
                return wrong(QStringLiteral("only one company file can be named"));
            // Steps over the date, already read at i + 1, so the ++i below lands on the file.
            i += 1;
            r.file = arguments.at(++i);
        }
        if (action == Action::Copy) {
            if (i + 2 >= arguments.size() || arguments.at(i + 1).isEmpty() || arguments.at(i + 2).isEmpty())
                return wrong(QStringLiteral("--copy needs the company to copy and where to copy it"));
            if (!r.file.isEmpty())
                return wrong(QStringLiteral("only one company file can be named"));
            // For Copy, file holds the source and target the destination, in that order.
            r.file = arguments.at(++i);
            r.target = arguments.at(++i);
        }
    }
    // Checked after the loop because the name may come before or after the option: both "x --help"
    // and "--help x" are refused.
    if ((r.action == Action::Help || r.action == Action::Version) && !r.file.isEmpty())
        return wrong(QStringLiteral("no company file is taken with %1")
                         .arg(r.action == Action::Help ? QStringLiteral("--help") : QStringLiteral("--version")));
    return r;
}

// QString::arg fills every %1 in the text, so each usage line shows the executable's name.
QString usage()
{
    const QString name = AppInfo::exeName();
    return QStringLiteral("Usage: %1 [FILE]\n"
                          "       %1 --compact FILE | --repair FILE | --report FILE\n"
                          "       %1 --copy SOURCE TARGET\n"
                          "       %1 --prune-history DATE FILE\n"
                          "       %1 --help | --version\n"
                          "\n"
                          "Compacts, repairs and reports on Tavrel company database files (.tvl), and\n"
                          "copies a company between a file and a PostgreSQL server.\n"
                          "Without an option the window opens, with FILE selected when one is named.\n"
                          "\n"
                          "  --compact FILE  rewrite FILE without the room deleted records took\n"
                          "  --repair FILE   check FILE and rebuild it when it is damaged\n"
                          "  --report FILE   print the properties of FILE (also written to Brimle.txt)\n"
                          "  --copy SOURCE TARGET\n"
                          "                  copy the company SOURCE to TARGET, a new .tvl file or an\n"
                          "                  empty server database (postgresql://user@host:port/dbname)\n"
                          "  --prune-history DATE FILE\n"
                          "                  remove the changes made before DATE (YYYY-MM-DD) from the\n"
                          "                  history of changes of FILE, after a backup of it\n"
                          "  --help          print this text\n"
                          "  --version       print the version\n"
                          "\n"
                          "FILE may also be a company on a server (postgresql://user@host:port/dbname):\n"
                          "--compact has the server tidy its tables, --report lists each table's rows and\n"
                          "size, and --repair changes nothing: the server's own tools repair it.\n"
                          "\n"
                          "The options work without a window and end with status 0 when the work was\n"
                          "done, 1 when it failed and 2 when the command line was wrong.\n")
        .arg(name);
}

// Only Compact, Repair and Report on a file clean up leftovers first; Copy and PruneHistory go
// straight to their work.
int run(const Request& request, QTextStream& out, QTextStream& err)
{
    switch (request.action) {
    case Action::Window:
        break;
    case Action::Wrong:
        // Ends with Qt::flush rather than endl because usage() already ends in a newline.
        err << AppInfo::exeName() << ": " << request.problem << "\n\n" << usage() << Qt::flush;
        return 2;
    case Action::Help:
        out << usage() << Qt::flush;
        return 0;
    case Action::Version:
        // The version is printed as major.minor.revision after the executable's name.
        out << AppInfo::exeName() << ' ' << AppInfo::versionMajor() << '.' << AppInfo::versionMinor() << '.'
            << AppInfo::versionRevision() << Qt::endl;
        return 0;
    case Action::Copy:
        return copy(request.file, request.target, out, err);
    case Action::PruneHistory:
        // PruneHistory's file is made absolute by companyName; a server address passes unchanged.
        return tell(DatabaseTasks::PruneHistory(companyName(request.file), request.day), out, err);
    case Action::Compact:
    case Action::Repair:
    case Action::Report: {
        // A server company has no file beside which anything is left, nor a length.
        if (PgConnection::isServerName(request.file)) {
            // The 0 passed as the old size is not used for a server: Compact sends it to the
            // server branch, which measures sizes itself.
            if (request.action == Action::Compact)
                return tell(DatabaseTasks::Compact(request.file, 0), out, err);
            if (request.action == Action::Repair)
                return tell(DatabaseTasks::Repair(request.file), out, err);
            return report(request.file, out, err);
        }
        // Messages name the file as the window does: by its full path.
        // A missing or unreadable file gets the engine's own message, as in the window.
        const QFileInfo info(request.file);
        // info was read from the name as given; path is its absolute form, used in every message
        // below.
        const QString path = info.absoluteFilePath();
        // A compaction or repair cut off earlier leaves files beside this one; what they
        // were goes to the error stream, so a cron job's mail tells of it.
        const QString leftovers = Maintenance::describeLeftovers(Maintenance::CleanLeftovers(path), path);
        if (!leftovers.isEmpty())
            err << forTerminal(leftovers) << "\n" << Qt::endl;
        if (request.action == Action::Compact)
            return tell(DatabaseTasks::Compact(path, info.size()), out, err);
        if (request.action == Action::Repair)
            return tell(DatabaseTasks::Repair(path), out, err);
        return report(path, out, err);
    }
    }
    // Reached only by Window, which has no work here and leaves the switch by its break.
    return 2;
}
}
