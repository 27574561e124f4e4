/*
 * Prints a document's page header: the logo, then a company band of three side-by-side blocks
 * (name and address, contact lines, company number), a box, and a customer band with the billing
 * address and, when there is one, a delivery address, before handing the position to a caller's
 * block. DocumentAddressesLoad must fill the parties' optional addresses first; an absent address
 * drops its lines. Each block is measured by placeBlock and printed by BlockPrint, which share the
 * surface's font and CurrentX/CurrentY, restoring the font but leaving the position moved.
 */
#include "DocumentHeader.h"
#include "PrintEngine.h"
#include "PrintSurface.h"
#include "TextWrap.h"
#include "masterdata/CompanyDetails.h"
#include "shell/Errors.h"
#include <algorithm>

namespace {
// Smaller than this a header block is not printed to make it fit; what is left over then
// is left out instead.
constexpr double kSmallestPoints = 6;
// The box around the customer block starts 100 twips above it and is 1700 twips high.
constexpr long kBoxAbove = 100;
constexpr long kBoxHeight = 1700;

std::optional<AddressRecord> addressOf(long addressId)
{
    // Ids of zero or less give nullopt without a lookup, as does a failed AddressGet; otherwise
    // CurrentAddress as AddressGet left it is returned.
    if (addressId <= 0 || !AddressGet(addressId))
        return std::nullopt;
    return CurrentAddress;
}

QFont sized(QFont font, double points)
{
    font.setPointSizeF(points);
    return font;
}

// A block line as printed: its label and its text broken into lines, at one font size.
struct PlacedLine
{
    QString label;
    QStringList parts;
    double points = 0;
};

struct PlacedBlock
{
    std::vector<PlacedLine> lines;
    double valueX = 0;   // where the texts of labelled lines start
    double height = 0;
};

// Measures a block at `points`: the label column is as wide as the widest label of all lines, so
// every labelled value starts at one x, and a text wider than the room from its start to
// block.right is wrapped. The surface font is restored before returning.
PlacedBlock placeBlock(PrintSurface& out, const HeaderBlock& block, const std::vector<BlockLine>& lines, double points)
{
    PlacedBlock placed;
    const QFont base = out.Font();
    out.SetFont(sized(base, points));
    double labelWidth = 0;
    for (const BlockLine& line : lines)
        labelWidth = std::max(labelWidth, out.TextWidth(line.label));
    placed.valueX = block.left + labelWidth;
    for (const BlockLine& line : lines) {
        out.SetFont(sized(base, points + line.enlarge));
        const double left = line.label.isEmpty() ? block.left : placed.valueX;
        const double width = block.right - left;
        // A text that fits is printed as it is, blanks and all.
        const QStringList parts = out.TextWidth(line.text) <= width ? QStringList{line.text} : WrapText(out, line.text, width);
        placed.lines.push_back({line.label, parts, points + line.enlarge});
        // Counted after the line's own font is set, so an enlarged line adds taller rows.
        placed.height += double(parts.size()) * out.TextHeight();
    }
    out.SetFont(base);
    return placed;
}
}

void DocumentAddressesLoad(DocumentParties& parties)
{
    parties.companyAddress = addressOf(CompanyDetails.AddressId);
    parties.billingAddress = addressOf(parties.customer.BillingAddressId);
    parties.shippingAddress = addressOf(parties.customer.ShippingAddressId);
}

HeaderBlock HeaderBlockOf(const PrintEngine& engine, long from, long to, HeaderBand band)
{
    const PrintSurface& out = engine.out;
    HeaderBlock block;
    block.left = engine.ColumnX(from);
    // A `to` of 100 or more reaches the right margin; otherwise the block ends a space's width
    // before column `to`, leaving a gap before the next block.
    block.right = to >= 100 ? out.ScaleWidth() - double(engine.PrinterRightMargin)
                            : engine.ColumnX(to) - out.TextWidth(QStringLiteral(" "));
    // Margins wider than the page leave no room: the texts then stay whole.
    block.right = std::max(block.left, block.right);
    if (band == HeaderBand::Company) {
        // The company band runs from HeaderTop down to where the box begins; the customer band
        // from CustomerTop to the box's foot, CustomerTop + 1600.
        block.top = double(engine.HeaderTop);
        block.bottom = double(engine.CustomerTop - kBoxAbove);
    } else {
        block.top = double(engine.CustomerTop);
        block.bottom = double(engine.CustomerTop - kBoxAbove + kBoxHeight);
    }
    return block;
}

