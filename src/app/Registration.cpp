/*
 * Installs the invoice, payment and print openers, in that order.
 */
#include "Registration.h"
#include "invoicing/InvoiceOpeners.h"
#include "payments/PaymentOpeners.h"
#include "printing/PrintOpeners.h"

namespace Registration {
void install()
{
    InvoiceOpeners::install();
    PaymentOpeners::install();
    PrintOpeners::install();
}
}
