#pragma once
// The invoice the save benchmarks write: a grid of lines as typed, and its header with the
// totals the window shows for them.
#include "invoicing/InvoiceCalculation.h"
#include "invoicing/InvoiceStore.h"
#include <QDate>
#include <vector>

inline std::vector<GridLine> gridOf(int count)
{
    std::vector<GridLine> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({QStringLiteral("Consulting, day %1 of the O'Neill project").arg(i + 1),
                        i % 5 == 0 ? QString() : QString::number(i % 7 + 1), QStringLiteral("1,234.50"),
                        i % 2 ? QStringLiteral("Y") : QStringLiteral("N")});
    return rows;
}

// Customer 1, 1 March 2026, 5% discount, 10% tax; the number is the caller's.
inline InvoiceHeaderInput headerOf(const std::vector<GridLine>& rows)
{
    const GridTotals totals = TotalsCompute(rows, 5, 10);
    InvoiceHeaderInput h;
    h.CustomerId = 1;
    h.InvoiceDate = QDate(2026, 3, 1);
    h.Discount = 5;
    h.TaxRate = 10;
    h.SubTotal = totals.SubTotal;
    h.TaxTotal = totals.TaxTotal;
    return h;
}
