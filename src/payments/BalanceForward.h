#pragma once
#include "Receivables.h"
#include <QDate>
#include <vector>

class Database;

// A customer's account over a period: the balance brought forward from the day before it,
// each invoice, credit note and payment dated in it, and the balance and ageing at its end,
// all from the one reckoning of Receivables. A payment counts from its own date, or from its
// invoice's date when that is later or it has none, as Receivables counts it.
namespace BalanceForward {
struct Movement
{
    enum Kind { Invoice, Credit, Payment };
    Kind kind = Invoice;
    QDate date;
    double invoiceNumber = 0;
    double amount = 0;   // in cents: an invoice's total (negative for a credit note), or a payment
    // What it does to the balance.
    double effect() const { return kind == Payment ? -amount : amount; }
};

struct Account
{
    QDate from, to;
    double broughtForward = 0;          // the balance as at the day before `from`
    std::vector<Movement> movements;    // by date, invoices before payments, then by number
    Receivables::CustomerAgeing atEnd;  // the balance (total()) and ageing as at `to`
};

// Throws DbError.
Account Load(Database& db, long customerId, const QDate& from, const QDate& to,
             Receivables::Basis basis = Receivables::Basis::DueDate);
}
