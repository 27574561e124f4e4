#pragma once
// A small company for the ageing: invoices, credit notes, part and over-payments on both
// sides of each age boundary and of 30 June 2026, the day itself and month ends included.
#include "database/company/CompanyDatabase.h"
#include "masterdata/MasterdataTestSupport.h"
#include <QDate>

namespace ReceivablesFixture {
inline const QDate kAsAt(2026, 6, 30);

inline long invoice(long customer, double number, const QDate& date, double total)
{
    return long(MasterdataTest::insert(
        QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, SubTotal, TaxTotal, GrandTotal, "
                       "TotalPayments) VALUES (?, ?, ?, ?, 0, ?, 0)"),
        {number, qlonglong(customer), date, total, total}));
}

// A payment, kept in the invoice's total of payments as posting keeps it.
inline void payment(long invoiceId, double amount, const QDate& date)
{
    MasterdataTest::insert(QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentAmount, PaymentDate, PaymentText) "
                                          "VALUES (?, ?, ?, 'Cheque')"),
                           {qlonglong(invoiceId), amount, date});
    CompanyDb->Execute(QStringLiteral("UPDATE Invoices SET TotalPayments = TotalPayments + ? WHERE InvoiceId = ?"),
                       {amount, qlonglong(invoiceId)});
}

inline void customer(long id, const QString& ref, const QString& name, const QVariant& termId)
{
    MasterdataTest::insert(QStringLiteral("INSERT INTO Customers (CustomerId, CustomerRef, CustomerName, Ptermid) "
                                          "VALUES (?, ?, ?, ?)"),
                           {qlonglong(id), ref, name, termId});
}

// ANCHOR (30 days), BIRCH (cash), CEDAR (end of month following), ELM (no term, paid on
// the day).
inline void fill()
{
    for (const auto& [id, term] : {std::pair{91, "30 days"}, {92, "Cash on delivery"}, {93, "End of month following"}})
        MasterdataTest::insert(QStringLiteral("INSERT INTO PaymentTerms (PtermId, PaymentTerm) VALUES (?, ?)"),
                               {id, QString::fromLatin1(term)});
    customer(101, QStringLiteral("ANCHOR"), QStringLiteral("Anchor & Sons"), 91);
    customer(102, QStringLiteral("BIRCH"), QStringLiteral("Birch \"Timber\""), 92);
    customer(103, QStringLiteral("CEDAR"), QStringLiteral("Cedar's Café"), 93);
    customer(105, QStringLiteral("ELM"), QStringLiteral("Elm Ltd"), QVariant());

    invoice(101, 1, QDate(2026, 5, 31), 100);                     // due on the day
    const long part = invoice(101, 2, QDate(2026, 5, 1), 200);    // 30 days overdue
    payment(part, 50, QDate(2026, 6, 30));                        // on the day: counts
    payment(part, 25, QDate(2026, 7, 1));                         // the day after: does not
    invoice(101, 3, QDate(2026, 4, 30), 300);                     // 31 days overdue
    invoice(101, 4, QDate(2026, 3, 31), 400);                     // 61
    invoice(101, 5, QDate(2026, 3, 1), 500);                      // 91
    invoice(101, 6, QDate(2026, 7, 1), 1000);                     // not yet there
    invoice(101, 7, QDate(2026, 6, 15), -40);                     // credit note
    const long over = invoice(101, 8, QDate(2026, 6, 1), 60);     // paid 15 too much
    payment(over, 60, QDate(2026, 6, 10));
    payment(over, 15, QDate(2026, 6, 20));
    invoice(101, 9, QDate(2026, 6, 30), 1234567.89);              // dated the day itself

    const long later = invoice(102, 10, QDate(2026, 6, 29), 10);  // paid after the day
    payment(later, 10, QDate(2026, 7, 2));
    const long old = invoice(102, 11, QDate(2026, 1, 31), 99.99);
    payment(old, 33.33, QDate(2026, 2, 28));

    invoice(103, 12, QDate(2026, 5, 31), 70);                     // due 30 June
    invoice(103, 13, QDate(2026, 4, 30), 80);                     // due 31 May

    const long paid = invoice(105, 14, QDate(2026, 6, 1), 45);
    payment(paid, 45, QDate(2026, 6, 30));
}
}
