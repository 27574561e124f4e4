/*
 * Picks the customers for a statement run. UnbalancedCustomers sums each customer's invoice totals
 * and payments in SQL and keeps those whose difference rounds to a non-zero amount. When a filter
 * is chosen, it then drops customers with no invoice that their statement would list.
 * CustomersOwingAsAt instead asks AgedReceivables about the day, and for balance forward also the
 * day before the period, then orders the customers it found by reference.
 */
#include "StatementRun.h"
#include "Receivables.h"
#include "StatementRecords.h"
#include "database/company/CompanyDatabase.h"
#include "platform/Money.h"
#include "platform/TextOrder.h"
#include <algorithm>
#include <map>
#include <unordered_set>

namespace {
double cents(const QVariant& v) { return Money::cents(v.isNull() ? 0.0 : v.toDouble()); }

// The customers with at least one invoice that their statement lists as a row under the
// choice (the same tests as the statement's own).
std::unordered_set<long> customersWithRows(bool openItemsOnly, int days)
{
    const QVariant cutOff = days > 0 ? QVariant(AgeingCutOff(days)) : QVariant();
    auto rs = CompanyDatabase::openDb().OpenRecordset(
        QStringLiteral("SELECT CustomerId, GrandTotal, TotalPayments, InvoiceDate <= ? FROM Invoices"),
        dbOpenForwardOnly, dbReadOnly, {cutOff});
    std::unordered_set<long> customers;
    for (; !rs->Eof(); rs->MoveNext()) {
        // The ageing and open-item tests here match those in StatementRecordsGet, so the customers
        // chosen are the ones whose statement lists a row.
        if (days > 0 && !rs->Field(3).toBool())
            continue;
        if (openItemsOnly && cents(rs->Field(1)) == cents(rs->Field(2)))
            continue;
        customers.insert(long(rs->Field(0).toLongLong()));
    }
    return customers;
}
}

std::vector<long> UnbalancedCustomers(bool openItemsOnly, int ageing)
{
    auto rs = CompanyDatabase::openDb().OpenRecordset(
        QStringLiteral("SELECT i.CustomerId, coalesce(sum(i.GrandTotal), 0), coalesce(sum(i.TotalPayments), 0) FROM Invoices i "
                       "LEFT JOIN Customers c ON c.CustomerId = i.CustomerId GROUP BY i.CustomerId, c.CustomerId "
                       "ORDER BY c.CustomerId IS NULL, c.CustomerRef, i.CustomerId"),
        dbOpenForwardOnly, dbReadOnly);
    std::vector<long> customers;
    for (; !rs->Eof(); rs->MoveNext()) {
        // The difference is rounded before the test, so a sum off by a tiny binary fraction counts
        // as balanced.
        if (Money::cents(rs->Field(1).toDouble() - rs->Field(2).toDouble()) != 0)
            customers.push_back(long(rs->Field(0).toLongLong()));
    }
    const int days = AgeingDays(ageing);
    // With no filter, the second query over every invoice is skipped.
    if (!openItemsOnly && days == 0)
        return customers;
    // A statement without a row under the choice would say nothing but a total of 0.00.
    const std::unordered_set<long> withRows = customersWithRows(openItemsOnly, days);
    // Removing in place keeps the reference order from the first query.
    std::erase_if(customers, [&](long c) { return !withRows.contains(c); });
    return customers;
}

std::vector<long> CustomersOwingAsAt(const StatementChoice& choice, int ageing)
{
    Database& db = CompanyDatabase::openDb();
    const QDate day = choice.day();
    // Ageing applies only to open-item statements; balance forward always uses 0.
    const int days = choice.kind == StatementChoice::OpenItem ? AgeingDays(ageing) : 0;
    // Keyed by id, so a customer found as at both days appears once.
    std::map<long, QString> refs;
    const auto add = [&](const QDate& asAt) {
        // Items are only requested when ageing needs their invoice dates.
        for (const Receivables::CustomerAgeing& c : Receivables::AgedReceivables(db, {asAt, Receivables::Basis::DueDate, 0, days > 0})) {
            const bool listed = days == 0 || std::any_of(c.items.begin(), c.items.end(), [&](const Receivables::OpenItem& i) {
                // The age is tested against the statement's day less the days, by date alone and
                // without the time of day.
                return i.invoiceDate.isValid() && i.invoiceDate <= day.addDays(-days);
            });
            if (listed)
                refs.emplace(c.customerId, c.customerRef);
        }
    };
    add(day);
    if (choice.kind == StatementChoice::BalanceForward)
        add(choice.from.addDays(-1));
    std::vector<long> ids;
    std::vector<QStringView> texts;
    for (const auto& [id, ref] : refs) {
        ids.push_back(id);
        texts.emplace_back(ref);
    }
    std::vector<long> sorted;
    // ascending gives the positions of texts in folded text order, which index ids in the same
    // order.
    for (int i : TextOrder::ascending(texts, TextOrder::Units::Folded))
        sorted.push_back(ids[size_t(i)]);
    return sorted;
}
