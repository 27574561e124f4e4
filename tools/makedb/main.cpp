// makedb <Template.tvl> <testdata.tvl>
//
// Makes the two company databases that ship beside the programs: Template.tvl, the empty
// company every new company database starts from, and testdata.tvl, a sample company to
// try the program on. The sample is the same on every build except that its dates are
// counted back from the build day, so it always looks current.

#include "database/Database.h"
#include "database/DbError.h"
#include "database/PasswordVerifier.h"
#include "database/Recordset.h"
#include "database/Schema.h"
#include "database/Workspace.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

namespace {

// Percentage used three ways: as the template's SalesTaxRate, as each sample invoice's TaxRate,
// and in the tax sums of computeTotals.
constexpr double kTaxRate = 10.0;

// Rounds to whole cents, for example 33.456 → round(3345.6) = 3346 → 33.46.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

// Turns a UTF-8 C string into a QString inside a QVariant, ready to bind as a query parameter.
QVariant text(const char* s) { return QString::fromUtf8(s); }

// Small deterministic helper over a fixed-seed engine; the distributions of <random> are
// not the same on every standard library, so the mapping to ranges is done here.
class Dice
{
public:
    // std::mt19937 gives the same sequence for a given seed on every standard library, so only the
    // mapping below needs to be portable.
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    // Returns a value from 0 to n-1; for example, below(4) gives 0 to 3. n must be positive.
    int below(int n) { return int(m_engine() % std::uint32_t(n)); }
    // Both ends are included: between(2, 9) is 2 + below(8), which gives 2 to 9.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True for 0 to percent-1 out of 0 to 99; chance(40) is true for 40 of the 100 outcomes.
    bool chance(int percent) { return below(100) < percent; }

private:
    // This one engine state is advanced by every call. Any call added or removed shifts every
    // value drawn after it.
    std::mt19937 m_engine;
};

// Removes the database and its "-journal" file. A file that does not exist is simply not removed,
// and the result is ignored.
void removeDatabaseFile(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Fills a fresh company database at a temporary name next to `target` and only then moves
// it into place, so a build that stops half way never leaves a half-made file behind.
void makeCompanyFile(const QString& target, const std::function<void(Database&)>& fill)
{
    const QFileInfo info(target);
    // For Template.tvl the temporary name is ".Template.tvl.part", kept in the same directory so
    // the final rename stays within one filesystem.
    const QString temp = info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".part"));
    // Clears any leftover from an earlier run that stopped part way.
    removeDatabaseFile(temp);

    // The same default password is used both to create the file and to open it.
    const QString password = PasswordVerifier::defaultPassword();
    try {
        Schema::create(temp, password);
        auto ws = Workspace::CreateWorkspace(QStringLiteral("makedb"), QStringLiteral("admin"), QString());
        auto db = ws->OpenDatabase(temp, true, false, QStringLiteral(";pwd=") + password);
        // All inserts made by fill go into one transaction, so the file holds either all of them
        // or none.
        ws->BeginTrans();
        try {
            fill(*db);
            ws->CommitTrans();
        } catch (...) {
            // Roll back, then rethrow so the outer handler deletes the temporary file.
            ws->Rollback();
            throw;
        }
        // The database is closed before the file is renamed into place.
        db->Close();
    } catch (...) {
        // Any failure in creating, opening or filling the file removes the temporary file and
        // passes the error on to main.
        removeDatabaseFile(temp);
        throw;
    }
    // rename(2) replaces the target in one step.
    std::filesystem::rename(std::filesystem::path(temp.toStdString()), std::filesystem::path(target.toStdString()));
}

// ---------------------------------------------------------------------------------------
// Template

