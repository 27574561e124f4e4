/*
 * Turns invoice lines into money totals and checks grid input. InvoiceSums adds line totals, each
 * passed through Money::cents, and finish adds tax on the taxable part. The grid helpers take each
 * row's text, quantity, price and taxable flag as strings. TotalsCompute gives per-row totals,
 * LinesParse builds InvoiceLineInput values, and RowsCheck reports the first bad cell. All three
 * skip rows whose text, quantity and price are all empty.
 */
#include "InvoiceCalculation.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include <cmath>

double LineTotalCalc(double quantity, double price, double discount)
{
    // Discount is a percent, and zero or negative means none. For example, 3 × 10.00 at 5 gives 30
    // − 0.30 × 5 = 28.50.
    if (discount > 0)
        return quantity * price - ((quantity * price) / 100) * discount;
    return quantity * price;
}

double InvoiceSums::lineAdd(double quantity, double price, double discount, bool taxable)
{
    const double total = Money::cents(LineTotalCalc(quantity, price, discount));
    SubTotal = Money::cents(SubTotal + total);
    if (taxable)
        TaxableBase = Money::cents(TaxableBase + total);
    return total;
}

void InvoiceSums::finish(double taxRate)
{
    // No tax charged: nothing is taxable.
    if (taxRate == 0)
        TaxableBase = 0;
    // Tax comes off the taxable base only: a base of 28.50 at rate 8 gives 0.285 × 8 = 2.28. A
    // negative rate gives no tax.
    TaxTotal = taxRate > 0 && TaxableBase != 0 ? Money::cents((TaxableBase / 100) * taxRate) : 0;
    GrandTotal = Money::cents(SubTotal + TaxTotal);
}

bool LineIsEmpty(const GridLine& row)
{
    return row.text.isEmpty() && row.quantity.isEmpty() && row.price.isEmpty();
}

double EffectiveQuantity(const QString& quantityText)
{
    if (quantityText.isEmpty())
        return 1;
    bool ok = false;
    const double q = Formats::parseNumber(quantityText, &ok);
    // Blank, unreadable or zero quantities count as 1, so a line with just a price bills that
    // price once.
    return ok && q != 0 ? q : 1;
}

double EffectivePrice(const QString& priceText)
{
    if (priceText.isEmpty())
        return 0;
    bool ok = false;
    const double p = Formats::parseNumber(priceText, &ok);
    return ok ? p : 0;
}

GridTotals TotalsCompute(const std::vector<GridLine>& rows, double discount, double taxRate)
{
    GridTotals t;
    t.lineTotals.reserve(rows.size());
    for (const GridLine& row : rows) {
        // Blank rows keep an empty slot so that lineTotals[i] stays paired with grid row i.
        if (LineIsEmpty(row)) {
            t.lineTotals.emplace_back(std::nullopt);
            continue;
        }
        // Only the exact text "Y" marks a row taxable.
        t.lineTotals.emplace_back(t.lineAdd(EffectiveQuantity(row.quantity), EffectivePrice(row.price), discount,
                                             row.taxable == QLatin1String("Y")));
    }
    t.finish(taxRate);
    return t;
}

std::vector<InvoiceLineInput> LinesParse(const std::vector<GridLine>& rows)
{
    std::vector<InvoiceLineInput> lines;
    lines.reserve(rows.size());
    for (const GridLine& row : rows) {
        // Blank rows are dropped, so unlike in TotalsCompute the result's indices do not follow
        // grid rows.
        if (LineIsEmpty(row))
            continue;
        InvoiceLineInput line;
        line.text = row.text;
        // A blank quantity is left at its default rather than turned into 1 as EffectiveQuantity
        // does.
        if (!row.quantity.isEmpty())
            line.quantity = Formats::parseNumber(row.quantity, nullptr);
        line.unitPrice = EffectivePrice(row.price);
        line.taxable = row.taxable == QLatin1String("Y");
        lines.push_back(std::move(line));
    }
    return lines;
}

namespace {
bool beyondLimit(const QString& numberText)
{
    // Compares the absolute value, so large negative numbers are refused too.
    return std::fabs(Formats::parseNumber(numberText, nullptr)) > LineNumberLimit;
}
}

std::optional<RowFault> RowsCheck(const std::vector<GridLine>& rows)
{
    const QString notValid = QStringLiteral(" is not a valid value");
    const QString tooLarge = QStringLiteral("Number cannot exceed 2,147,483,647 ");
    // Returns on the first fault. Within a row, quantity is checked before text and text before
    // price, so a row holding only a price reports the missing text.
    for (int i = 0; i < int(rows.size()); ++i) {
        const GridLine& row = rows[std::size_t(i)];
        if (LineIsEmpty(row))
            continue;
        if (!row.quantity.isEmpty() && !Formats::isNumber(row.quantity))
            return RowFault{i, RowFault::Quantity, row.quantity + notValid};
        if (!row.quantity.isEmpty() && beyondLimit(row.quantity))
            return RowFault{i, RowFault::Quantity, tooLarge};
        if (row.text.isEmpty())
            return RowFault{i, RowFault::Text, QStringLiteral("You must enter something on the invoice line")};
        if (!row.price.isEmpty() && !Formats::isNumber(row.price))
            return RowFault{i, RowFault::Price, row.price + notValid};
        if (!row.price.isEmpty() && beyondLimit(row.price))
            return RowFault{i, RowFault::Price, tooLarge};
    }
    return std::nullopt;
}
