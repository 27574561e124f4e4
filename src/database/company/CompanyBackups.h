#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

class Database;

// Backups of a company file, taken by the program itself: when the company is opened (once a
// day), when it is closed after changes, and before any work that changes much at once. Each
// is a copy made with SQLite's online backup into a folder of the company's own, readable by
// the owner alone, checked with the engine's integrity check before it takes its name, and
// kept by BackupRetention. A company on a server takes none: the server keeps its own.
//
// Taking one only copies the file while the caller waits; the check runs on a thread of its
// own. A backup that cannot be written never stops the work: the first failure of a run is
// told through the teller, later ones are not. A company file that is itself at fault
// (damaged, not a company file, held by another program) gets no backup and no word of it
// here: the work it was taken for meets that fault and tells it.
namespace CompanyBackups {

// Before work that changes much of the company at once, outside any transaction (what is
// copied is what is committed). `reason` says which ("purge", "repair", "compact", "import",
// "copy to server") and becomes part of the backup's name.
void takeBefore(Database& db, const QString& reason);
// The same for a company file that no program holds open, named by its path.
void takeBefore(const QString& path, const QString& reason);

// After the company was opened: a backup unless one was taken at an open today. From here on
// this connection's changes are counted for takeAtClose.
void takeAtOpen(Database& db);
// Before the company is closed: a backup when this connection changed it since it was opened
// or last backed up. Nothing for a damaged file.
void takeAtClose(Database& db);
// Whether opening and closing take backups (the program turns this on at start).
void setAutomatic(bool on);

// A backup that has to exist before going on (a restore keeps the current file first):
// written and checked before it returns its path. Throws AppError when it could not be made.
QString takeNow(Database& db, const QString& reason);

// Where backups go: the folder chosen in the options, else `backups` in the user's data
// folder; below it one folder per company file, named after the file and its full path, so
// two companies in files of the same name never mix.
QString defaultRoot();
QString chosenRoot();
void setChosenRoot(const QString& folder);   // empty: the default
QString rootFolder();
QString folderFor(const QString& companyPath);

// A backup's file name: when it was taken (so names sort by time), a number when several
// fall in one second, and why. parseName reads one back; false for a file that is no backup.
QString fileName(const QDateTime& taken, int n, const QString& reason);
bool parseName(const QString& fileName, QDateTime* taken, int* n, QString* reason);
// Why a backup was taken, in words: "when opened", "before purge", ...
QString reasonText(const QString& reason);

// Who tells the user of a backup that could not be written (the program's message service).
using Teller = std::function<void(const QString& message)>;
void setTeller(Teller teller);
// Lets the next failure be told again (tests: one run each).
void resetTold();

// The clock backups are named and kept by (tests fix it); an empty one is the system's.
void setClock(std::function<QDateTime()> clock);
QDateTime now();

// Waits for every check still running and tells a failure among them.
void waitUntilChecked();
}