void fillTemplate(Database& db)
{
    // The company's address row exists from the start, so the company details window
    // always has a row to edit.
    db.Execute(QStringLiteral("INSERT INTO Addresses (AddressID, contactname, AddressLine1, AddressLine2, city, state, "
                              "postcode, country, phonenumber, faxnumber, email) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
               {1, "", "", "", "", "", "", "", "", "", ""});
    // Company row 1 points at address row 1, inserted just above, and starts invoice numbering at
    // 1.
    db.Execute(QStringLiteral("INSERT INTO [Company Details] (CompanyId, CompanyName, CompanyNumber, AddressId, "
                              "SalesTaxRate, NextInvoiceNumber, LogoPath, InvoiceMsgLine1, InvoiceMsgLine2, "
                              "InvoiceMsgLine3, StatementMsgLine1, StatementMsgLine2, StatementMsgLine3) "
                              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {1, QStringLiteral("My Company"), "", 1, kTaxRate, 1.0, "", "", "", "", "", "", ""});
}

// ---------------------------------------------------------------------------------------
// Sample company

struct AddressSeed
{
    const char* contact;
    const char* line1;
    const char* line2;
    const char* city;
    const char* state;
    const char* postcode;
    const char* country;
    const char* phone;
    const char* fax;
    const char* email;
};

// The values 1 to 5 equal the PtermId rows written in fillSample, and are stored as the customers'
// Ptermid.
enum Term { CashOnDelivery = 1, Days7, Days14, Days30, EndOfMonthFollowing };

struct CustomerSeed
{
    const char* ref;
    const char* name;
    AddressSeed billing;
    // shipping is read only when this is true; otherwise it is {}, whose pointers are null.
    bool hasShipping;
    AddressSeed shipping;
    Term term;
    double creditLimit;
    // A percentage taken off the whole invoice in computeTotals, before tax.
    double discount;
    const char* paysBy;   // how this customer usually pays
    // The weights add up to 37, and planInvoices picks each invoice's customer in proportion to
    // them.
    int weight;           // how often they order, relative to the others
};

const char* const kAustralia = "Australia";

// The order matters: index+1 becomes CustomerId, the credit note uses index 2, and card numbers
// are derived from the index.
const CustomerSeed kCustomers[] = {
    {"BAYVIEWCAFE", "Bayview Cafe",
     {"Sofia Marchetti", "2/88 Marine Parade", "", "Cottesloe", "WA", "6011", kAustralia, "(08) 9384 2210", "",
      "sofia@bayviewcafe.com.au"},
     false, {}, Days7, 2000, 0, "Direct credit", 5},
    {"OBRIEN", "O'Brien Plumbing",
     {"Declan O'Brien", "Unit 5, 17 Ladner Street", "", "O'Connor", "WA", "6163", kAustralia, "0412 558 301", "",
      "declan@obrienplumbing.au"},
     false, {}, Days30, 3000, 0, "Cheque", 4},
    {"GREENLEAF", "Greenleaf Organic Grocers",
     {"Priya Nair", "140 South Terrace", "", "Fremantle", "WA", "6160", kAustralia, "(08) 9430 7781",
      "(08) 9430 7782", "priya@greenleaf.net.au"},
     true,
     {"Receiving dock", "Greenleaf Warehouse", "Lot 12 Sustainable Way", "Bibra Lake", "WA", "6163", kAustralia,
      "(08) 9418 0056", "", ""},
     Days14, 2500, 0, "Direct credit", 4},
    {"NSROWING", "North Shore Rowing Club",
     {"Tom Whitfield", "1 Riverside Road", "", "East Fremantle", "WA", "6158", kAustralia, "(08) 9339 1164", "",
      "secretary@nsrc.org.au"},
     false, {}, CashOnDelivery, 0, 0, "Cash", 2},
    {"PATELDENTAL", "Patel Family Dental",
     {"Dr Anjali Patel", "Suite 3, 210 Canning Highway", "", "Bicton", "WA", "6157", kAustralia, "(08) 9319 5520",
      "(08) 9319 5521", "reception@pateldental.com.au"},
     false, {}, Days14, 1500, 0, "Credit card", 3},
    {"KOWALSKI", "Kowalski & Sons Joinery",
     {"Marek Kowalski", "Factory 7, 33 Bannister Road", "", "Canning Vale", "WA", "6155", kAustralia,
      "(08) 9455 6630", "", "marek@kowalskijoinery.com.au"},
     true,
     {"Site foreman", "Lot 4 Harbour Heights Estate", "Ocean Drive", "North Coogee", "WA", "6163", kAustralia,
      "0427 301 998", "", ""},
     Days30, 5000, 5, "Cheque", 3},
    {"BLUEWREN", "Blue Wren Bookshop",
     {"Hannah Lee", "62 High Street", "", "Fremantle", "WA", "6160", kAustralia, "(08) 9335 8842", "",
      "hello@bluewrenbooks.com.au"},
     false, {}, Days14, 1000, 0, "EFTPOS", 3},
    {"MERIDIAN", "Meridian Accounting Pty Ltd",
     {"Graham Tulloch", "Level 2", "45 St Georges Terrace", "Perth", "WA", "6000", kAustralia, "(08) 9221 3400",
      "(08) 9221 3401", "graham@meridianacc.com.au"},
     true,
     {"Graham Tulloch", "Level 2", "45 St Georges Terrace", "Perth", "WA", "6000", kAustralia, "(08) 9221 3400", "",
      ""},
     EndOfMonthFollowing, 8000, 10, "Direct credit", 3},
    {"STJUDES", "St Jude's Primary School",
     {"Carol Dunn", "27 Hammad Street", "", "Palmyra", "WA", "6157", kAustralia, "(08) 9339 2750", "",
      "office@stjudes.wa.edu.au"},
     false, {}, Days30, 2500, 5, "Direct credit", 3},
    {"TANAKAYOGA", "Tanaka Yoga Studio",
     {"Yuki Tanaka", "1/5 Collie Street", "", "Fremantle", "WA", "6160", kAustralia, "0433 219 874", "",
      "yuki@tanakayoga.com"},
     false, {}, CashOnDelivery, 0, 0, "EFTPOS", 2},
    {"RIVERBEND", "Riverbend Veterinary Clinic",
     {"Dr Sam Okafor", "301 Stock Road", "", "Melville", "WA", "6156", kAustralia, "(08) 9330 6612",
      "(08) 9330 6613", "admin@riverbendvet.com.au"},
     false, {}, Days14, 2000, 0, "Credit card", 3},
    {"HARBOURARTS", "Harbour Arts Festival Inc.",
     {"Lena Novak", "PO Box 1187", "", "Fremantle", "WA", "6959", kAustralia, "0400 781 236", "",
      "lena@harbourarts.org.au"},
     true,
     {"Lena Novak", "Festival Office", "Esplanade Reserve, Marine Tce", "Fremantle", "WA", "6160", kAustralia,
      "0400 781 236", "", ""},
     Days7, 4000, 10, "Direct credit", 2},
};
// Twelve customers.
constexpr int kCustomerCount = int(sizeof kCustomers / sizeof kCustomers[0]);

struct ProductSeed
{
    const char* ref;
    const char* name;
    double price;
    bool taxable;
    int maxQuantity;   // quantities on a line run from 1 to this
    bool halfUnits;    // hourly work is billed in half hours
};

// ProductId is index+1, and planInvoices draws products by index, so reordering this list changes
// the sample.
const ProductSeed kProducts[] = {
    {"BC-STD", "Business cards, standard (box of 250)", 65.00, true, 4, false},
    {"BC-PREM", "Business cards, premium matt (box of 250)", 95.00, true, 3, false},
    {"FLY-A5", "A5 flyers, full colour (pack of 500)", 180.00, true, 4, false},
    {"FLY-A4", "A4 flyers, full colour (pack of 500)", 260.00, true, 3, false},
    {"POST-A2", "A2 poster, gloss", 22.50, true, 20, false},
    {"POST-A1", "A1 poster, gloss", 35.00, true, 12, false},
    {"BAN-PVC", "PVC banner 2 x 1 m with eyelets", 145.00, true, 3, false},
    {"LH-500", "Letterhead, 100 gsm (500 sheets)", 120.00, true, 2, false},
    {"ENV-DL", "DL envelopes, printed (500)", 150.00, true, 2, false},
    {"BRO-TRI", "Tri-fold brochures (1000)", 420.00, true, 2, false},
    {"LBL-ROLL", "Roll labels, 50 mm round (1000)", 110.00, true, 3, false},
    {"MENU-A3", "Laminated menu, A3 double-sided", 8.50, true, 40, false},
    {"LOGO", "Logo design package", 650.00, true, 1, false},
    {"DESIGN-HR", "Graphic design, per hour", 85.00, true, 8, true},
    {"COPY-HR", "Copywriting, per hour", 75.00, true, 4, true},
    {"PREPRESS", "Prepress and proofing", 45.00, true, 1, false},
    {"PHOTO-HALF", "Product photography, half day", 480.00, true, 1, false},
    {"DELIV-LOC", "Local delivery", 15.00, true, 1, false},
    {"POSTAGE", "Postage at cost", 12.40, false, 3, false},
    {"GIFT-V50", "Gift voucher $50", 50.00, false, 4, false},
};
constexpr int kProductCount = int(sizeof kProducts / sizeof kProducts[0]);

struct Line
{
    QString text;
    QVariant quantity;   // null: counts as one unit
    double unitPrice;
    bool taxable;
};

struct Payment
{
    double amount;
    QDate date;
    QString how;
};

struct Invoice
{
    // id and number are both set from the loop index: 1 to 40 and 1001 to 1040.
    int id;
    int number;
    int customer;   // index into kCustomers
    QDate date;
    double discount;
    std::vector<Line> lines;
    std::vector<Payment> payments;
    // Filled in by computeTotals only after all lines are final.
    double subTotal = 0, taxTotal = 0, grandTotal = 0;
};

void computeTotals(Invoice& inv)
{
    double all = 0, taxable = 0;
    for (const Line& l : inv.lines) {
        // A null or zero quantity counts as one, so the 40.00 surcharge line with no quantity adds
        // 40.00. A quantity of -1 is kept, which makes credit lines negative.
        const double q = (l.quantity.isNull() || l.quantity.toDouble() == 0) ? 1.0 : l.quantity.toDouble();
        all += q * l.unitPrice;
        if (l.taxable)
            taxable += q * l.unitPrice;
    }
    const double keep = 1.0 - inv.discount / 100.0;
    inv.subTotal = all * keep;
    inv.taxTotal = cents(taxable * keep * kTaxRate / 100.0);
    inv.grandTotal = inv.subTotal + inv.taxTotal;
}

Line productLine(int product, Dice& dice)
{
    const ProductSeed& p = kProducts[product];
    // For DESIGN-HR, with max 8, the quantity is 1 to 8. Forty percent of the time half an hour is
    // taken off, giving 0.5 to 7.5.
    double q = dice.between(1, p.maxQuantity);
    if (p.halfUnits && dice.chance(40))
        q -= 0.5;
    if (q <= 0)
        q = 0.5;
    return {QString::fromUtf8(p.name), q, p.price, p.taxable};
}

// The day payment normally arrives for an invoice under the customer's terms.
QDate dueDay(const QDate& invoiceDate, Term term, Dice& dice)
{
    // For EndOfMonthFollowing, an invoice on 15 January moves to 15 February, then to that month's
    // last day. The payment falls from six days before it to three days after it.
    switch (term) {
    case CashOnDelivery:
        return invoiceDate;
    case Days7:
        return invoiceDate.addDays(dice.between(2, 9));
    case Days14:
        return invoiceDate.addDays(dice.between(7, 18));
    case Days30:
        return invoiceDate.addDays(dice.between(18, 38));
    case EndOfMonthFollowing: {
        const QDate next = invoiceDate.addMonths(1);
        return QDate(next.year(), next.month(), next.daysInMonth()).addDays(dice.between(-6, 3));
    }
    }
    // Reached only for a value outside the five terms.
    return invoiceDate;
}

std::vector<Invoice> planInvoices(const QDate& today)
{
    // The fixed seed, with the fixed order of every dice call here and in productLine and dueDay,
    // makes the sample the same on every build apart from its dates.
    Dice dice(20240611u);
    constexpr int kInvoices = 40;
    constexpr int kOldestAge = 545;   // about 18 months back
    constexpr int kFirstNumber = 1001;

    int totalWeight = 0;
    for (const CustomerSeed& c : kCustomers)
        totalWeight += c.weight;

    std::vector<Invoice> invoices;
    for (int i = 0; i < kInvoices; ++i) {
        Invoice inv;
        inv.id = i + 1;
        inv.number = kFirstNumber + i;
        // Ages are spread evenly from oldest to newest, with up to 3 days of jitter. i=0 gives 542
        // to 545 days, and i=39 gives 545-541 = 4, minus jitter, so 1 to 4. Consecutive steps are
        // 13 or 14 days, so dates still rise with the invoice number.
        const int age = kOldestAge - (i * (kOldestAge - 4)) / (kInvoices - 1) - dice.below(4);
        inv.date = today.addDays(-std::max(age, 1));
        // Weighted pick: subtract each customer's weight until the roll is below it. A roll of 7
        // passes customer 0 (weight 5), leaves 2, and stops at customer 1 (weight 4).
        int roll = dice.below(totalWeight);
        inv.customer = 0;
        while (roll >= kCustomers[inv.customer].weight)
            roll -= kCustomers[inv.customer++].weight;
        inv.discount = kCustomers[inv.customer].discount;

        // The loop redraws any product already on the invoice, so the 1 to 6 lines always name
        // different products.
        const int lineCount = dice.between(1, 6);
        std::vector<int> used;
        while (int(inv.lines.size()) < lineCount) {
            const int p = dice.below(kProductCount);
            if (std::find(used.begin(), used.end(), p) != used.end())
                continue;
            used.push_back(p);
            inv.lines.push_back(productLine(p, dice));
        }
        invoices.push_back(std::move(inv));
    }

    // The cases a real ledger has, placed on fixed invoices so every build has them.
    invoices[4].lines.push_back({QStringLiteral("Rush surcharge (same-day turnaround)"), QVariant(), 40.00, true});
    // A fractional quantity, 1.5 hours at 85.00.
    invoices[11].lines.push_back({QStringLiteral("Artwork changes as discussed by phone"), 1.5, 85.00, true});
    // A note line at zero price with no quantity: it counts as one unit but adds nothing to the
    // totals.
    invoices[11].lines.push_back({QStringLiteral("Your order no. PO-4471"), QVariant(), 0.00, false});
    // Only the first invoice from index 17 on whose customer has no discount gets 5%; break stops
    // after it.
    for (int i = 17; i < kInvoices; ++i) {
        // a one-off discount for a customer who normally has none
        if (invoices[i].discount == 0) {
            invoices[i].discount = 5;
            break;
        }
    }

    // A credit note for flyers printed with the wrong date, refunded to the customer.
    Invoice& credit = invoices[23];
    // Index 2 has no discount. Both lines at quantity -1 give all = -195.00, tax = cents(-19.50)
    // and a grand total of -214.50.
    credit.customer = 2;   // Greenleaf
    credit.discount = kCustomers[credit.customer].discount;
    credit.lines = {
        {QStringLiteral("Credit: A5 flyers misprinted, returned"), -1.0, 180.00, true},
        {QStringLiteral("Credit: local delivery"), -1.0, 15.00, true},
    };

    // Totals are computed only after the fixed edits above, so they cover the added and replaced
    // lines.
    for (Invoice& inv : invoices)
        computeTotals(inv);

    // Payments: older invoices are settled, a few are still part-paid, recent ones are open.
    for (int i = 0; i < kInvoices; ++i) {
        Invoice& inv = invoices[i];
        const CustomerSeed& c = kCustomers[inv.customer];
        const QString how = QString::fromUtf8(c.paysBy);
        const int age = int(inv.date.daysTo(today));
        // What is owed is rounded to cents, so payments built from it add up in cents.
        const double owed = cents(inv.grandTotal);

        if (i == 23) {
            // The refund equals the negative total and is dated four days after the credit note.
            // Continuing here skips the due-day draw for this invoice.
            inv.payments.push_back({owed, inv.date.addDays(4), QStringLiteral("Refund - direct credit")});
            continue;
        }
        QDate due = dueDay(inv.date, c.term, dice);
        // A due day after today is moved to today, so no payment is dated in the future.
        if (due > today)
            due = today;

        bool partPaid;
        bool paid;
        // Cash customers always pay. Invoices over 75 days old are paid, except when i%11 == 7,
        // which leaves them part-paid. Invoices from 31 to 75 days old go by i%3: 0 is paid, 1 is
        // part-paid and 2 is open. Anything newer stays open.
        if (c.term == CashOnDelivery) {
            paid = true;
            partPaid = false;
        } else if (age > 75) {
            partPaid = (i % 11 == 7);
            paid = !partPaid;
        } else if (age > 30) {
            paid = (i % 3 == 0);
            partPaid = (i % 3 == 1);
        } else {
            paid = partPaid = false;
        }

        if (partPaid) {
            // Half or 30% of the amount, in cents: 200.00 owed gives 100.00 or 60.00.
            const double part = cents(owed * (dice.chance(50) ? 0.5 : 0.3));
            inv.payments.push_back({part, due, how});
        } else if (paid) {
            // For 500.00 owed, a deposit of 200.00 is paid on the invoice date and 300.00 on the
            // due day. The second payment is owed minus the deposit, so the two always add up to
            // the amount owed.
            if (c.term != CashOnDelivery && owed >= 300 && dice.chance(30)) {
                // a deposit with the order, the rest later
                const double deposit = cents(owed * 0.4);
                inv.payments.push_back({deposit, inv.date, how});
                inv.payments.push_back({cents(owed - deposit), due, how});
            } else {
                inv.payments.push_back({owed, due, how});
            }
        }
    }
    return invoices;
}

// The values come in the same order as the columns of kInsertAddress.
QVariantList addressParams(int id, const AddressSeed& a)
{
    return {id,         text(a.contact),  text(a.line1), text(a.line2), text(a.city), text(a.state),
            text(a.postcode), text(a.country), text(a.phone), text(a.fax),   text(a.email)};
}

const QString kInsertAddress = QStringLiteral(
    "INSERT INTO Addresses (AddressID, contactname, AddressLine1, AddressLine2, city, state, postcode, country, "
    "phonenumber, faxnumber, email) VALUES (?,?,?,?,?,?,?,?,?,?,?)");

void fillSample(Database& db)
{
    // today is read once and passed into planInvoices, so every date counts back from the same
    // day.
    const QDate today = QDate::currentDate();
    // Address ids follow insert order. The company is 1, then each customer's billing address and,
    // if any, shipping address: customers 0 and 1 get 2 and 3, and customer 2 gets 4 for billing
    // and 5 for shipping.
    int nextAddress = 1;

    const int companyAddress = nextAddress++;
    db.Execute(kInsertAddress,
               addressParams(companyAddress, {"Rosa Ferreira", "14 Wharf Street", "", "Fremantle", "WA", "6160",
                                              kAustralia, "(08) 9335 4120", "(08) 9335 4121",
                                              "studio@harbourside.com.au"}));

    // The texts are in Term order, so PtermId t+1 matches the enum value.
    const char* const terms[] = {"Cash on delivery", "7 days", "14 days", "30 days", "End of month following"};
    for (int t = 0; t < 5; ++t)
        db.Execute(QStringLiteral("INSERT INTO PaymentTerms (PtermId, PaymentTerm) VALUES (?,?)"),
                   {t + 1, text(terms[t])});

    for (int c = 0; c < kCustomerCount; ++c) {
        const CustomerSeed& s = kCustomers[c];
        const int billing = nextAddress++;
        db.Execute(kInsertAddress, addressParams(billing, s.billing));
        // Stays a null QVariant when there is no shipping address, which binds NULL.
        QVariant shipping;
        if (s.hasShipping) {
            shipping = nextAddress++;
            db.Execute(kInsertAddress, addressParams(shipping.toInt(), s.shipping));
        }
        // CustomerId is c+1, the same id that invoices use as inv.customer + 1.
        db.Execute(QStringLiteral("INSERT INTO Customers (CustomerId, CustomerRef, CustomerName, BillingAddressId, "
                                  "ShippingAddressId, Ptermid, CreditLimit, Discount) VALUES (?,?,?,?,?,?,?,?)"),
                   {c + 1, text(s.ref), text(s.name), billing, shipping, int(s.term), s.creditLimit, s.discount});
    }

    for (int p = 0; p < kProductCount; ++p) {
        const ProductSeed& s = kProducts[p];
        db.Execute(QStringLiteral("INSERT INTO Products (ProductId, ProductRef, ProductName, UnitPrice, taxable) "
                                  "VALUES (?,?,?,?,?)"),
                   {p + 1, text(s.ref), text(s.name), s.price, s.taxable});
    }

    int paymentId = 1;
    for (const Invoice& inv : planInvoices(today)) {
        // The invoice number is bound as a double, the same type the company row's
        // NextInvoiceNumber is given.
        db.Execute(QStringLiteral("INSERT INTO Invoices (InvoiceId, InvoiceNumber, CustomerId, InvoiceDate, Discount, "
                                  "TaxRate, SubTotal, TaxTotal, GrandTotal) VALUES (?,?,?,?,?,?,?,?,?)"),
                   {inv.id, double(inv.number), inv.customer + 1, inv.date, inv.discount, kTaxRate, inv.subTotal,
                    inv.taxTotal, inv.grandTotal});
        // Line rows are written in their planned order; a null quantity binds as NULL.
        for (const Line& l : inv.lines)
            db.Execute(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, "
                                      "taxable) VALUES (?,?,?,?,?)"),
                       {inv.id, l.text, l.quantity, l.unitPrice, l.taxable});
        // paymentId counts across all invoices, starting at 1.
        for (const Payment& pay : inv.payments) {
            // Only card payments get a masked number and a holder, taken from the billing contact;
            // other payments bind NULL. Customer 4 gets 4000 + 2924 = 6924, and customer 10 gets
            // 4000 + 7310%6000 = 5310.
            const bool card = pay.how == QLatin1String("Credit card");
            const CustomerSeed& c = kCustomers[inv.customer];
            db.Execute(QStringLiteral("INSERT INTO Payments (PaymentId, InvoiceId, PaymentAmount, PaymentDate, "
                                      "PaymentText, CreditCardNumber, CardHoldersName) VALUES (?,?,?,?,?,?,?)"),
                       {paymentId++, inv.id, pay.amount, pay.date, pay.how,
                        card ? QVariant(QStringLiteral("XXXX XXXX XXXX %1").arg(4000 + (inv.customer * 731) % 6000))
                             : QVariant(),
                        card ? text(c.billing.contact) : QVariant()});
        }
    }

    // Every invoice's total of payments comes from its payment rows, so they cannot drift.
    db.Execute(QStringLiteral("UPDATE Invoices SET TotalPayments = "
                              "(SELECT SUM(PaymentAmount) FROM Payments WHERE Payments.InvoiceId = Invoices.InvoiceId)"));

    // The numbers run from 1001 to 1040, so the maximum is 1040 and the next number is 1041.
    auto last = db.OpenRecordset(QStringLiteral("SELECT MAX(InvoiceNumber) AS LastNumber FROM Invoices"),
                                 dbOpenSnapshot);
    const double nextNumber = last->Field(QStringLiteral("LastNumber")).toDouble() + 1;
    last->Close();

    // The company row is written last, once the next invoice number is known.
    db.Execute(QStringLiteral("INSERT INTO [Company Details] (CompanyId, CompanyName, CompanyNumber, AddressId, "
                              "SalesTaxRate, NextInvoiceNumber, LogoPath, InvoiceMsgLine1, InvoiceMsgLine2, "
                              "InvoiceMsgLine3, StatementMsgLine1, StatementMsgLine2, StatementMsgLine3) "
                              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {1, QStringLiteral("Harbourside Print & Design"), QStringLiteral("ABN 43 118 295 607"),
                companyAddress, kTaxRate, nextNumber, text(""),
                QStringLiteral("Thank you for your business."),
                QStringLiteral("Please quote the invoice number with your payment."),
                QStringLiteral("Direct credit: BSB 306-089 Account 4471 2230"),
                QStringLiteral("Statement of your account with us."),
                QStringLiteral("Please pay any overdue amounts now."),
                QStringLiteral("Questions? Call us on (08) 9335 4120.")});
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);   // the settings store is named after the program
    const QStringList args = app.arguments();
    // Exactly two paths must follow the program name. Usage errors exit with 2, and build errors
    // exit with 1.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: makedb <Template.tvl> <testdata.tvl>\n");
        return 2;
    }
    // Both paths are made absolute before the files are removed and rebuilt.
    const QString templatePath = QFileInfo(args.at(1)).absoluteFilePath();
    const QString samplePath = QFileInfo(args.at(2)).absoluteFilePath();

    // A failed run must not leave an old file that looks up to date.
    removeDatabaseFile(templatePath);
    // Both old files are removed before either is built, so whichever file fails is left missing
    // rather than out of date.
    removeDatabaseFile(samplePath);
    try {
        // Parent directories are created as needed; mkpath's result is not checked here.
        QDir().mkpath(QFileInfo(templatePath).absolutePath());
        QDir().mkpath(QFileInfo(samplePath).absolutePath());
        // The template is built first; if it throws, the sample is not attempted.
        makeCompanyFile(templatePath, fillTemplate);
        makeCompanyFile(samplePath, fillSample);
    } catch (const AppError& e) {
        // Errors go to stderr with exit status 1; an AppError also shows its number.
        std::fprintf(stderr, "makedb: error %ld: %s\n", e.number(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "makedb: %s\n", e.what());
        return 1;
    }
    return 0;
}
