#pragma once
#include <QDate>
#include <QDateTime>
#include <optional>
#include <vector>

// One invoice of a customer as the payment window and the statement list it.
struct StatementRecord
{
    long InvoiceId = 0;
    double InvoiceNumber = 0;
    QDate InvoiceDate;
    double SubTotal = 0, TaxTotal = 0, TotalPayments = 0, GrandTotal = 0;
    double AmountPaid = 0;  // being allocated on screen; never stored from here
    double unpaid() const { return GrandTotal - TotalPayments; }
};

// The invoices of the customer last gathered, shared by the payment window and the
// statement. It always holds at least one element: with nothing found that is one empty
// element, so readers go by the row count, not by the size.
extern std::vector<StatementRecord> StatementRecords;

// The days of an ageing choice: 7, 30 or 60, and 0 (every invoice) for any other value.
int AgeingDays(std::optional<int> AgeIng);
// The latest invoice date an ageing of `days` (more than 0) keeps: now less the days, with
// the time of day, so an invoice dated exactly that many days ago is old enough.
QDateTime AgeingCutOff(int days);

// Gathers the customer's invoices into StatementRecords, highest invoice number first,
// the amounts rounded to cents (missing amounts count 0). ShowOpenItemsOnly keeps only
// invoices whose rounded total and rounded payments differ. AgeIng of 7, 30 or 60 keeps
// only invoices dated at least that many days before now; any other value keeps all.
// RecordCounter receives the number of invoices listed, CurrentCustomer.TotalInvoiced
// and TotalPaid their rounded totals and payments, *invoiceCount the number of all the
// customer's invoices, whatever the filters.
// On failure: reported, StatementRecords is one empty element, every count and total is
// 0, and the result is false.
bool StatementRecordsGet(long CustId, bool ShowOpenItemsOnly, int& RecordCounter,
                         std::optional<int> AgeIng = std::nullopt, long* invoiceCount = nullptr);
