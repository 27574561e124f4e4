/*
 * Works out what a customer owes by reading each of the customer's invoices once, forward only.
 * Each invoice adds its grand total less its payments, both rounded to two places, with missing
 * figures counted as 0. Any exception is reported and the result becomes 0.
 */
#include "AccountBalance.h"
#include "database/company/CompanyDatabase.h"
#include "shell/Errors.h"
#include "shell/System.h"

double AccountBalanceGet(long CustomerId)
{
    try {
        auto rs = CompanyDatabase::openDb().OpenRecordset(
            QStringLiteral("Select GrandTotal, TotalPayments from Invoices where CustomerId = ?"), dbOpenForwardOnly,
            dbReadOnly, {qlonglong(CustomerId)});
        double balance = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            const QVariant total = rs->Field(0);
            const QVariant paid = rs->Field(1);
            // Each figure is rounded before the subtraction: a total of 12.346 and payments of
            // 2.001 add 12.35 - 2.00 = 10.35.
            balance += System::RoundTo(total.isNull() ? 0.0 : total.toDouble(), 2)
                - System::RoundTo(paid.isNull() ? 0.0 : paid.toDouble(), 2);
        }
        return balance;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY011"));
        return 0;
    }
}
