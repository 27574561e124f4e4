#pragma once
#include <QString>

class Recordset;

// One customer, as the customer window, the invoice editor, payments, statements,
// printing and reports share it.
struct CustomerRecord
{
    long CustomerId = -99;        // -99: none, or not yet stored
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
