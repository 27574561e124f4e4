#pragma once
#include "masterdata/Address.h"
#include "masterdata/Customers.h"
#include <functional>
#include <optional>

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

// Each non-empty line of the address at x from y down; no gaps for empty lines.
void AddressBlockPrint(PrintEngine& engine, const AddressRecord& address, double y, double x);
// Contact, phone, fax and e-mail lines with their labels at x and the values lined up.
void ContactBlockPrint(PrintEngine& engine, const AddressRecord& address, double y, double x);
