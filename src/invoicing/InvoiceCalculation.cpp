#include "InvoiceCalculation.h"
#include "platform/Formats.h"

double LineTotalCalc(double quantity, double price, double discount)
{
    if (discount > 0)
        return quantity * price - ((quantity * price) / 100) * discount;
    return quantity * price;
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
        if (LineIsEmpty(row)) {
            t.lineTotals.emplace_back(std::nullopt);
            continue;
        }
        const double total = LineTotalCalc(EffectiveQuantity(row.quantity), EffectivePrice(row.price), discount);
        t.lineTotals.emplace_back(total);
        t.SubTotal += total;
        if (row.taxable == QLatin1String("Y"))
            t.TaxableBase += total;
    }
    // No tax charged: nothing is taxable.
    if (taxRate == 0)
        t.TaxableBase = 0;
    if (taxRate > 0 && t.TaxableBase != 0)
        t.TaxTotal = (t.TaxableBase / 100) * taxRate;
    return t;
}

std::optional<RowFault> RowsCheck(const std::vector<GridLine>& rows)
{
    const QString notValid = QStringLiteral(" is not a valid value");
    for (int i = 0; i < int(rows.size()); ++i) {
        const GridLine& row = rows[std::size_t(i)];
        if (LineIsEmpty(row))
            continue;
        if (!row.quantity.isEmpty() && !Formats::isNumber(row.quantity))
            return RowFault{i, RowFault::Quantity, row.quantity + notValid};
        if (row.text.isEmpty())
            return RowFault{i, RowFault::Text, QStringLiteral("You must enter something on the invoice line")};
        if (!row.price.isEmpty() && !Formats::isNumber(row.price))
            return RowFault{i, RowFault::Price, row.price + notValid};
    }
    return std::nullopt;
}
