/*
 * Builds a customer's account for a period from the Receivables figures plus two full scans. The
 * opening balance is as at the day before the period, and the closing ageing comes from
 * Receivables. Invoice rows and payments joined to their invoices are read in full and filtered by
 * date here. The collected movements are then sorted into the display order that Account promises.
 */
#include "BalanceForward.h"
#include "database/RowScan.h"
#include "platform/Money.h"
#include <algorithm>

namespace BalanceForward {
namespace {
// A column that gives no day number yields an invalid QDate, which within() rejects, so the row is
// skipped.
QDate dayOf(RowScan& rows, int column)
{
    qint64 day = 0;
    return rows.day(column, day) ? QDate::fromJulianDay(day) : QDate();
}

bool within(const QDate& d, const QDate& from, const QDate& to) { return d.isValid() && d >= from && d <= to; }
}

Account Load(Database& db, long customerId, const QDate& from, const QDate& to, Receivables::Basis basis)
{
    Account a;
    a.from = from;
    a.to = to;
    // Taken as at the day before `from`, so a movement dated on `from` is counted in the list and
    // not also in the opening balance.
    a.broughtForward = Receivables::BalanceAsAt(db, customerId, from.addDays(-1));
    const std::vector<Receivables::CustomerAgeing> end = Receivables::AgedReceivables(db, {to, basis, customerId, false});
    // When Receivables returns no row for the customer, atEnd keeps its defaults; the customer id
    // is set either way.
    if (!end.empty())
        a.atEnd = end.front();
    a.atEnd.customerId = customerId;

    {
        RowScan invoices(db, QStringLiteral("SELECT InvoiceNumber, InvoiceDate, GrandTotal FROM Invoices WHERE CustomerId = ?"),
                         {qlonglong(customerId)});
        while (invoices.next()) {
            const QDate date = dayOf(invoices, 1);
            if (!within(date, from, to))
                continue;
            const double total = Money::cents(invoices.number(2));
            // A negative total, such as -25.00, is listed as a Credit with amount -25.00, so
            // effect() lowers the balance by 25.
            a.movements.push_back({total < 0 ? Movement::Credit : Movement::Invoice, date, invoices.number(0), total});
        }
    }
    RowScan payments(db,
                     QStringLiteral("SELECT Invoices.InvoiceNumber, Invoices.InvoiceDate, Payments.PaymentDate, "
                                    "Payments.PaymentAmount FROM Payments INNER JOIN Invoices "
                                    "ON Invoices.InvoiceId = Payments.InvoiceId WHERE Invoices.CustomerId = ?"),
                     {qlonglong(customerId)});
    while (payments.next()) {
        const QDate invoiced = dayOf(payments, 1);
        const QDate paid = dayOf(payments, 2);
        // An undated invoice and its payments count on every day: they are brought forward.
        if (!invoiced.isValid())
            continue;
        // If the invoice is dated day 10 and the payment day 8, it counts on day 10; if the
        // payment is dated day 12, it counts on day 12.
        const QDate counts = paid.isValid() && paid > invoiced ? paid : invoiced;
        if (within(counts, from, to))
            a.movements.push_back({Movement::Payment, counts, payments.number(0), Money::cents(payments.number(3))});
    }
    // On the same date, invoices and credits come before payments, then rows go by invoice number;
    // std::sort is not stable, so rows equal in all three keys may swap.
    std::sort(a.movements.begin(), a.movements.end(), [](const Movement& x, const Movement& y) {
        if (x.date != y.date)
            return x.date < y.date;
        if ((x.kind == Movement::Payment) != (y.kind == Movement::Payment))
            return x.kind != Movement::Payment;
        return x.invoiceNumber < y.invoiceNumber;
    });
    return a;
}
}
