/*
 * Registers the payment window and the statement dialog with the shell's openers, each built
 * modally for the customer it is given.
 */
#include "PaymentOpeners.h"
#include "FrmPayments.h"
#include "FrmStatements.h"
#include "shell/Openers.h"

namespace PaymentOpeners {
void install()
{
    Openers::set(Openers::kPaymentOpen, [](QWidget* parent, long customerId) {
        FrmPayments w(parent);
        w.CustomerPick(customerId);
        return w.DataChanged;
    });
    Openers::set(Openers::kStatementPrint, [](QWidget* parent, long customerId) {
        FrmStatements w(parent);
        w.StatementPrint(customerId);
        // Printing statements never reports changed data to the opener.
        return false;
    });
}
}
