#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Compaction and repair of a company database file, done so that a failure never leaves
// the user with less than they had.
namespace Maintenance {

struct TableCount
{
    QString table;
    long saved = 0;   // rows copied into the rebuilt file
    long lost = 0;    // rows that could not be read
    long aside = 0;   // rows read but kept in the table of salvaged rows instead of their place
    bool unread = false;  // the table itself could not be found in the file: its rows are unknown
};

struct RepairResult
{
    bool wasDamaged = false;
    QString damagedCopy;        // where the damaged original was kept aside
    QList<TableCount> tables;
    QStringList layoutProblems;  // how the file differed from a company file's layout
    bool companyFromTemplate = false;  // no company row could be read: a new company's was put in
};

struct Leftovers
{
    QStringList removed;   // temporary files of a compaction, repair or purge that was cut off
    QString backup;        // the copy a compaction makes first ("<path>--"), when one is there
    QDateTime backupTime;  // when that copy was last written
};

// Looks beside `path` for what an interrupted compaction, repair or purge left: their
// temporary files (a purge's half-written backup copy among them) are removed, provided no
// other program has the file open (such work running now holds it); a backup copy made
// before compacting is never removed, only reported.
Leftovers CleanLeftovers(const QString& path);
// What the user is told of them: the temporary files removed, and a backup copy kept with
// its date. Empty when there was nothing.
QString describeLeftovers(const Leftovers& found, const QString& path);
// Puts the backup copy `backup` in the place of `path`, which is kept aside first as
// "<path>.damaged-YYYYMMDD-HHMMSS"; returns that name. The copy itself is moved, so it is
// not offered again. Throws AppError, with `path` as it was, when either step fails.
QString RestoreBackup(const QString& path, const QString& backup);

// Rewrites `path` without wasted space: the file is copied to `backup`, compacted into a
// temporary file beside it, the result checked (it opens, passes the integrity check,
// every table holds as many rows as before), then renamed over `path`; the backup is
// removed at the end. On failure `path` is unchanged. Throws DbError/AppError.
void CompactDatabase(const QString& path, const QString& backup, const QString& password);

// Checks the file; when it is damaged, rebuilds it from the schema with every row that can
// still be read, keeping the damaged original aside. Throws when the file cannot be read as
// a company database at all (it is then left untouched).
RepairResult RepairDatabase(const QString& path, const QString& password);
}
