#pragma once
#include <QString>

class Recordset;

// One customer, as the customer window, the invoice editor, payments, statements,
// printing and reports share it.
struct CustomerRecord
{
    long CustomerId = -99;        // -99: none, or not yet stored
    qint64 Version = 0;   // the row's version when read (Database::RowVersion)
    QString CustomerRef;
    QString CustomerName;
    double CreditLimit = 0;
    double Discount = 0;          // percent, 0..100
    long BillingAddressId = 0;    // 0: none
    long ShippingAddressId = 0;   // 0: none
    long PtermId = -99;           // -99: none
    QString PaymentTerm;          // filled by CustomerGet only
    double TotalInvoiced = 0;     // kept by the statement gathering, not touched here
    double TotalPaid = 0;
};

extern CustomerRecord CurrentCustomer;

// Empties CurrentCustomer; TotalInvoiced and TotalPaid keep their values.
void CustomerInitialize();

// Loads the customer from the kept customers list (CustomersView, as last requeried)
// into CurrentCustomer. When no such customer is listed: a warning, false.
bool CustomerGet(long CustomerId);

// The reference a customer of this name would be offered: the blank-free name in
// capitals, cut to 6, then 7, ... 12 characters, the first that no other customer uses
// (the customer CustomerId itself never conflicts). Empty when the name is blank or
// every candidate is taken.
QString CustomerDefaultRef(const QString& name, long CustomerId);

// True when a customer other than CustomerId already has this reference (any case). A
// failure to count is reported, gives false and sets *failed: the reference is unchecked.
bool CustomerRefTaken(const QString& ref, long CustomerId, bool* failed = nullptr);

// The reference as it is stored: without surrounding blanks, in capitals.
QString CustomerRefClean(const QString& ref);

// Number of invoices of the customer; -1 (already reported) when it cannot be read.
long CustomerInvoiceCount(long CustomerId);

// Writes c into `table` (the Customers table opened for update): a new row, or the row
// of c.CustomerId when existing. Address ids of 0 and a payment term of -99 are left
// out. Returns the row's key. When that row is no longer there, throws
// DbError(RecordDeleted) and writes nothing.
long CustomerWrite(Recordset& table, const CustomerRecord& c, bool existing);

// Removes the customer's row; its address rows stay. Refused with DbError(RowChanged) when
// another user changed or deleted it since `version` was read; `ref` names it then.
void CustomerRowDelete(long CustomerId, qint64 version, const QString& ref);
