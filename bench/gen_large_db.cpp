// gen_large_db [output.tvl]
//
// Writes a large company database for measuring the engine: 10,000 customers, 1,000
// products, 100,000 invoices over about six years and their payments. The content comes
// from a fixed seed; only the dates move with the day it is run. Default output:
// build/large.tvl (relative to the current folder).
//
// Rows go straight through SQLite's C API with prepared statements in one transaction:
// going through record sets would measure the engine while making its own test data.

#include "database/DbError.h"
#include "database/PasswordVerifier.h"
#include "database/Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The default size; --scale N multiplies the customers, products and invoices by N.
int kCustomers = 10000;
int kProducts = 1000;
int kInvoices = 100000;
constexpr int kDays = 6 * 365;
constexpr double kTaxRate = 10.0;

// Rounds to the nearest hundredth by scaling up, rounding and scaling back: 3.14159 becomes
// 314.159, then 314, then 3.14.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

// Draws every random choice from one 64-bit Mersenne Twister. With a fixed seed the same calls in
// the same order give the same database, so adding, removing or reordering a draw changes every
// value drawn after it.
class Dice
{
public:
    explicit Dice(std::uint64_t seed) : m_engine(seed) {}
    // A value from 0 to n-1, taken as the engine's output modulo n. n must be at least 1.
    int below(int n) { return int(m_engine() % std::uint64_t(n)); }
    // Both ends are included: between(1, 8) is 1 plus below(8), which gives 1 to 8.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True for 'percent' of the 100 outcomes of below(100): chance(20) is true when the draw is 0
    // to 19.
    bool chance(int percent) { return below(100) < percent; }
    // Keeps the top 53 bits and scales them by 2^-53, giving a double from 0 up to, but never
    // reaching, 1.
    double unit() { return double(m_engine() >> 11) * (1.0 / 9007199254740992.0); }
    // The array's size is deduced from its type, so each list is picked from evenly without its
    // length being passed.
    template <size_t N> const char* pick(const char* const (&list)[N]) { return list[below(int(N))]; }

private:
    std::mt19937_64 m_engine;
};

// Owns one SQLite connection. It opens read-write without the create flag, so the file must
// already exist; main makes it with Schema::create first.
class Sqlite
{
public:
    explicit Sqlite(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
    }
    ~Sqlite() { sqlite3_close(m_db); }
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // Throws with the caller's label followed by SQLite's message for the last failed call on this
    // connection.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error(what + ": " + sqlite3_errmsg(m_db));
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared INSERT, bound column by column and run again for every row.
class Insert
{
public:
    Insert(Sqlite& db, const char* sql) : m_db(db)
    {
        // The persistent hint is given because each statement is run again for thousands of rows.
        if (sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK)
            db.fail(sql);
    }
    ~Insert() { sqlite3_finalize(m_stmt); }
    Insert& i(long long v) { sqlite3_bind_int64(m_stmt, ++m_col, v); return *this; }
    Insert& d(double v) { sqlite3_bind_double(m_stmt, ++m_col, v); return *this; }
    // SQLITE_STATIC: the callers' strings live until run() returns.
    Insert& t(const std::string& v) { sqlite3_bind_text(m_stmt, ++m_col, v.data(), int(v.size()), SQLITE_STATIC); return *this; }
    Insert& null() { sqlite3_bind_null(m_stmt, ++m_col); return *this; }
    // Steps the single row and resets the statement. It also puts the column counter back to zero,
    // so the next row binds from parameter 1 again.
    void run()
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            m_db.fail("insert");
        sqlite3_reset(m_stmt);
        m_col = 0;
    }

private:
    Sqlite& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    // How many parameters have been bound for the row in progress; each binder pre-increments it,
    // because SQLite numbers parameters from 1.
    int m_col = 0;
};

