#include "PaymentPosting.h"
#include <algorithm>
#include <cmath>
#include "database/DbError.h"
#include "database/History.h"
#include "database/Retry.h"
#include "database/company/CompanyDatabase.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include "shell/System.h"

double PlainAmount(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return 0;
    // An exponent continues the number (1e3 is 1000), as it does for the check that lets
    // such a cell through; an "e" without digits after it does not.
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+')))
            ++j;
        const qsizetype exponentDigits = j;
        while (j < n && text.at(j) >= QLatin1Char('0') && text.at(j) <= QLatin1Char('9'))
            ++j;
        if (j > exponentDigits)
            i = j;
    }
    // The slice is digits, one period, a sign and an exponent only: a C-locale conversion is exact.
    const double value = text.mid(start, i - start).toDouble();
    return std::isfinite(value) ? value : 0;
}

Allocation AllocationCompute(const QString& paymentAmountText, const std::vector<StatementRecord>& rows)
{
    Allocation a;
    bool ok = false;
    const double parsed = Formats::parseNumber(paymentAmountText, &ok);
    const double payment = ok ? parsed : 0.0;
    for (const StatementRecord& r : rows) {
        if (r.AmountPaid == 0)
            continue;
        a.allocated += r.AmountPaid;
        a.any = true;
        if (r.AmountPaid < 0)
            a.adjustment = true;
    }
    a.unallocated = System::RoundTo(payment, 2) - System::RoundTo(a.allocated, 2);
    a.postable = a.any && a.unallocated == 0;
    return a;
}

void AutoFill(std::vector<StatementRecord>& rows)
{
    for (StatementRecord& r : rows)
        r.AmountPaid = Money::cents(r.GrandTotal - r.TotalPayments);
}

std::optional<PaymentFault> PaymentCheck(const QString& amountText, const QString& typeText, const QString& dateText,
                                         bool adjustmentEntered, const QStringList& cellTexts)
{
    const QString notValue = QStringLiteral(" is not a valid value");
    if (amountText.isEmpty())
        return PaymentFault{PaymentFault::Amount, -1, QStringLiteral("No Payment Amount has been entered"), 0};
    if (!Formats::isNumber(amountText))
        return PaymentFault{PaymentFault::Amount, -1, amountText + notValue, 0};
    if (adjustmentEntered && typeText.isEmpty())
        return PaymentFault{PaymentFault::Type, -1,
                            QStringLiteral("When entering a reverse payment or a payment adjustment.")
                                + QLatin1Char('\r')
                                + QStringLiteral("You should enter a reason for the adjustment e.g. 'Customer Refund'."),
                            311};
    if (dateText.isEmpty())
        return PaymentFault{PaymentFault::Date, -1, QStringLiteral("No Payment date been entered"), 0};
    if (!Formats::parseDate(dateText).isValid())
        return PaymentFault{PaymentFault::Date, -1, dateText + QStringLiteral(" is not a valid date"), 0};
    for (int row = 0; row < cellTexts.size(); ++row) {
        const QString& cell = cellTexts.at(row);
        if (!cell.isEmpty() && !Formats::isNumber(cell))
            return PaymentFault{PaymentFault::Cell, row, cell + notValue, 0};
    }
    return std::nullopt;
}

double PaymentsGetTotal(long InvoiceId)
{
    auto rs = CompanyDatabase::openDb().OpenRecordset(
        QStringLiteral("SELECT sum(PaymentAmount) AS PaymentsTotal FROM Payments WHERE InvoiceId = ?"),
        dbOpenForwardOnly, dbReadOnly, {qlonglong(InvoiceId)});
    if (rs->Eof())
        return 0;
    const QVariant total = rs->Field(0);
    return total.isNull() ? 0.0 : total.toDouble();
}

