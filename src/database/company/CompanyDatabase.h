#pragma once
#include "database/Database.h"
#include "database/Recordset.h"
#include "database/Workspace.h"
#include <QString>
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
}
