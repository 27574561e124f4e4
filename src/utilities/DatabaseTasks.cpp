/*
 * Carries out maintenance on a company, either a file or a server database, and phrases each
 * result as an Outcome of success flag, status text and message, shared by the window and the
 * command line. Compact, Repair and PruneHistory each branch on whether the path is a server name.
 * Work on a file takes a backup through CompanyBackups first and hands the database password to
 * Maintenance or the workspace. A DbError from opening is rethrown in OpenCheck's explained form,
 * and any AppError is caught at the task's edge and turned into the message by errorText. The
 * report is split into opening, building lines and writing, which the caller chains.
 */
#include "DatabaseTasks.h"
#include "database/History.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/Layout.h"
#include "database/Maintenance.h"
#include "database/OpenCheck.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/ServerMaintenance.h"
#include "database/Workspace.h"
#include "database/company/CompanyBackups.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "platform/ProgramFolder.h"
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>

namespace {
// Zero for a missing path or a folder. GroupedNumber then leaves the size empty rather than
// showing a folder's length.
qint64 lengthOf(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// Rows saved and lost per table, one line each, for the repair's message.
QString tableLines(const QList<Maintenance::TableCount>& tables)
{
    QStringList lines;
    for (const Maintenance::TableCount& t : tables) {
        // A table the damaged file did not yield gets a line with no numbers at all, since its
        // count is unknown.
        if (t.unread) {
            lines << QStringLiteral("%1: not found in the damaged file, so how many rows it held is not known")
                         .arg(t.table);
            continue;
        }
        // Counts are grouped by the current locale, so 12345 shows as 12,345 where commas group
        // digits.
        QString line = QStringLiteral("%1: %2 saved, %3 lost")
                           .arg(t.table, QLocale().toString(qlonglong(t.saved)), QLocale().toString(qlonglong(t.lost)));
        // The aside part is added only when at least one row was set aside, and it names the
        // salvage table.
        if (t.aside > 0)
            line += QStringLiteral(", %1 kept aside in %2").arg(QLocale().toString(qlonglong(t.aside)),
                                                               QLatin1String(Layout::kSalvageTable));
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// The two flags are passed false, and the password is appended to the connect text as ";pwd=" plus
// the password. A DbError is rethrown as OpenCheck explains it, which callers catch as AppError.
std::shared_ptr<Database> openServerCompany(Workspace& workspace, const QString& uri)
{
    try {
        return workspace.OpenDatabase(uri, false, false, QStringLiteral(";pwd=") + PasswordVerifier::databasePassword());
    } catch (const DbError& e) {
        throw OpenCheck::explain(e, uri);
    }
}

// The server tidies its own tables; the sizes before and after show what it gave back.
DatabaseTasks::Outcome compactOnServer(const QString& uri)
{
    const QString name = DatabaseTasks::shownName(uri);
    qint64 before = 0, after = 0;
    try {
        auto workspace = Workspace::CreateWorkspace(QStringLiteral("wrkJet"), QStringLiteral("admin"), QString());
        auto db = openServerCompany(*workspace, uri);
        // Nobody else may work in the company while its tables are tidied.
        db->TakeAlone(QStringLiteral("compact the company"));
        // Measured immediately before and after the compaction, while nobody else is in the
        // company, so the difference is what the compaction gave back.
        before = ServerMaintenance::databaseSize(*db);
        ServerMaintenance::compact(*db);
        after = ServerMaintenance::databaseSize(*db);
        db->LeaveAlone();
        db->Close();
    } catch (const AppError& e) {
        // On failure the sizes are not reported; the message is the error alone.
        return {false, name + QStringLiteral(" was not compacted."), DatabaseTasks::errorText(e)};
    }
    // Status and message begin alike. The message adds "\r" and both sizes, and a size of 0 shows
    // as empty through GroupedNumber.
    return {true, name + QStringLiteral(" Compacted."),
            name + QStringLiteral(" Compacted.") + QLatin1Char('\r') + QStringLiteral("Old Size: ")
                + DatabaseTasks::GroupedNumber(before) + QStringLiteral(" New Size: ") + DatabaseTasks::GroupedNumber(after)};
}
}

namespace DatabaseTasks {

QString errorText(const AppError& e, const char* between)
{
    // With the default separator, error 75 described "X" gives "75 X".
    return QString::number(e.number()) + QLatin1String(between) + e.description();
}

QString compactingText(const QString& path)
{
    return QStringLiteral("Compacting ") + shownName(path) + QStringLiteral(" ...");
}

QString repairingText(const QString& path)
{
    return QStringLiteral("Repairing ") + shownName(path) + QStringLiteral(" ...");
}

QString shownName(const QString& path)
{
    // A file is shown by its last path part, so "/data/a.tvl" shows as "a.tvl"; a server address
    // is shown as PgConnection words it.
    return PgConnection::isServerName(path) ? PgConnection::displayName(path) : GetBasename(path);
}

// Fixed order for a file: a backup through CompanyBackups, then the compaction with path + "--" as
// its second file, then removal of that file.
Outcome Compact(const QString& path, qint64 oldSize)
{
    if (PgConnection::isServerName(path))
        return compactOnServer(path);
    const QString base = GetBasename(path);
    // The second file sits beside the company, as "/data/a.tvl--" for "/data/a.tvl".
    const QString backupName = path + QStringLiteral("--");
    CompanyBackups::takeBefore(path, QStringLiteral("compact"));
    try {
        Maintenance::CompactDatabase(path, backupName, PasswordVerifier::databasePassword());
    } catch (const AppError& e) {
        return {false, base + QStringLiteral(" was not compacted."), errorText(e)};
    }
    // Nothing to do when the copy is already gone or cannot be removed.
    QFile::remove(backupName);
    // New Size is the file's length after compaction; an oldSize of 0 prints as empty.
    return {true, base + QStringLiteral(" Compacted."),
            base + QStringLiteral(" Compacted.") + QLatin1Char('\r') + QStringLiteral("Old Size: ")
                + GroupedNumber(oldSize) + QStringLiteral(" New Size: ") + GroupedNumber(lengthOf(path))};
}

Outcome Repair(const QString& path)
{
    if (PgConnection::isServerName(path)) {
        // Nothing is opened or changed: a server keeps its database whole with its own tools.
        const QString name = shownName(path);
        // ok is false although nothing failed to run, so the window shows a plain box and the
        // command line exits with 1.
        return {false, name + QStringLiteral(" was not repaired."),
                PgConnection::withoutPassword(path)
                    + QStringLiteral(" is a company on a PostgreSQL server. A server database is repaired by the "
                                     "server's own tools (ask its administrator), not by Brimlet; nothing was "
                                     "changed. To keep a copy of the company in a file, copy it out with "
                                     "Brimlet --copy %1 FILE.tvl")
                          .arg(PgConnection::withoutPassword(path))};
    }
    const QString base = GetBasename(path);
    // Filled only by the try below; every failure returns before it is read.
    Maintenance::RepairResult result;
    // A damaged file gets none: the repair keeps it aside itself.
    CompanyBackups::takeBefore(path, QStringLiteral("repair"));
    try {
        result = Maintenance::RepairDatabase(path, PasswordVerifier::databasePassword());
    } catch (const AppError& e) {
        return {false, base + QStringLiteral(" was not repaired."), errorText(e)};
    }
    const QString status = base + QStringLiteral(" Repaired");
    // An undamaged file returns early with one line naming the full path, not the base name.
    if (!result.wasDamaged)
        return {true, status, path + QStringLiteral(" repaired successfully.")};
    // why may hold the layout problems, the template note, both, or nothing.
    QString why;
    if (!result.layoutProblems.isEmpty())
        why = QStringLiteral("It differed from a company file: ") + result.layoutProblems.join(QStringLiteral("; "))
              + QStringLiteral(".\n");
    if (result.companyFromTemplate)
        why += QStringLiteral("The company's own details could not be read, so the rebuilt file has those a new "
                              "company starts with. Enter your company's details again in Tavrel (Company "
                              "Details).\n");
    // The message names the damaged copy's path from the repair result, then one line per table
    // from tableLines, then how to read those numbers.
    return {true, status,
            path + QStringLiteral(" was damaged and has been rebuilt.\n") + why
                + QStringLiteral("The damaged original was kept as ") + result.damagedCopy
                + QStringLiteral(".\n\nRows saved and lost in each table:\n") + tableLines(result.tables)
                + QStringLiteral("\n\nWhere the damage hides how many rows a table had, the number lost is "
                                 "the least it can be. Rows kept aside were read but could not take their "
                                 "place (another row holds their number, or their values do not fit); "
                                 "they are kept in the table %1 with their values.")
                      .arg(QLatin1String(Layout::kSalvageTable))};
}

Outcome PruneHistory(const QString& path, const QDate& day)
{
    // Starts with ok false, so the catch only needs to set status and message.
    Outcome outcome;
    try {
        auto workspace = Workspace::CreateWorkspace(QStringLiteral("wrkJet"), QStringLiteral("admin"), QString());
        // A copy of the company as it was, before its history is cut short.
        if (!PgConnection::isServerName(path))
            CompanyBackups::takeBefore(path, QStringLiteral("prune-history"));
        std::shared_ptr<Database> db;
        try {
            // A file is opened with the first flag true, where OpenForReport passes false, so it
            // is opened for this task alone. A server goes through openServerCompany.
            db = PgConnection::isServerName(path)
                     ? openServerCompany(*workspace, path)
                     : workspace->OpenDatabase(path, true, false,
                                               QStringLiteral(";pwd=") + PasswordVerifier::databasePassword());
        } catch (const DbError& e) {
            // A DbError while opening becomes OpenCheck's explained error, which the outer catch
            // turns into the message.
            throw OpenCheck::explain(e, path);
        }
        // Soundness is checked only for a file; a server database skips requireSound.
        if (!db->onServer())
            OpenCheck::requireSound(*db);
        const long removed = History::pruneBefore(*workspace, *db, day);
        db->Close();
        outcome.ok = true;
        outcome.status = shownName(path);
        // A count of 1 gives "1 change"; any other count, 0 included, gives "%1 changes", as "0
        // changes". The day is shown in long date form.
        outcome.message = QStringLiteral("Removed %1 from the history of %2: every change made before %3.")
                              .arg(removed == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(removed),
                                   shownName(path), Formats::longDate(day));
    } catch (const AppError& e) {
        outcome.status = shownName(path);
        outcome.message = errorText(e);
    }
    return outcome;
}

std::shared_ptr<Database> OpenForReport(Workspace& workspace, const QString& path)
{
    // Not exclusive, so the report can be made while the file is only being read
    // elsewhere. A file marked read-only is opened for reading, which is all the report
    // needs.
    if (PgConnection::isServerName(path))
        return openServerCompany(workspace, path);
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    const QFileInfo info(path);
    // Read-only means none of the three write bits is set. A folder or missing path is not a file,
    // so it is opened with readOnly false and the engine's error tells of it.
    const bool readOnly = info.isFile() && !(info.permissions() & anyWrite);
    try {
        return workspace.OpenDatabase(path, false, readOnly,
                                      QStringLiteral(";pwd=") + PasswordVerifier::databasePassword());
    } catch (const DbError& e) {
        // In plain words, the same on the command line as in the window.
        throw OpenCheck::explain(e, path);
    }
}

QStringList ReportLines(Database& db, const QString& path, qint64 size)
{
    QStringList lines;
    const bool server = db.onServer();
    // The heading shows a server address through withoutPassword, or a file path as given, then
    // today's date in long form.
    lines << QStringLiteral("DATABASE REPORT")
          << (server ? PgConnection::withoutPassword(path) : path) + QStringLiteral(" as at: ")
                 + Formats::longDate(QDate::currentDate());
    // An unreadable property comes back with an empty value and still gets its line.
    for (const auto& [name, value] : db.Properties())
        lines << name + QStringLiteral(" = ") + value;
    if (server) {
        // A server has no file to measure: it is asked for the sizes, each table's too.
        for (const ServerMaintenance::TableSize& t : ServerMaintenance::tableSizes(db))
            lines << QStringLiteral("Table %1 = %2 rows, %3 bytes")
                         .arg(t.table, QLocale().toString(t.rows), QLocale().toString(t.bytes));
        // The size passed in is replaced by the database size from the server, so the 0 the
        // command line passes for a server is never shown.
        size = ServerMaintenance::databaseSize(db);
    }
    // What the history of changes takes, for a business deciding whether to prune it.
    try {
        // One change with one row reads "1 change, 1 row"; 3 changes with 40 rows read "3 changes,
        // 40 rows".
        const auto [sets, rows] = History::size(db);
        lines << QStringLiteral("History = %1 %2, %3 %4")
                     .arg(QLocale().toString(sets), sets == 1 ? QStringLiteral("change") : QStringLiteral("changes"),
                          QLocale().toString(rows), rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
    } catch (const AppError&) {
        // A failure here still leaves a "History = " line with nothing after it, and the rest of
        // the report is still made.
        lines << QStringLiteral("History = ");
    }
    // A size of 0 shows as "Size = " with nothing after it. An empty line then comes before the
    // closing line.
    lines << QStringLiteral("Size = ") + GroupedNumber(size) << QString() << QStringLiteral("END OF REPORT");
    return lines;
}

void WriteReport(const QString& reportFile, const QStringList& lines)
{
    // Written beside the old report and put in its place in one step.
    QSaveFile out(reportFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        throw AppError(75, QStringLiteral("Cannot write the report '%1': %2").arg(reportFile, out.errorString()));
    // Lines are joined by \n with a final \n and written as UTF-8; Text mode may turn each \n into
    // the platform's line ending.
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // A failed write makes commit fail too, so the write's own result needs no separate check.
    if (!out.commit())
        throw AppError(75, QStringLiteral("Cannot write the report '%1': %2").arg(reportFile, out.errorString()));
}

QString ReportPath() { return ProgramFolder::writableFile(QStringLiteral("Brimle.txt")); }

QString GroupedNumber(qint64 value)
{
    // Zero gives an empty text, which is how an unknown size shows in messages and in the report.
    return value == 0 ? QString() : QLocale().toString(value);
}

QString GetBasename(const QString& fullpath)
{
    QString path = fullpath;
    // Only one trailing "/" or "\" is dropped, so "C:\data\" gives "data".
    if (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The cut is after the later of the two separators. With neither present, lastIndexOf gives -1
    // and mid(0) returns the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}
}
