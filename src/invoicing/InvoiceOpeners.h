#pragma once

// Registers the invoice editor with the shell's openers: "new invoice", "open invoice"
// and "delete invoice".
namespace InvoiceOpeners {
void install();
}
