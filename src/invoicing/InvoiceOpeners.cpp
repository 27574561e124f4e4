/*
 * Registers three invoice openers; each builds an invoice window on the stack, runs one action on
 * it and returns whether that action changed data.
 */
#include "InvoiceOpeners.h"
#include "FrmInvoices.h"
#include "shell/Openers.h"

namespace InvoiceOpeners {
void install()
{
    // A new invoice needs no id, so the second argument is ignored.
    Openers::set(Openers::kInvoiceNew, [](QWidget* parent, long) {
        FrmInvoices w(parent);
        w.InvoiceNew();
        return w.DataChanged;
    });
    Openers::set(Openers::kInvoiceOpen, [](QWidget* parent, long id) {
        FrmInvoices w(parent);
        w.InvoicePick(id);
        return w.DataChanged;
    });
    Openers::set(Openers::kInvoiceDelete, [](QWidget* parent, long id) {
        FrmInvoices w(parent);
        w.InvoiceDelete(id);
        return w.DataChanged;
    });
}
}
