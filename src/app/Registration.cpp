#include "Registration.h"
#include "invoicing/InvoiceOpeners.h"
#include "payments/PaymentOpeners.h"

namespace Registration {
void install()
{
    InvoiceOpeners::install();
    PaymentOpeners::install();
}
}
