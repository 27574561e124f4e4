/*
 * Works out what each customer owed as at a day and how old each amount is, and the due day
 * implied by a payment-term text. AgedReceivables loads the customers first, parsing each distinct
 * term text once. It then scans the invoices with their payments up to the day and rounds each
 * amount to cents. Invoices that net to zero are skipped; each remaining amount goes into an age
 * bucket, or into credit when negative. BalanceAsAt and Totals are built on its result, and
 * DueDate applies the same term parsing on its own.
 */
#include "Receivables.h"
#include "database/RowScan.h"
#include "database/Value.h"
#include "platform/Money.h"
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <unordered_map>

namespace Receivables {
namespace {

// A payment term reduced to the rule that gives the due day.
struct TermRule
{
    int days = 0;
    int months = 0;           // months on from the invoice's month, when endOfMonth
    bool endOfMonth = false;
};

TermRule ruleOf(const QString& term)
{
    const QString t = term.toLower();
    TermRule r;
    // An end-of-month wording wins over any number in the text: "net 30 eom" gives the month end,
    // not 30 days.
    static const QRegularExpression endOfMonth(QStringLiteral("\\bend of (the )?month\\b|\\beom\\b"));
    if (endOfMonth.match(t).hasMatch()) {
        r.endOfMonth = true;
        // "following" or "next" anywhere in the text moves to the month after, so months is only
        // ever 0 or 1.
        r.months = (t.contains(QLatin1String("following")) || t.contains(QLatin1String("next"))) ? 1 : 0;
        return r;
    }
    // Only the first run of up to four digits counts, so "2/10 net 30" gives 2 days; text without
    // digits gives 0 days, due on the invoice day.
    static const QRegularExpression number(QStringLiteral("(\\d{1,4})"));
    const QRegularExpressionMatch m = number.match(t);
    if (m.hasMatch())
        r.days = m.captured(1).toInt();
    return r;
}

QDate dueBy(const TermRule& r, const QDate& invoiceDate)
{
    // An invalid invoice date is returned as it is rather than shifted.
    if (!invoiceDate.isValid())
        return invoiceDate;
    if (!r.endOfMonth)
        return invoiceDate.addDays(r.days);
    const QDate month = invoiceDate.addMonths(r.months);
    // addMonths keeps the day within the target month, and daysInMonth then moves it to that
    // month's last day; a January invoice with months 1 is due on the last day of February.
    return QDate(month.year(), month.month(), month.daysInMonth());
}

// The due day of an invoice day, as a Julian day. Month ends are worked out once for each
// invoice day and rule: a million invoices fall on a few thousand days.
qint64 dueDay(const TermRule& r, qint64 invoiceDay, std::unordered_map<qint64, qint64>& monthEnds)
{
    if (!r.endOfMonth)
        return invoiceDay + r.days;
    // Because months is 0 or 1, the key keeps the two rules apart for the same day: day 2460000
    // gives keys 9840000 and 9840001.
    const auto [at, added] = monthEnds.try_emplace(invoiceDay * 4 + r.months, 0);
    if (added)
        at->second = dueBy(r, QDate::fromJulianDay(invoiceDay)).toJulianDay();
    return at->second;
}

// The customers as the report names them, with the rule of their payment term.
struct CustomerFacts
{
    QString ref, name, term;
    TermRule rule;
};

std::unordered_map<long, CustomerFacts> customerFacts(Database& db, long customerId)
{
    QString sql = QStringLiteral(
        "SELECT Customers.CustomerId, Customers.CustomerRef, Customers.CustomerName, PaymentTerms.PaymentTerm "
        "FROM Customers LEFT JOIN PaymentTerms ON PaymentTerms.PtermId = Customers.Ptermid");
    QVariantList params;
    // A positive id limits the query to that customer; 0 or less reads every customer.
    if (customerId > 0) {
        sql += QStringLiteral(" WHERE Customers.CustomerId = ?");
        params << qlonglong(customerId);
    }
    RowScan rows(db, sql, params);
    std::unordered_map<long, CustomerFacts> facts;
    // Many customers share a few terms: each text is read into a rule once.
    QHash<QString, TermRule> rules;
    while (rows.next()) {
        CustomerFacts f{rows.text(1), rows.text(2), rows.text(3), {}};
        const auto known = rules.constFind(f.term);
        // The first customer with a term text parses it, and later customers with the same text
        // reuse the cached rule.
        f.rule = known != rules.constEnd() ? *known : *rules.insert(f.term, ruleOf(f.term));
        facts.emplace(long(rows.integer(0)), std::move(f));
    }
    return facts;
}
}

QString bucketCaption(int bucket)
{
    // Any value that is not one of the first four buckets, BucketCount included, is captioned
    // "Over 90".
    switch (bucket) {
    case Current:
        return QStringLiteral("Current");
    case Days1To30:
        return QStringLiteral("1-30");
    case Days31To60:
        return QStringLiteral("31-60");
    case Days61To90:
        return QStringLiteral("61-90");
    default:
        return QStringLiteral("Over 90");
    }
}

int bucketOf(qint64 days)
{
    // Bounds are inclusive at the top: 30 days is "1-30" and 31 is "31-60"; a negative age (not
    // yet due) is current.
    if (days <= 0)
        return Current;
    if (days <= 30)
        return Days1To30;
    if (days <= 60)
        return Days31To60;
    if (days <= 90)
        return Days61To90;
    return Over90;
}

QDate DueDate(const QDate& invoiceDate, const QString& paymentTerm)
{
    return dueBy(ruleOf(paymentTerm), invoiceDate);
}

double CustomerAgeing::total() const
{
    double sum = credit;
    for (double b : buckets)
        sum += b;
    // Credit is added to the buckets, so the total is the net balance, rounded once after summing.
    return Money::cents(sum);
}

std::vector<CustomerAgeing> AgedReceivables(Database& db, const Request& request)
{
    const std::unordered_map<long, CustomerFacts> facts = customerFacts(db, request.customerId);
    // Dates may carry a time of day: "on or before D" is "before the day after D".
    const QString dayAfter = Value::isoDate(request.asAt.addDays(1));
    QString sql = QStringLiteral(
        "SELECT Invoices.InvoiceId, Invoices.CustomerId, Invoices.InvoiceNumber, Invoices.InvoiceDate, "
        "Invoices.GrandTotal, (SELECT SUM(Payments.PaymentAmount) FROM Payments "
        "WHERE Payments.InvoiceId = Invoices.InvoiceId AND (Payments.PaymentDate IS NULL OR Payments.PaymentDate < ?)) "
        "FROM Invoices WHERE (Invoices.InvoiceDate IS NULL OR Invoices.InvoiceDate < ?)");
    // Invoice dates and payment dates are tested against the same bound, so both are included up
    // to the end of the day asked.
    QVariantList params{dayAfter, dayAfter};
    if (request.customerId > 0) {
        sql += QStringLiteral(" AND Invoices.CustomerId = ?");
        params << qlonglong(request.customerId);
    }
    RowScan rows(db, sql, params);

    const qint64 asAt = request.asAt.toJulianDay();
    std::unordered_map<long, CustomerAgeing> byCustomer;
    std::unordered_map<qint64, qint64> monthEnds;
    // A customer missing from the facts gets empty names and a zero-day rule, so its invoices age
    // from their own date.
    const CustomerFacts unknown;
    while (rows.next()) {
        const double total = Money::cents(rows.number(4));
        const double paid = Money::cents(rows.number(5));
        // open is compared with 0 exactly, after each part has been passed through Money::cents.
        const double open = Money::cents(total - paid);
        if (open == 0)
            continue;
        const long customerId = long(rows.integer(1));
        // The customer entry is created by its first open invoice, and only then are its names and
        // term copied in.
        auto [at, added] = byCustomer.try_emplace(customerId);
        CustomerAgeing& c = at->second;
        const auto known = facts.find(customerId);
        const CustomerFacts& f = known != facts.end() ? known->second : unknown;
        if (added) {
            c.customerId = customerId;
            c.customerRef = f.ref;
            c.customerName = f.name;
            c.paymentTerm = f.term;
        }
        OpenItem item;
        qint64 day = 0;
        // When the invoice date cannot be read, days stays 0, so the item is current and its dates
        // stay invalid.
        if (rows.day(3, day)) {
            const qint64 due = dueDay(f.rule, day, monthEnds);
            // For example, as at day 100 with an invoice on day 50 and a 30-day term, the due day
            // is 80, giving 20 days ("1-30"); by invoice date it is 50 days ("31-60").
            item.days = asAt - (request.basis == Basis::DueDate ? due : day);
            if (request.withItems) {
                item.invoiceDate = QDate::fromJulianDay(day);
                item.dueDate = QDate::fromJulianDay(due);
            }
        }
        item.bucket = bucketOf(item.days);
        // A negative amount (a credit note or an overpayment) goes to credit even though its item
        // still carries a bucket.
        if (open < 0)
            c.credit += open;
        else
            c.buckets[size_t(item.bucket)] += open;
        if (request.withItems) {
            item.invoiceId = long(rows.integer(0));
            item.invoiceNumber = rows.number(2);
            item.total = total;
            item.paid = paid;
            item.open = open;
            c.items.push_back(item);
        }
    }

    std::vector<CustomerAgeing> result;
    result.reserve(byCustomer.size());
    for (auto& [id, c] : byCustomer) {
        // The summed buckets and credit are rounded again, since adding many cent amounts as
        // doubles can leave fractions.
        for (double& b : c.buckets)
            b = Money::cents(b);
        c.credit = Money::cents(c.credit);
        std::sort(c.items.begin(), c.items.end(), [](const OpenItem& a, const OpenItem& b) {
            return a.invoiceDate != b.invoiceDate ? a.invoiceDate < b.invoiceDate : a.invoiceNumber < b.invoiceNumber;
        });
        result.push_back(std::move(c));
    }
    // The map has no order of its own, so customers are sorted by id to give a stable result.
    std::sort(result.begin(), result.end(),
              [](const CustomerAgeing& a, const CustomerAgeing& b) { return a.customerId < b.customerId; });
    return result;
}

double BalanceAsAt(Database& db, long customerId, const QDate& asAt)
{
    Request r;
    r.asAt = asAt;
    r.customerId = customerId;
    const std::vector<CustomerAgeing> rows = AgedReceivables(db, r);
    // A customer with nothing open is absent from the result, which gives 0; the basis does not
    // change the total.
    return rows.empty() ? 0.0 : rows.front().total();
}

CustomerAgeing Totals(const std::vector<CustomerAgeing>& rows)
{
    // The result's id, names and items are left empty; only the columns and credit are summed and
    // rounded.
    CustomerAgeing sum;
    for (const CustomerAgeing& c : rows) {
        for (size_t b = 0; b < sum.buckets.size(); ++b)
            sum.buckets[b] += c.buckets[b];
        sum.credit += c.credit;
    }
    for (double& b : sum.buckets)
        b = Money::cents(b);
    sum.credit = Money::cents(sum.credit);
    return sum;
}
}
