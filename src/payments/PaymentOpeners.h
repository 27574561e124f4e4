#pragma once

// Registers the payment window with the shell's openers: "open payment" (for a customer).
namespace PaymentOpeners {
void install();
}
