/*
 * Reads one invoice's stored payments into the shared PaymentRecords list, in payment id order.
 * The rows are collected in a local vector and moved in only when there is at least one, so a scan
 * that throws part way leaves the earlier list untouched.
 */
#include "PaymentRecords.h"
#include "database/company/CompanyDatabase.h"
#include "shell/Errors.h"

std::vector<PaymentRecord> PaymentRecords;

bool PaymentsGet(long InvoiceId)
{
    try {
        auto rs = CompanyDatabase::openDb().OpenRecordset(
            QStringLiteral("SELECT PaymentId, InvoiceId, PaymentAmount, PaymentDate, CreditCardNumber, CardHoldersName "
                           "FROM Payments WHERE InvoiceId = ? ORDER BY PaymentId"),
            dbOpenForwardOnly, dbReadOnly, {qlonglong(InvoiceId)});
        std::vector<PaymentRecord> rows;
        for (; !rs->Eof(); rs->MoveNext()) {
            PaymentRecord p;
            p.PaymentId = long(rs->Field(0).toLongLong());
            p.InvoiceId = long(rs->Field(1).toLongLong());
            p.PaymentAmount = rs->Field(2).toDouble();
            p.PaymentDate = rs->Field(3).toDate();
            p.CreditCardNumber = rs->Field(4).toString();
            p.CardHoldersName = rs->Field(5).toString();
            rows.push_back(std::move(p));
        }
        // An invoice without payments returns here, before the assignment, so PaymentRecords still
        // holds the rows of whichever invoice was loaded before.
        if (rows.empty())
            return false;
        PaymentRecords = std::move(rows);
        return true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY012"));
        return false;
    }
}