namespace {
// Inside the posting, with the invoice's row locked: its figures must still be the ones the
// window allocated against. Another user's payment or change in between refuses the whole
// posting, naming the invoice; a change this program made itself is its own, as in a file.
void requireAsRead(Database& db, const StatementRecord& r)
{
    const QVariantList now =
        db.LockRow(QStringLiteral("SELECT GrandTotal, TotalPayments FROM Invoices WHERE InvoiceId = ?"), {qlonglong(r.InvoiceId)});
    const bool same = !now.isEmpty() && Money::cents(now.at(0).toDouble()) == Money::cents(r.GrandTotal)
                      && Money::cents(now.at(1).toDouble()) == Money::cents(r.TotalPayments);
    QString message;
    if (!same && db.RowChangedByOthers(QStringLiteral("Invoices"), r.InvoiceId,
                                       QStringLiteral("Invoice ") + Formats::plain(r.InvoiceNumber).trimmed(), &message))
        throw DbError(DbErr::RowChanged, message + QStringLiteral(" Nothing of this payment was saved."));
}
}

bool PaymentsBalance(const QString& paymentAmountText, double allocated)
{
    return Formats::parseNumber(paymentAmountText, nullptr) == System::RoundTo(allocated, 2);
}

namespace {
// "Posted payment of $500.00 from Greenleaf", for the history.
QString postedText(Database& db, double amount, long invoiceId)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT c.CustomerName FROM Invoices i JOIN Customers c ON c.CustomerId = "
                                              "i.CustomerId WHERE i.InvoiceId = ?"),
                               dbOpenForwardOnly, dbReadOnly, {qlonglong(invoiceId)});
    QString text = QStringLiteral("Posted payment of ") + Formats::currency(amount);
    if (!rs->Eof())
        text += QStringLiteral(" from ") + rs->Field(0).toString().trimmed();
    return text;
}
}

void PaymentsPostWrite(const QString& paymentText, const QDate& paymentDate, const std::vector<StatementRecord>& rows)
{
    Database& db = CompanyDatabase::openDb();
    if (!CompanyWorkspace)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
    const QVariant date = paymentDate.isValid() ? QVariant(paymentDate) : QVariant();
    db.requireFits(QStringLiteral("Payments"), QStringLiteral("PaymentText"), paymentText);
    // The invoices paid, locked in the order of their ids: two users posting against the
    // same invoices then wait for each other rather than deadlock.
    std::vector<const StatementRecord*> paid;
    for (const StatementRecord& r : rows)
        if (r.AmountPaid != 0)
            paid.push_back(&r);
    std::stable_sort(paid.begin(), paid.end(),
                     [](const StatementRecord* a, const StatementRecord* b) { return a->InvoiceId < b->InvoiceId; });
    double amount = 0;
    for (const StatementRecord* r : paid)
        amount += Money::cents(r->AmountPaid);
    Retry::save(*CompanyWorkspace, [&] {
        const ChangeSet set(db, postedText(db, amount, paid.empty() ? 0 : paid.front()->InvoiceId),
                            QLatin1String(History::kPayment));
        for (const StatementRecord* r : paid)
            requireAsRead(db, *r);
        for (const StatementRecord& r : rows) {
            if (r.AmountPaid == 0)
                continue;
            db.Execute(QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentAmount, PaymentText, PaymentDate) "
                                      "VALUES (?, ?, ?, ?)"),
                       {qlonglong(r.InvoiceId), Money::cents(r.AmountPaid), paymentText, date});
            // From every payment of the invoice, not from the figure on screen: others may
            // have been stored since the list was read.
            const double total = PaymentsGetTotal(r.InvoiceId);
            db.Execute(QStringLiteral("UPDATE Invoices SET TotalPayments = ? WHERE InvoiceId = ?"),
                       {Money::cents(total), qlonglong(r.InvoiceId)});
        }
    });
    // The invoice list shows the payments totals; its rows are read again when next used,
    // and it is requeried before it is shown anyway, so a failure here is not the posting's.
    try {
        if (InvoicesView)
            InvoicesView->Requery();
    } catch (...) {
    }
}
