#pragma once
#include <vector>

// The customers whose invoices and payments do not balance to the cent, in order of
// customer reference (invoices of a customer no longer on file last). A sum that differs
// only by binary dust balances. With open items only or an ageing of 7, 30 or 60 days,
// only those of them whose statement has a row under that choice: an invoice old enough,
// and open when only open items are printed. Throws on database failures.
std::vector<long> UnbalancedCustomers(bool openItemsOnly = false, int ageing = 0);
