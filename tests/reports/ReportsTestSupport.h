#pragma once
// Shared by the report tests: a small company with invoices that show the cases the
// reports must get right (paid, owing a million, overpaid, without payments).
#include "masterdata/MasterdataTestSupport.h"
#include <QFile>
#include <QStringList>

namespace ReportsTest {
using MasterdataTest::insert;

struct Company
{
    qlonglong acme = 0, beta = 0;
    qlonglong inv1001 = 0, inv1002 = 0, inv1003 = 0;
};

inline qlonglong addInvoice(qlonglong customer, int number, const QString& date, double sub, double tax, double grand,
                            const QVariant& paid)
{
    return insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, SubTotal, TaxTotal, "
                                 "GrandTotal, TotalPayments) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {number, customer, date, sub, tax, grand, paid});
}

inline qlonglong addPayment(qlonglong invoice, const QString& date, double amount, const QString& text)
{
    return insert(QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentDate, PaymentAmount, PaymentText) "
                                 "VALUES (?, ?, ?, ?)"),
                  {invoice, date, amount, text});
}

// ACME: 1001 paid in full, 1003 overpaid; "=BETA": 1002 of a million and more, unpaid.
inline Company fill()
{
    Company c;
    c.acme = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('ACME', 'Acme Ltd')"));
    c.beta = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('=BETA', 'Beta; \"B\", Ünïcode')"));
    c.inv1001 = addInvoice(c.acme, 1001, QStringLiteral("2026-03-01"), 100, 10, 110, 110);
    c.inv1002 = addInvoice(c.beta, 1002, QStringLiteral("2026-03-15"), 1000000, 100000, 1100000, 0);
    c.inv1003 = addInvoice(c.acme, 1003, QStringLiteral("2026-04-02"), 50, 5, 55, 60);
    addPayment(c.inv1001, QStringLiteral("2026-03-05"), 110, QStringLiteral("Cheque 12, \"Smith\"; ok"));
    addPayment(c.inv1003, QStringLiteral("2026-04-03"), 60, QStringLiteral("=SUM(A1)"));
    return c;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lines joined with CR LF, each ending in one, as the report files are written.
inline QByteArray crlf(const QStringList& lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

inline QString spaces(int n) { return QString(n, QLatin1Char(' ')); }
}
