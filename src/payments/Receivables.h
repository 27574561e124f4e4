#pragma once
#include <QDate>
#include <QString>
#include <array>
#include <vector>

class Database;

// What customers owed on a given day, and for how long. Every figure of the aged
// receivables report and of statements as at a date comes from AgedReceivables, so they
// cannot disagree with each other.
//
// As at a day D an invoice counts when it is dated on or before D, with the payments on it
// dated on or before D (a payment never counts before its invoice exists; one without a date
// counts with its invoice; an invoice without a date counts on every day). Each invoice owes
// its total in cents less its payments in cents; a credit note owes a negative amount.
namespace Receivables {

// How old an amount is: from the day it falls due by the customer's payment terms, or from
// the invoice's own date.
enum class Basis { DueDate, InvoiceDate };

// The columns of the ageing, in the order the report shows them.
enum Bucket { Current = 0, Days1To30, Days31To60, Days61To90, Over90, BucketCount };
// "Current", "1-30", "31-60", "61-90", "Over 90".
QString bucketCaption(int bucket);
// The column of an amount `days` old (0 or less: current).
int bucketOf(qint64 days);

// The day an invoice falls due under a payment term as the user typed it: "N days" or
// "Net N" (any number) adds N days; "End of month" is the last day of the invoice's month,
// "End of month following" (or "next") that of the month after; anything else, cash and
// no term at all, is due on the invoice's date.
QDate DueDate(const QDate& invoiceDate, const QString& paymentTerm);

// One invoice with something owing (or owed to the customer) as at the day.
struct OpenItem
{
    long invoiceId = 0;
    double invoiceNumber = 0;
    QDate invoiceDate;   // invalid for an invoice without a date
    QDate dueDate;
    double total = 0;    // the invoice total, in cents
    double paid = 0;     // its payments as at the day, in cents
    double open = 0;     // total less paid
    qint64 days = 0;     // its age on the day by the basis asked
    int bucket = Current;
    bool isCredit() const { return open < 0; }
};

struct CustomerAgeing
{
    long customerId = 0;
    QString customerRef, customerName, paymentTerm;
    // What the customer owes, by age; amounts owed to the customer (credit notes not used
    // up, payments beyond an invoice's total) are in `credit`, never in a bucket.
    std::array<double, BucketCount> buckets{};
    double credit = 0;
    double total() const;   // the customer's balance as at the day, in cents
    // Filled when asked: the open invoices, oldest first.
    std::vector<OpenItem> items;
};

struct Request
{
    QDate asAt = QDate::currentDate();
    Basis basis = Basis::DueDate;
    long customerId = 0;   // one customer, or every customer when 0 or less
    bool withItems = false;
};

// Every customer with something open as at the day (a customer whose open items cancel
// out is kept), by customer id; a customer with nothing open is left out. Throws DbError.
std::vector<CustomerAgeing> AgedReceivables(Database& db, const Request& request);

// The customer's balance as at the day, in cents.
double BalanceAsAt(Database& db, long customerId, const QDate& asAt);

// The sum of the rows, column by column, in cents.
CustomerAgeing Totals(const std::vector<CustomerAgeing>& rows);
}