const char* const kFirstNames[] = {"James", "Olivia", "Jack", "Amelia", "Noah", "Charlotte", "William", "Isla",
                                   "Thomas", "Mia", "Liam", "Grace", "Ethan", "Chloe", "Lucas", "Ruby",
                                   "Wei", "Priya", "Mohammed", "Aroha", "Sean", "Maria", "Kenji", "Fatima"};
const char* const kLastNames[] = {"Smith", "Nguyen", "Brown", "Wilson", "Taylor", "Patel", "Martin", "O'Connor",
                                  "Anderson", "Kelly", "Chen", "Murphy", "Rossi", "Walker", "Kowalski", "Singh",
                                  "Thompson", "White", "Harris", "Clarke", "Papadopoulos", "Lee", "Young", "Wright"};
const char* const kPlaces[] = {"Harbour", "Riverside", "Northgate", "Bayside", "Hilltop", "Sunset", "Coastal",
                               "Parkview", "Lakeside", "Southern Cross", "Greenfield", "Redgum", "Wattle",
                               "Seaview", "Bluegum", "Eastside", "Westend", "Ironbark", "Kingfisher", "Banksia"};
const char* const kTrades[] = {"Plumbing", "Electrical", "Cafe", "Bakery", "Dental", "Physio", "Motors",
                               "Landscaping", "Accounting", "Realty", "Florist", "Veterinary Clinic", "Pharmacy",
                               "Fitness", "Joinery", "Cleaning Services", "Legal", "Printing", "Books",
                               "Surf Shop", "Hair Studio", "Brewing Co.", "Tiling", "Roofing", "Catering"};
// The three empty entries make no suffix the outcome for 3 of 8 picks.
const char* const kSuffixes[] = {"", "", "", " Pty Ltd", " & Co", " Group", " Services", " Inc."};
const char* const kStreets[] = {"Marine Parade", "High Street", "South Terrace", "Canning Highway",
                                "Stock Road", "Hampton Road", "Market Street", "Queen Street", "Beach Road",
                                "Railway Parade", "Station Street", "Albany Highway", "Forrest Avenue",
                                "Wharf Street", "Victoria Road"};
const char* const kCities[] = {"Fremantle", "Perth", "Cottesloe", "Subiaco", "Joondalup", "Mandurah",
                               "Rockingham", "Midland", "Armadale", "Bunbury", "Geraldton", "Albany"};
const char* const kTerms[] = {"Cash on delivery", "7 days", "14 days", "30 days", "End of month following"};
const char* const kMaterials[] = {"Gloss", "Matt", "Recycled", "Premium", "Uncoated", "Silk", "Kraft", "Linen"};
const char* const kItems[] = {"flyers", "posters", "business cards", "brochures", "letterhead", "envelopes",
                              "labels", "menus", "banners", "booklets", "postcards", "calendars",
                              "stickers", "folders", "notepads", "tickets"};
const char* const kSizes[] = {"A6", "A5", "A4", "A3", "A2", "A1", "DL", "90x55", "B5"};
// "Direct credit" is listed twice, so it comes up for 2 of 6 customers on average.
const char* const kPaidBy[] = {"Cheque", "Direct credit", "Direct credit", "Cash", "Credit card", "EFTPOS"};

// Keeps only ASCII letters, uppercased, and stops once max of them are taken; spaces, digits and
// punctuation are dropped. For example, "Bayside Cafe" with max 7 gives "BAYSIDE".
std::string upperLetters(const std::string& s, size_t max)
{
    std::string out;
    for (char c : s) {
        if (out.size() == max)
            break;
        if (c >= 'a' && c <= 'z')
            out += char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            out += c;
    }
    return out;
}

// Converting back by letter offset works because upperLetters returns only A to Z.
std::string lowerLetters(const std::string& s, size_t max)
{
    std::string out = upperLetters(s, max);
    for (char& c : out)
        c = char(c - 'A' + 'a');
    return out;
}

std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

// Kept in memory per customer, in ID order, so the invoice loop can reuse each customer's term,
// discount and payment method without reading rows back.
struct CustomerInfo
{
    int term;   // 1-based, as PaymentTerms.PtermId
    double discount;
    int paysBy;
};

