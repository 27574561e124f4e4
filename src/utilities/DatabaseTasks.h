#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

class AppError;
class Database;
class Workspace;

// What Brimlet does to a company database file, apart from its window: the window and the
// command line both call these, so both say the same.
namespace DatabaseTasks {

// How an operation ended: the status panel's text and the message the user is shown (an
// information box when it succeeded, a plain box when it failed).
struct Outcome
{
    bool ok = false;
    QString status;
    QString message;
};

// An error as Brimlet shows it: its number, `between`, and its description.
QString errorText(const AppError& e, const char* between = " ");

// How the company is named in the status panel: the file's name, or "dbname on host".
QString shownName(const QString& path);

// The status panel's text while the work runs.
QString compactingText(const QString& path);
QString repairingText(const QString& path);

// Compacts the file; `oldSize` is its length before, for the message. A server company
// (`path` a server address) has its tables tidied by the server instead.
Outcome Compact(const QString& path, qint64 oldSize);
// Checks the file and rebuilds it when it is damaged. A server company is not touched: the
// outcome fails and says why.
Outcome Repair(const QString& path);

// Removes the changes made before `day` from the company's history of changes (on a file
// opened for this alone). The caller has a backup taken first.
Outcome PruneHistory(const QString& path, const QDate& day);

// Opens the file for the report, not exclusively, and read-only when the file is marked so.
// Throws AppError.
std::shared_ptr<Database> OpenForReport(Workspace& workspace, const QString& path);
// The report's lines: heading, every property, the size and the closing line. For a server
// company each table's rows and size come before the size, which is the database's.
QStringList ReportLines(Database& db, const QString& path, qint64 size);
// Writes the lines to `reportFile` in one step (a failure leaves the old report whole).
// Throws AppError.
void WriteReport(const QString& reportFile, const QStringList& lines);

// Where the report is written: "Brimle.txt" in the program's folder, or the user's
// data folder when the program's folder cannot be written.
QString ReportPath();

// Whole number with the regional digit grouping; 0 gives an empty text.
QString GroupedNumber(qint64 value);
// The file name part of a path, after the last "/" or "\".
QString GetBasename(const QString& fullpath);
}
