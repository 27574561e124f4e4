#pragma once

// Lets the windows below printing print: invoices through the openers, statements
// through the statement dialog. At start-up: also clears away the e-mail attachments of
// earlier sessions.
namespace PrintOpeners {
void install();
}
