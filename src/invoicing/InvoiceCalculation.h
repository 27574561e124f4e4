#pragma once
#include <QString>
#include <optional>
#include <vector>

// Money figures of an invoice from its lines, the invoice discount and one sales tax.
// An invoice is a document the customer adds up: each line total is rounded to cents, the
// sub total is the sum of those, the tax is charged on the rounded taxable base and rounded
// to cents, and the invoice total is their sum. Screen, save, load and print use these.

// Line total of q units at price p with the invoice discount d (percent), before rounding.
// Evaluated in exactly this order so that screen, save and print agree to the last bit.
double LineTotalCalc(double quantity, double price, double discount);

// Adds up the rounded line totals of one invoice and charges its tax.
struct InvoiceSums
{
    double SubTotal = 0;      // sum of the line totals in cents, already net of discount
    double TaxableBase = 0;   // sum of the taxable line totals in cents
    double TaxTotal = 0;
    double GrandTotal = 0;

    // Adds one line and returns its total rounded to cents.
    double lineAdd(double quantity, double price, double discount, bool taxable);
    // Charges tax at taxRate percent (0: none) on the taxable base and sets the totals.
    void finish(double taxRate);
};

// Largest quantity or unit price a line accepts, either sign, and largest invoice total.
constexpr double LineNumberLimit = 2147483647.0;
constexpr double InvoiceTotalLimit = 99999999999.99;

// The texts of one row of the invoice grid, as the user sees them.
struct GridLine
{
    QString text;       // line text
    QString quantity;   // as typed; empty for none
    QString price;      // unit price text
    QString taxable;    // "Y", "N" or empty; only "Y" is taxable
};

// A row without text, quantity and price. A row showing the price "0.00" is not empty.
bool LineIsEmpty(const GridLine& row);

// Quantity charged for a row: the typed number unless it is empty, not a number or 0,
// in which case the line counts one unit.
double EffectiveQuantity(const QString& quantityText);
// Unit price of a row: the typed number; 0 when empty or not a number.
double EffectivePrice(const QString& priceText);

struct GridTotals : InvoiceSums
{
    std::vector<std::optional<double>> lineTotals;   // one per row; none for an empty row
};

// Totals of the grid. taxRate is the rate in percent while tax is charged, 0 otherwise.
GridTotals TotalsCompute(const std::vector<GridLine>& rows, double discount, double taxRate);

// One line of an invoice as it is stored, read from a checked grid row.
struct InvoiceLineInput
{
    QString text;
    std::optional<double> quantity;   // none when left empty: stored as Null, charged as one unit
    double unitPrice = 0;
    bool taxable = false;
};

// The lines of the grid, its numbers read as the user's region writes them: the non-empty
// rows in grid order. A quantity typed as 0 is kept as 0; the price is EffectivePrice's.
// Meant for rows RowsCheck passed.
std::vector<InvoiceLineInput> LinesParse(const std::vector<GridLine>& rows);

// The first thing wrong with the rows, checked row by row in grid order (empty rows are
// skipped): a quantity that is no number or beyond LineNumberLimit, then a missing line
// text, then a price that is no number or beyond the limit. The message is the one the
// user is shown.
struct RowFault
{
    int row = 0;
    enum Field { Quantity, Text, Price } field = Quantity;
    QString message;
};
std::optional<RowFault> RowsCheck(const std::vector<GridLine>& rows);
