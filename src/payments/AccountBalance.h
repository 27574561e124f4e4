#pragma once

// What the customer owes: over all the customer's invoices, the invoice total less the
// payments on it, each rounded to cents (missing figures count 0). 0 for a customer
// without invoices, and 0 after a failure, which is reported.
double AccountBalanceGet(long CustomerId);
