#pragma once
#include "database/Database.h"
#include "database/Recordset.h"
#include "database/Workspace.h"
#include "database/company/CompanyDetailsRecord.h"
#include <QString>
#include <QStringList>
#include <memory>

// The open company database, shared by every window: replaced as a whole by the next
// successful open, so windows never work on two databases at once.
extern std::shared_ptr<Workspace> CompanyWorkspace;
extern std::shared_ptr<Database> CompanyDb;
extern std::unique_ptr<Recordset> CustomersView;
extern std::unique_ptr<Recordset> ProductsView;
extern std::unique_ptr<Recordset> InvoicesView;
extern QString RecentDatabases[4];

namespace CompanyDatabase {
// SQL of the kept record sets.
QString customersViewSql();
QString productsViewSql();
QString invoicesViewSql();

// A company database opened and read, not yet made the open one.
struct Opened
{
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Database> db;
    bool hasCompanyDetails = false;
    CompanyDetailsRecord details;
    std::unique_ptr<Recordset> customers, products, invoices;
};

// Opens the file exclusively with the database password, reads its company details and
// opens the kept record sets. Throws (DbError) when any of it fails; nothing global changes.
// When the company details table is empty, returns with hasCompanyDetails false and no
// record sets.
Opened open(const QString& path);
// Makes `opened` the open company database, releasing the previous one.
void install(Opened&& opened);
// Releases the open company database (no database open afterwards).
void closeAll();
// True when `path` names the file of the open company database, or the same address of
// the company on a server that is open (the file system is not asked about an address).
bool isOpenDatabase(const QString& path);

// The open company database; throws DbError(NotOpen) when none is open.
Database& openDb();

// A readable file whose name ends in "TVL" (any case); never a server's address.
bool isCompanyDatabaseFile(const QString& path);
// The sample database the program opens when there is nothing else: beside the program,
// or a working copy in the user's data folder when the program's folder is read-only.
QString sampleDatabasePath();
// Points the sample database elsewhere (tests); an empty path restores the installed one.
void setSampleDatabasePath(const QString& path);
// Copies the template to `target`, replacing a file of that name (never the open
// company database). Throws AppError on failure; the target is then left as it was.
void copyTemplate(const QString& templatePath, const QString& target);
}

// The list of the four most recently opened company databases ("DATABASE" /
// "LAST_OPENED_DATABASE0..3"; "-99" stands for an empty place).
namespace RecentList {
inline const QString kEmpty = QStringLiteral("-99");
// The stored list, position 0 first.
QStringList load();
// The list after opening `path` given the current list: `path` first, then those of the
// first three current entries that differ from it.
QStringList promote(const QStringList& current, const QString& path);
// Stores the non-empty entries of `list` (others keep their stored value).
void store(const QStringList& list);
}
