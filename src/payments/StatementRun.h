#pragma once
#include <vector>

// The customers whose invoices and payments do not balance to the cent, in order of
// customer reference (invoices of a customer no longer on file last). A sum that differs
// only by binary dust balances. Throws on database failures.
std::vector<long> UnbalancedCustomers();
