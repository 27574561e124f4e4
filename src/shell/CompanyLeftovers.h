#pragma once
#include "database/DbError.h"
#include "database/Maintenance.h"
#include <QString>

// What a compaction or repair that was cut off left beside a company file, dealt with as the
// file is opened: temporary files removed, a kept backup copy told of, and offered in the
// file's place when the file itself does not open.
namespace CompanyLeftovers {
// Before the open (while no connection of this program holds the file): removes the
// temporary files and returns what was found.
Maintenance::Leftovers clean(const QString& path);
// After a successful open: tells the user what was removed and of a kept backup copy.
void tell(const Maintenance::Leftovers& found, const QString& path);
// True when `failure` (the open's, as told to the user) is one a backup copy can mend: the
// file is damaged or no longer a company file. Not a file in use, another password, a
// read-only file or one made by a newer Tavrel.
bool backupMayHelp(const Maintenance::Leftovers& found, const DbError& failure);
// Tells the failure and asks whether to put the backup copy in the file's place. On Yes the
// failed file is kept aside and the copy put in its place; returns the name the failed file
// was kept under, or "" when the user said No. Throws AppError when the copy could not be
// put in place (the file is then as it was).
QString offerRestore(const Maintenance::Leftovers& found, const QString& path, const DbError& failure);
}
