#pragma once
#include "database/company/BackupRestore.h"
#include <QString>
#include <functional>

// Putting a backup of the open company file in its place, and offering the newest good
// backup of a company file found damaged.
namespace CompanyRestore {

// Tells the user, through the message service, of a backup that could not be written.
void tellFailures();

// How a restored file is opened again: the main window sets its own open; without one the
// file is opened and made the open company as it is.
void setReopener(std::function<bool(const QString& path)> reopen);
// Opens `path` again that way; false (told) when it did not open.
bool reopen(const QString& path);

// Restores `chosen` in the place of the open company file: the windows on it are closed (a
// window whose user keeps unsaved changes stops it), the company as it is now is backed up
// and checked, the company is closed, the copy put in place in one step and opened again,
// and the user is told what was restored. False, with the reason told, when nothing was
// restored.
bool restore(const BackupRestore::Backup& chosen);

// After `path` was refused or closed as damaged: when a good backup of it is there, asks
// (with `lead`, what was wrong, first) whether to put it in the file's place, the damaged
// file kept beside it. `offered` is false when there was no good backup to offer.
struct Offer
{
    bool offered = false;
    bool restored = false;
    QString told;   // what to tell the user once the company is open again
};
Offer offerNewestBackup(const QString& path, const QString& lead);

// "14 Dec 2026 10:38:26" and the like: how a backup's time is shown.
QString whenText(const QDateTime& taken);
// "1,024 invoices, the last numbered 1042" / "no invoices".
QString invoicesText(const BackupRestore::Backup& b);
}
