#pragma once
#include "StatementRecords.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Spreading one payment over a customer's invoices and storing it.

// An amount cell read the plain way: leading blanks, an optional sign, digits with one
// period as decimal point; reading stops at the first character that cannot continue
// the number, and text without a leading number is 0. "$1,200.00" is therefore 0,
// "12.5abc" 12.5.
double PlainAmount(const QString& text);

// Where the allocation stands.
struct Allocation
{
    double allocated = 0;    // sum of the non-zero AmountPaid
    double unallocated = 0;  // payment less allocated, each rounded to cents first
    bool any = false;        // some AmountPaid is not 0
    bool adjustment = false; // some AmountPaid is negative: a reason must be given
    bool postable = false;   // something allocated and nothing left over
};

// The payment amount counts when it reads as a regional number (currency sign and
// grouping allowed), else it is 0.
Allocation AllocationCompute(const QString& paymentAmountText, const std::vector<StatementRecord>& rows);

// Allocates every listed invoice its whole unpaid amount.
void AutoFill(std::vector<StatementRecord>& rows);

// The first entry that stops a posting.
struct PaymentFault
{
    enum Field { Amount, Type, Date, Cell } field;
    int row = -1;  // grid row of a bad cell, else -1
    QString message;
    long helpContext = 0;
};

// Checks the entries in the order the user is told about them: payment amount present
// and a number, a reason when an allocation is negative, payment date present and a real
// date, then the visible amount cells from the top (an empty cell is fine). Empty means
// no characters at all; blanks count as text.
std::optional<PaymentFault> PaymentCheck(const QString& amountText, const QString& typeText, const QString& dateText,
                                         bool adjustmentEntered, const QStringList& cellTexts);

// Sum of the invoice's stored payments, 0 when it has none. Throws DbError on failure,
// so that no total is ever written from a sum that could not be read.
double PaymentsGetTotal(long InvoiceId);

// The payment amount as typed (not rounded) must equal the allocated total rounded to
// cents.
bool PaymentsBalance(const QString& paymentAmountText, double allocated);

// Stores one payment row per element with a non-zero AmountPaid, in array order, with
// the payment text and, when valid, the payment date; then rewrites each such invoice's
// TotalPayments as the sum of all its payments. One transaction on CompanyWorkspace: on
// any failure nothing is stored, and the error (DbError) is thrown again.
void PaymentsPostWrite(const QString& paymentText, const QDate& paymentDate, const std::vector<StatementRecord>& rows);
