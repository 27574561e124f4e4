#pragma once
#include "StatementChoice.h"
#include <vector>

// The customers whose invoices and payments do not balance to the cent, in order of
// customer reference (invoices of a customer no longer on file last). A sum that differs
// only by binary dust balances. With open items only or an ageing of 7, 30 or 60 days,
// only those of them whose statement has a row under that choice: an invoice old enough,
// and open when only open items are printed. Throws on database failures.
std::vector<long> UnbalancedCustomers(bool openItemsOnly = false, int ageing = 0);

// The customers of a statement run as at a day other than today, by customer reference:
// open items, those with an invoice open on the day (old enough under an ageing of 7, 30 or
// 60 days); balance forward, those who owed or were owed something at the start or the end
// of the period. Throws on database failures.
std::vector<long> CustomersOwingAsAt(const StatementChoice& choice, int ageing = 0);