struct ProductInfo
{
    std::string name;
    double price;
    bool taxable;
};

struct Counts
{
    long addresses = 0, lines = 0, payments = 0;
};

// Rows go in this order: addresses and payment terms, customers, products, then invoices with
// their lines and payments, and the company details last. Every ID is given explicitly, counting
// from 1.
Counts generate(Sqlite& db, const QDate& today)
{
    Dice dice(0x7a5e11u);
    Counts counts;

    Insert address(db, "INSERT INTO Addresses (AddressID, contactname, AddressLine1, AddressLine2, city, state, "
                       "postcode, country, phonenumber, faxnumber, email) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    Insert term(db, "INSERT INTO PaymentTerms (PtermId, PaymentTerm) VALUES (?,?)");
    Insert customer(db, "INSERT INTO Customers (CustomerId, CustomerRef, CustomerName, BillingAddressId, "
                        "ShippingAddressId, Ptermid, CreditLimit, Discount) VALUES (?,?,?,?,?,?,?,?)");
    Insert product(db, "INSERT INTO Products (ProductId, ProductRef, ProductName, UnitPrice, taxable) "
                       "VALUES (?,?,?,?,?)");
    Insert invoice(db, "INSERT INTO Invoices (InvoiceId, InvoiceNumber, CustomerId, InvoiceDate, Discount, "
                       "TaxRate, SubTotal, TaxTotal, GrandTotal, TotalPayments) VALUES (?,?,?,?,?,?,?,?,?,?)");
    Insert line(db, "INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, taxable) "
                    "VALUES (?,?,?,?,?)");
    Insert payment(db, "INSERT INTO Payments (PaymentId, InvoiceId, PaymentAmount, PaymentDate, PaymentText, "
                       "CreditCardNumber, CardHoldersName) VALUES (?,?,?,?,?,?,?)");

    // Text is bound without copying, so each string must stay alive until run() steps its row.
    // Named locals outlive every row, including the customer row whose binding is split over
    // several statements.
    const std::string blank;
    const std::string australia = "Australia";
    const std::string wa = "WA";
    const std::string cardHolder = "Accounts payable";

    long addressId = 0;
    // Draws a street, city, postcode from 6000 to 6770 and phone number. One address in five also
    // gets a fax. Each call inserts the next address ID and returns it, so addressId always equals
    // the number of address rows.
    auto addAddress = [&](const std::string& contact, const std::string& email) {
        const std::string line1 = std::to_string(dice.between(1, 480)) + " " + dice.pick(kStreets);
        const std::string city = dice.pick(kCities);
        const std::string postcode = std::to_string(dice.between(6000, 6770));
        const std::string phone = "(08) 9" + std::to_string(dice.between(100, 999)) + " " +
                                  std::to_string(dice.between(1000, 9999));
        const std::string fax = dice.chance(20) ? "(08) 9" + std::to_string(dice.between(100, 999)) + " " +
                                                      std::to_string(dice.between(1000, 9999))
                                                : blank;
        address.i(++addressId).t(contact).t(line1).t(blank).t(city).t(wa).t(postcode).t(australia).t(phone)
            .t(fax).t(email).run();
        return addressId;
    };

    // Company and payment terms.
    const long companyAddress = addAddress("Office manager", "office@largetest.com.au");
    // Terms get IDs 1 to 5 in the order of kTerms, which CustomerInfo.term and the delay table
    // below rely on.
    for (int t = 0; t < 5; ++t)
        term.i(t + 1).t(kTerms[t]).run();

    std::vector<CustomerInfo> customers;
    customers.reserve(kCustomers);
    for (int c = 1; c <= kCustomers; ++c) {
        const std::string name = std::string(dice.pick(kPlaces)) + " " + dice.pick(kTrades) + dice.pick(kSuffixes);
        // References stay within their 12 characters however many customers there are.
        char number[12];
        // Customer 42 gives "00042". The reference takes as many letters as fit beside the number
        // in 12 characters: "Bayside Cafe & Co" becomes "BAYSIDE00042". The buffer holds up to 11
        // digits.
        std::snprintf(number, sizeof number, "%05d", c);
        const std::string ref = upperLetters(name, int(12 - std::strlen(number))) + number;
        const std::string contact = std::string(dice.pick(kFirstNames)) + " " + dice.pick(kLastNames);
        const std::string email = "accounts@" + lowerLetters(name, 7) + number + ".com.au";
        const long billing = addAddress(contact, email);
        long shipping = 0;
        // About 15% of customers get a second address for shipping; the rest leave
        // ShippingAddressId NULL.
        if (dice.chance(15))
            shipping = addAddress(contact, blank);

        CustomerInfo info;
        const int roll = dice.below(100);
        // Rolls 0 to 9 give term 1 (10%), 10 to 24 give term 2 (15%), 25 to 49 give term 3 (25%),
        // 50 to 84 give term 4 (35%) and 85 to 99 give term 5 (15%).
        info.term = roll < 10 ? 1 : roll < 25 ? 2 : roll < 50 ? 3 : roll < 85 ? 4 : 5;
        // 90% of customers get no discount; the rest are split evenly between 5% and 10%.
        info.discount = dice.chance(90) ? 0.0 : (dice.chance(50) ? 5.0 : 10.0);
        info.paysBy = dice.below(int(std::size(kPaidBy)));
        customers.push_back(info);

        // Term 1, cash on delivery, gets no credit. Other terms get a limit from 500 to 10,000 in
        // steps of 500.
        const double credit = info.term == 1 ? 0.0 : 500.0 * dice.between(1, 20);
        customer.i(c).t(ref).t(name).i(billing);
        if (shipping)
            customer.i(shipping);
        else
            customer.null();
        customer.i(info.term).d(credit).d(info.discount).run();
    }
    counts.addresses = addressId;

    std::vector<ProductInfo> products;
    products.reserve(kProducts);
    for (int p = 1; p <= kProducts; ++p) {
        const std::string name = std::string(dice.pick(kMaterials)) + " " + dice.pick(kSizes) + " " +
                                 dice.pick(kItems) + " (" + std::to_string(50 * dice.between(1, 40)) + ")";
        char ref[13];
        // Product 7 gives "P00007".
        std::snprintf(ref, sizeof ref, "P%05d", p);
        // Mostly modest prices with a long tail of big jobs.
        const double u = dice.unit();
        // Cubing u crowds prices toward the low end. u = 0.5 gives 1.5 + 0.125 × 2000 = 251.5.
        // Prices run from 1.5 to just under 2001.5.
        const double price = cents(1.5 + u * u * u * 2000.0);
        const bool taxable = dice.chance(85);
        product.i(p).t(ref).t(name).d(price).i(taxable ? 1 : 0).run();
        products.push_back({name, price, taxable});
    }

    const QDate first = today.addDays(-kDays);
    long paymentId = 0;
    struct PlannedPayment
    {
        double amount;
        std::string date;
    };
    std::vector<PlannedPayment> planned;
    std::string dateText;
    for (int n = 0; n < kInvoices; ++n) {
        const long id = n + 1;
        // Spreads the invoices evenly over the period. With the defaults, invoice 50000 falls
        // 50000 × 2190 / 100000 = 1095 days after 'first'. The product is taken in 64 bits because
        // at scale 100 it exceeds the range of int.
        const QDate date = first.addDays(qint64(n) * kDays / kInvoices);
        dateText = iso(date);
        // A few customers order far more often than the rest, as in any real ledger.
        const double u = dice.unit();
        // Squaring u favours low indices: the first 1% of customers (u below 0.1) take about 10%
        // of all invoices. u = 0.5 picks index 2500 of 10,000.
        const int c = std::min(kCustomers - 1, int(u * u * kCustomers));
        const CustomerInfo& cust = customers[size_t(c)];

        const int lineCount = dice.between(1, 8);
        double all = 0, taxed = 0;
        for (int l = 0; l < lineCount; ++l) {
            const ProductInfo& p = products[size_t(dice.below(kProducts))];
            // One line in ten has a half-unit quantity from 0.5 to 8; the rest have a whole
            // quantity from 1 to 12.
            const double qty = dice.chance(10) ? dice.between(1, 16) * 0.5 : double(dice.between(1, 12));
            all += qty * p.price;
            if (p.taxable)
                taxed += qty * p.price;
            // The line's text column takes the product's name.
            line.i(id).t(p.name).d(qty).d(p.price).i(p.taxable ? 1 : 0).run();
            ++counts.lines;
        }
        const double keep = 1.0 - cust.discount / 100.0;
        const double sub = all * keep;
        // Tax is charged only on the taxable part, after the discount, and is rounded to cents.
        // Taxed 200 at a 5% discount gives 200 × 0.95 × 10 / 100 = 19. The subtotal and grand
        // total are left unrounded.
        const double tax = cents(taxed * keep * kTaxRate / 100.0);
        const double grand = sub + tax;
        const double owed = cents(grand);

        // Payments: settled when old, sometimes still part-paid, open when recent.
        planned.clear();
        const int age = int(date.daysTo(today));
        // Days until payment is due, by term ID 1 to 5: 0, 7, 14, 30 or 45.
        const int delay = cust.term == 1 ? 0 : cust.term == 2 ? 7 : cust.term == 3 ? 14 : cust.term == 4 ? 30 : 45;
        // A payment date is the due day moved by 'extra'. It is never earlier than the invoice
        // date and never later than today.
        auto payDay = [&](int extra) { return iso(std::min(today, date.addDays(std::max(0, delay + extra)))); };
        // Old invoices, and every cash-on-delivery invoice, are settled as follows: 4% are half
        // paid, 24% are paid in two instalments and 72% are paid in full.
        if (age > 90 || cust.term == 1) {
            const int roll = dice.below(100);
            if (roll < 4) {
                planned.push_back({cents(owed * 0.5), payDay(dice.between(0, 20))});
            } else if (roll < 28) {
                // The first instalment is 20% to 60% of what is owed, and the second is the
                // remainder. For 100 owed with below(5) = 2, the instalments are 40 and 60.
                const double first = cents(owed * (0.2 + 0.1 * dice.below(5)));
                planned.push_back({first, payDay(dice.between(-5, 5))});
                planned.push_back({cents(owed - first), payDay(dice.between(10, 40))});
            } else {
                planned.push_back({owed, payDay(dice.between(-3, 20))});
            }
        } else if (age > 30) {
            const int roll = dice.below(100);
            if (roll < 40)
                planned.push_back({owed, payDay(dice.between(-3, 10))});
            else if (roll < 70)
                planned.push_back({cents(owed * 0.5), payDay(dice.between(-3, 10))});
        }

        double totalPaid = 0;
        for (const PlannedPayment& p : planned)
            totalPaid += p.amount;
        // The invoice number equals the invoice ID. The customer ID is the vector index plus 1,
        // because customers are numbered from 1.
        invoice.i(id).d(double(n + 1)).i(c + 1).t(dateText).d(cust.discount).d(kTaxRate).d(sub).d(tax).d(grand);
        // An invoice with no payments stores TotalPayments as NULL, not 0.
        if (planned.empty())
            invoice.null();
        else
            invoice.d(totalPaid);
        invoice.run();

        const std::string how = kPaidBy[cust.paysBy];
        const bool card = how == "Credit card";
        // Only "Credit card" payments carry card details. The last four digits, 1000 + c % 9000,
        // always fall between 1000 and 9999.
        const std::string cardNumber = card ? "XXXX XXXX XXXX " + std::to_string(1000 + c % 9000) : blank;
        for (const PlannedPayment& p : planned) {
            payment.i(++paymentId).i(id).d(p.amount).t(p.date).t(how);
            if (card)
                payment.t(cardNumber).t(cardHolder);
            else
                payment.null().null();
            payment.run();
        }
    }
    counts.payments = paymentId;

    Insert company(db, "INSERT INTO [Company Details] (CompanyId, CompanyName, CompanyNumber, AddressId, "
                       "SalesTaxRate, NextInvoiceNumber, LogoPath, InvoiceMsgLine1, InvoiceMsgLine2, "
                       "InvoiceMsgLine3, StatementMsgLine1, StatementMsgLine2, StatementMsgLine3) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const std::string companyName = "Large Test Company";
    const std::string companyNumber = "ABN 00 000 000 000";
    const std::string thanks = "Thank you for your business.";
    // The next invoice number continues after the last one generated, and the company uses address
    // 1, the first one made.
    company.i(1).t(companyName).t(companyNumber).i(companyAddress).d(kTaxRate).d(double(kInvoices + 1)).t(blank)
        .t(thanks).t(blank).t(blank).t(blank).t(blank).t(blank).run();
    return counts;
}

// Removes the database file together with its rollback journal; if either file is missing, that is
// ignored.
void removeDatabaseFile(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    // --scale may stand anywhere. A missing or non-numeric value, or one outside 1 to 100, prints
    // usage and exits with 2.
    const qsizetype scaleAt = args.indexOf(QStringLiteral("--scale"));
    if (scaleAt >= 0) {
        bool ok = false;
        const int scale = args.value(scaleAt + 1).toInt(&ok);
        if (!ok || scale < 1 || scale > 100) {
            std::fprintf(stderr, "usage: gen_large_db [--scale N (1 to 100)] [output.tvl]\n");
            return 2;
        }
        kCustomers *= scale;
        kProducts *= scale;
        kInvoices *= scale;
        // Drops both the flag and its value, so any remaining first argument is the output path.
        args.remove(scaleAt, 2);
    }
    const QString target =
        QFileInfo(args.isEmpty() ? QStringLiteral("build/large.tvl") : args.first()).absoluteFilePath();
    // Made under a temporary name and moved into place, so a stopped run leaves no half file.
    const QString temp = target + QStringLiteral(".part");

    QElapsedTimer timer;
    timer.start();
    try {
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Clears a partial file left by an earlier stopped run.
        removeDatabaseFile(temp);
        Schema::create(temp, PasswordVerifier::defaultPassword());

        Counts counts;
        {
            Sqlite db(temp.toStdString());
            // Syncing is skipped because the file stays under its temporary name until after the
            // commit.
            db.exec("PRAGMA synchronous = OFF");
            // A negative cache size is read by SQLite in KiB: 262144 KiB is 256 MiB.
            db.exec("PRAGMA cache_size = -262144");
            db.exec("BEGIN");
            counts = generate(db, QDate::currentDate());
            db.exec("COMMIT");
        }
        // std::filesystem::rename replaces an existing output file.
        std::filesystem::rename(temp.toStdString(), target.toStdString());
        std::printf("%s: %d customers, %ld addresses, %d products, %d invoices, %ld lines, %ld payments in %.1f s\n",
                    qPrintable(target), kCustomers, counts.addresses, kProducts, kInvoices, counts.lines,
                    counts.payments, timer.elapsed() / 1000.0);
    } catch (const DbError& e) {
        // An error thrown before COMMIT leaves the transaction uncommitted when the connection
        // closes, and the partial file is then deleted.
        removeDatabaseFile(temp);
        std::fprintf(stderr, "gen_large_db: error %ld: %s\n", e.number(), e.what());
        return 1;
    } catch (const std::exception& e) {
        removeDatabaseFile(temp);
        std::fprintf(stderr, "gen_large_db: %s\n", e.what());
        return 1;
    }
    return 0;
}
