#include "Customers.h"

CustomerRecord CurrentCustomer;

void CustomerInitialize() {}

bool CustomerGet(long) { return false; }
