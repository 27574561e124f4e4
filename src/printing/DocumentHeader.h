#pragma once
#include "masterdata/Address.h"
#include "masterdata/Customers.h"
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class PrintEngine;

// Who a document is from and for: the customer with the addresses that could be read
// (a missing address leaves its block out).
struct DocumentParties
{
    CustomerRecord customer;
    std::optional<AddressRecord> companyAddress;
    std::optional<AddressRecord> billingAddress;
    std::optional<AddressRecord> shippingAddress;
};

// Reads the customer's and the company's addresses into `parties` (customer already set).
void DocumentAddressesLoad(DocumentParties& parties);

// The page header every document shares: logo, company block, company number, the box
// and the customer block with the delivery address. `kindBlock` then prints what the
// document adds (its title block and column headings).
void PageHeaderPrint(PrintEngine& engine, const DocumentParties& parties, const std::function<void()>& kindBlock);

// The room of one block of the page header, in twips: its texts start at `left`, end
// before `right` and stay above `bottom`.
struct HeaderBlock
{
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// The block of the header from column `from` up to column `to` (100: the right margin),
// a blank short of the next block, in the company band (beside the company name) or the
// customer band (inside the box around the customer).
enum class HeaderBand { Company, Customer };
HeaderBlock HeaderBlockOf(const PrintEngine& engine, long from, long to, HeaderBand band);

// One line of a block: its text, printed `enlarge` points larger than the block's font,
// with an optional label before it (the values of labelled lines line up after the widest label).
struct BlockLine
{
    BlockLine(QString text_, double enlarge_ = 0, QString label_ = QString())
        : text(std::move(text_)), enlarge(enlarge_), label(std::move(label_)) {}
    QString text;
    double enlarge = 0;
    QString label;
};

// Prints the lines from the block's top down, each wrapped to the block's width as the
// invoice line texts are. When they need more height than the block has, the whole block
// is printed in a smaller font (down to 6 points); lines that still do not fit are left out.
// The current y ends under the last line printed.
void BlockPrint(PrintEngine& engine, const HeaderBlock& block, const std::vector<BlockLine>& lines);

// The non-empty lines of the address: line 1, line 2, city, state and postcode (the
// postcode alone without a state), country.
std::vector<BlockLine> AddressLines(const AddressRecord& address);
// Contact, phone, fax and e-mail lines with their labels.
std::vector<BlockLine> ContactLines(const AddressRecord& address);
