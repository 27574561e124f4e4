#pragma once
#include <QDate>
#include <QString>
#include <vector>

// One stored payment of an invoice, for a statement's payment history.
struct PaymentRecord
{
    long PaymentId = 0;
    long InvoiceId = 0;
    double PaymentAmount = 0;
    QDate PaymentDate;            // invalid when stored without a date
    QString CreditCardNumber;
    QString CardHoldersName;
};

// The payments of the invoice last loaded by PaymentsGet.
extern std::vector<PaymentRecord> PaymentRecords;

// Loads the invoice's payments in stored order into PaymentRecords. False when it has
// none (PaymentRecords then keeps what it held) or on failure ("PAY012", reported).
bool PaymentsGet(long InvoiceId);