void BlockPrint(PrintEngine& engine, const HeaderBlock& block, const std::vector<BlockLine>& lines)
{
    PrintSurface& out = engine.out;
    const QFont saved = out.Font();
    // A font with no point size counts as 10 points.
    double points = saved.pointSizeF() > 0 ? saved.pointSizeF() : 10;
    PlacedBlock placed = placeBlock(out, block, lines, points);
    // Shrinks one point at a time while the block overflows, stopping at 6: from 10, at most four
    // tries (9, 8, 7, 6), each re-measured since wrapping changes with size.
    while (block.top + placed.height > block.bottom && points - 1 >= kSmallestPoints) {
        points -= 1;
        placed = placeBlock(out, block, lines, points);
    }
    out.CurrentY = block.top;
    bool first = true;
    for (const PlacedLine& line : placed.lines) {
        out.SetFont(sized(saved, line.points));
        for (qsizetype i = 0; i < line.parts.size(); ++i) {
            // The first line always; the others only where they end above the block's foot.
            if (!first && out.CurrentY + out.TextHeight() > block.bottom)
                break;
            first = false;
            // The label is printed with Stay so the value follows on its line at valueX; wrapped
            // continuation parts get no label.
            if (i == 0 && !line.label.isEmpty()) {
                out.CurrentX = block.left;
                out.Print(line.label, PrintSurface::LineEnd::Stay);
            }
            out.CurrentX = line.label.isEmpty() ? block.left : placed.valueX;
            out.Print(line.parts.at(i));
        }
    }
    out.SetFont(saved);
}

std::vector<BlockLine> AddressLines(const AddressRecord& a)
{
    // "NSW" and "2000" give "NSW 2000"; with no state just the postcode, which is dropped below
    // when blank.
    const QString statePostcode = a.State.isEmpty() ? a.Postcode : a.State + QLatin1Char(' ') + a.Postcode;
    std::vector<BlockLine> lines;
    for (const QString& line : {a.AddressLine1, a.AddressLine2, a.City, statePostcode, a.Country}) {
        if (!line.trimmed().isEmpty())
            lines.push_back({line});
    }
    return lines;
}

std::vector<BlockLine> ContactLines(const AddressRecord& a)
{
    std::vector<BlockLine> lines;
    const std::pair<QString, QString> rows[] = {{QStringLiteral("Contact: "), a.ContactName},
                                                {QStringLiteral("Phone: "), a.PhoneNumber},
                                                {QStringLiteral("Fax:  "), a.FaxNumber},
                                                {QStringLiteral("Email: "), a.Email}};
    for (const auto& [label, value] : rows) {
        // Only non-empty values get a row, printed at the base size with its label in a column
        // before it.
        if (!value.isEmpty())
            lines.push_back({value, 0, label});
    }
    return lines;
}

void PageHeaderPrint(PrintEngine& engine, const DocumentParties& parties, const std::function<void()>& kindBlock)
{
    try {
        PrintSurface& out = engine.out;
        engine.SetFonts(1);
        out.CurrentX = double(engine.PrinterLeftMargin);
        out.CurrentY = double(engine.PageTop);
        engine.PrintLogo();

        // The company name and address, the contact beside them and the company number at
        // the right, each within its own block.
        std::vector<BlockLine> company{{CompanyDetails.CompanyName, 2}};
        if (parties.companyAddress) {
            const std::vector<BlockLine> address = AddressLines(*parties.companyAddress);
            company.insert(company.end(), address.begin(), address.end());
        }
        // The company name line is printed 2 points larger than the address lines under it.
        BlockPrint(engine, HeaderBlockOf(engine, 0, 35, HeaderBand::Company), company);
        if (parties.companyAddress)
            BlockPrint(engine, HeaderBlockOf(engine, 35, 75, HeaderBand::Company), ContactLines(*parties.companyAddress));
        BlockPrint(engine, HeaderBlockOf(engine, 75, 100, HeaderBand::Company), {{CompanyDetails.CompanyNumber}});

        // The box starts 100 twips above the customer band and is drawn 1700 twips high, its foot
        // the customer band's bottom.
        out.CurrentY = double(engine.CustomerTop - kBoxAbove);
        engine.BoxDraw(kBoxHeight);

        std::vector<BlockLine> customer{{parties.customer.CustomerName, 2}};
        if (parties.billingAddress) {
            const std::vector<BlockLine> address = AddressLines(*parties.billingAddress);
            customer.insert(customer.end(), address.begin(), address.end());
        }
        BlockPrint(engine, HeaderBlockOf(engine, 0, 35, HeaderBand::Customer), customer);

        if (parties.shippingAddress) {
            std::vector<BlockLine> delivery{{QStringLiteral("Deliver to: ")}};
            const std::vector<BlockLine> address = AddressLines(*parties.shippingAddress);
            delivery.insert(delivery.end(), address.begin(), address.end());
            BlockPrint(engine, HeaderBlockOf(engine, 35, 75, HeaderBand::Customer), delivery);
        }
        // Put back to the customer band's top so kindBlock prints from there, wherever the blocks
        // left CurrentY.
        out.CurrentY = double(engine.CustomerTop);
        if (kindBlock)
            kindBlock();
    } catch (...) {
        // Any exception in the header goes to ErrorReport with code PRN001 and is not rethrown.
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN001"));
    }
}
