#include "StatementRun.h"
#include "database/company/CompanyDatabase.h"
#include "platform/Money.h"

std::vector<long> UnbalancedCustomers()
{
    auto rs = CompanyDatabase::openDb().OpenRecordset(
        QStringLiteral("SELECT i.CustomerId, total(i.GrandTotal), total(i.TotalPayments) FROM Invoices i "
                       "LEFT JOIN Customers c ON c.CustomerId = i.CustomerId GROUP BY i.CustomerId "
                       "ORDER BY c.CustomerId IS NULL, c.CustomerRef, i.CustomerId"),
        dbOpenForwardOnly, dbReadOnly);
    std::vector<long> customers;
    for (; !rs->Eof(); rs->MoveNext()) {
        if (Money::cents(rs->Field(1).toDouble() - rs->Field(2).toDouble()) != 0)
            customers.push_back(long(rs->Field(0).toLongLong()));
    }
    return customers;
}
