#pragma once

// Lets the windows below printing print: invoices through the openers, statements
// through the statement dialog.
namespace PrintOpeners {
void install();
}
