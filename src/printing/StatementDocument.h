#pragma once
#include "DocumentHeader.h"
#include "payments/BalanceForward.h"
#include "payments/PaymentRecords.h"
#include "payments/StatementChoice.h"
#include "payments/StatementRecords.h"
#include <map>
#include <vector>

class PrintEngine;

// Everything a printed statement shows besides the company details.
struct StatementDocumentData
{
    DocumentParties parties;
    // The invoices the ageing choice kept, highest number first, amounts in cents.
    std::vector<StatementRecord> rows;
    // The payments of each listed invoice by invoice id; read only for the payment history.
    std::map<long, std::vector<PaymentRecord>> payments;
    // Invoiced less paid over every listed invoice, in cents, open or not.
    double totalDue = 0;
    // The ageing choice in days (7, 30 or 60; 0: every invoice) and, with one, what the
    // customer owes over all invoices, in cents; the footer then shows both.
    int ageing = 0;
    double accountBalance = 0;
    // Which statement: today's, open items as at a day (its rows are the invoices open then,
    // with their payments then), or balance forward over a period.
    StatementChoice choice;
    // Balance forward: the period with its balance brought forward and its movements.
    BalanceForward::Account account;
    // Statements as at a day other than today and balance forward ones show the ageing as at
    // their day under the rows.
    bool showAgeing = false;
    Receivables::CustomerAgeing agedAtDay;
};

// Reads the customer's invoices (every one the ageing setting keeps), the customer with
// the addresses and, with the payment history on, the payments. False (the loaders have
// said why) when the invoices cannot be read or the customer is not there.
bool StatementDocumentLoad(long CustomerId, StatementDocumentData& into, const StatementChoice& choice = {});

// Lays the statement out from a fresh page numbered 1: header, one row per invoice (open
// ones only under Print Open Items Only) with its payments under it when the history is
// on, page breaks with the header again, and the messages and total due at the foot of
// the last page, in a box that ends at the bottom margin. Under an ageing choice the foot
// also says which invoices are listed and gives the account balance. The print job is
// left open.
void StatementDocumentLayout(PrintEngine& engine, const StatementDocumentData& data);

// Loads the customer's statement and lays it out; nothing is printed when it cannot be
// loaded. `newPage`: start it on a new page of the surface (a later statement of a run).
// True when something was laid out.
bool StatementDocumentPrint(PrintEngine& engine, long CustomerId, bool newPage = false,
                            const StatementChoice& choice = {});

// The statements of these customers in one job, each from a new page numbered from 1;
// ends the job when printing. `progress` (optional) hears after each customer how many
// are done and may return false to stop the run there; the caller then throws away what
// was laid out, as a part of a run would pass for the whole.
void StatementsPrint(PrintEngine& engine, const std::vector<long>& customers,
                     const std::function<bool(int done, int total)>& progress = {}, const StatementChoice& choice = {});
