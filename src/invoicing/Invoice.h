#pragma once
#include <QDate>
#include <QString>
#include <vector>

// One stored invoice line as loaded, with its computed total.
struct InvoiceLineRecord
{
    QString InvoiceLine;
    double Quantity = 0;     // 0 when stored without a quantity
    double UnitPrice = 0;
    bool Taxable = false;
    double LineTotal = 0;
};

// The invoice last initialised or loaded, shared by the invoice window, payments and
// printing. The payment window's list of a customer's invoices uses the same layout.
struct InvoiceRecord
{
    long InvoiceId = 0;
    double InvoiceNumber = 0;
    long CustomerId = 0;
    QDate InvoiceDate;
    double Discount = 0;        // percent, applied to every line
    double TaxRate = 0;         // percent; 0 = no tax
    int LineCount = 0;          // entries of InvoiceLines that hold lines
    int PaymentCount = 0;
    double TotalPayments = 0;
    double SubTotal = 0;
    double TaxTotal = 0;
    double GrandTotal = 0;
    double AmountPaid = 0;      // share of the payment being entered; never stored
    qint64 Version = 0;         // the row's version when read (Database::RowVersion)
};

extern InvoiceRecord CurrentInvoice;
extern std::vector<InvoiceLineRecord> InvoiceLines;

// Empties CurrentInvoice (dated today) and leaves one empty entry in InvoiceLines.
void InvoiceInitialize();

// Loads the invoice from the open company database and its lines, in the
// order they were written, into CurrentInvoice and InvoiceLines. The totals are computed
// again from the lines at the stored discount and tax rate, in cents as on paper;
// the stored totals are not used. No such invoice: a warning, false. An invoice without
// lines: a warning, true with LineCount 0.
bool InvoiceGet(long InvoiceId);
