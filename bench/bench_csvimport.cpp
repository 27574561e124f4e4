// Importing 100,000 customers and 100,000 open invoices from CSV files into a fresh copy of
// the template database: the dry run and the import, each next to a bare SQLite load of the
// same rows (prepared INSERTs of values already in memory, in one transaction).
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF -DTAVREL_BENCH=ON
//   ninja -C build/release bench_csvimport && build/release/bench/bench_csvimport
#include "ScratchSettings.h"
#include "database/company/CompanyDatabase.h"
#include "reports/CsvImport.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int kRows = 100000;
// Number of customers and of invoices generated; run() treats any outcome whose added count
// differs from this as a failure.
std::unique_ptr<QTemporaryDir> g_dir;
QString g_customersCsv, g_invoicesCsv, g_withCustomers;

// One generated customer, kept as raw bytes. The same values are written into customers.csv and
// bound directly by BareLoadCustomers, so both paths load identical data.
struct CustomerRow
{
    QByteArray ref, name, term, contact, line1, city, postcode, country, phone, email, deliveryCity;
    double limit, discount;
};
// The invoice number is a double, so the CSV writer formats it with no decimals ('f', 0). payDate
// is empty whenever paid is zero.
struct InvoiceRow
{
    double number;
    QByteArray date, ref, payDate;
    double net, tax, total, paid;
};
std::vector<CustomerRow> g_customers;
std::vector<InvoiceRow> g_invoices;

// Fills both vectors deterministically. For i = 7 the customer is "C000008", term "End of month"
// (7 % 5 = 2), city Cork (7 % 6 = 1 gives Leeds; 7 % 6 is 1, so Leeds), delivery city Albany,
// limit 1000 + 7 * 100 = 1700 and discount 7 % 4 * 2.5 = 7.5. Terms repeat every five rows, so
// customers 0 to 4 carry all five distinct terms.
void makeRows()
{
    const char* terms[] = {"7 days", "14 days", "30 days", "End of month", "Cash on delivery"};
    const char* cities[] = {"Perth", "Leeds", "Albany", "Cork", "Dunedin", "Halifax"};
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        g_customers.push_back({"C" + n.rightJustified(6, '0'), "Customer " + n + " Pty Ltd", terms[i % 5],
                               "Contact " + n, n + " Long Road", cities[i % 6], QByteArray::number(1000 + i % 9000),
                               "Australia", "(08) 9335 " + QByteArray::number(1000 + i % 9000),
                               "c" + n + "@example.com", cities[(i + 1) % 6], double(1000 + i % 50 * 100),
                               double(i % 4 * 2.5)});
        // Net and tax worked for i = 150: net = 10 + 150 + 0.50 = 160.5, tax = qRound(1605) / 100
        // = 16.05, total = 176.55. Tax is ten percent rounded to the cent, which matches the
        // TaxRate of 10 in BareLoadInvoices.
        const double net = 10 + i % 997 + (i % 100) / 100.0;
        const double tax = qRound(net * 10) / 100.0;
        // Days stop at 28, so every month yields a valid date. The customer number is 1 + (i *
        // 7919) % kRows; because 7919 shares no factor with 100000, each customer gets exactly one
        // invoice (i = 1 gives "C007920"). The product stays below 2^31. Every third invoice has
        // 5.00 paid on 2026-12-31.
        g_invoices.push_back({double(100001 + i), QByteArray("2026-") + QByteArray::number(1 + i % 12).rightJustified(2, '0')
                                                      + "-" + QByteArray::number(1 + i % 28).rightJustified(2, '0'),
                              "C" + QByteArray::number(1 + (i * 7919) % kRows).rightJustified(6, '0'),
                              i % 3 == 0 ? QByteArray("2026-12-31") : QByteArray(), net, tax, net + tax,
                              i % 3 == 0 ? 5.0 : 0.0});
    }
}

// Each file is built in memory and written in one call, with CRLF line ends. No generated value
// contains a comma or a quote, so fields are written unquoted.
void writeCsvFiles()
{
    g_customersCsv = g_dir->filePath(QStringLiteral("customers.csv"));
    QFile c(g_customersCsv);
    c.open(QIODevice::WriteOnly);
    QByteArray out = "Reference,Name,Credit Limit,Discount,Terms,Contact,Address Line 1,City,Postcode,Country,Phone,"
                     "Email,Delivery City\r\n";
    // The limit gets two decimals (1000 becomes "1000.00"). The discount uses the shortest form,
    // so 2.5 stays "2.5" and 0 becomes "0".
    for (const CustomerRow& r : g_customers)
        out += r.ref + ',' + r.name + ',' + QByteArray::number(r.limit, 'f', 2) + ','
               + QByteArray::number(r.discount) + ',' + r.term + ',' + r.contact + ',' + r.line1 + ',' + r.city + ','
               + r.postcode + ',' + r.country + ',' + r.phone + ',' + r.email + ',' + r.deliveryCity + "\r\n";
    c.write(out);
    g_invoicesCsv = g_dir->filePath(QStringLiteral("invoices.csv"));
    QFile i(g_invoicesCsv);
    i.open(QIODevice::WriteOnly);
    out = "Invoice Number,Invoice Date,Customer,Net,Tax,Total,Amount Paid,Payment Date\r\n";
    // An unpaid invoice ends in a comma followed by an empty payment date field.
    for (const InvoiceRow& r : g_invoices)
        out += QByteArray::number(r.number, 'f', 0) + ',' + r.date + ',' + r.ref + ',' + QByteArray::number(r.net, 'f', 2)
               + ',' + QByteArray::number(r.tax, 'f', 2) + ',' + QByteArray::number(r.total, 'f', 2) + ','
               + QByteArray::number(r.paid, 'f', 2) + ',' + r.payDate + "\r\n";
    i.write(out);
}

// Every call reuses the same bench.tvl path. The old copy is removed first because QFile::copy
// fails when the target already exists. Owner read/write permission is set so the copy can be
// opened for writing whatever the source's permissions were.
QString freshCopy(const QString& source)
{
    const QString path = g_dir->filePath(QStringLiteral("bench.tvl"));
    QFile::remove(path);
    QFile::copy(source, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// The separator must be set before preview(s) is called, because the preview reads the file with
// these settings. Column mapping then follows the headings the preview returns.
CsvImport::Settings settingsFor(ImportFields::Kind kind, const QString& path)
{
    CsvImport::Settings s;
    s.kind = kind;
    s.path = path;
    s.csv.separator = Csv::sniff(path).separator;
    s.mapping = ImportFields::byHeadings(kind, CsvImport::preview(s).headings);
    return s;
}

// The settings are built once, outside the timed loop. Copying, opening and closing the database
// run with the timer paused, so only dryRun or write is measured; write selects which one.
void run(benchmark::State& state, ImportFields::Kind kind, const QString& csv, const QString& company, bool write)
{
    const CsvImport::Settings s = settingsFor(kind, csv);
    for (auto _ : state) {
        state.PauseTiming();
        CompanyDatabase::install(CompanyDatabase::open(freshCopy(company)));
        state.ResumeTiming();
        const CsvImport::Outcome o = write ? CsvImport::write(*CompanyDb, *CompanyWorkspace, s) : CsvImport::dryRun(*CompanyDb, s);
        // The message reports the first refused reason only when there is no fault text. Otherwise
        // it shows the fault, which can be empty if rows fell short with nothing refused.
        if (o.added != kRows || !o.refused.isEmpty()) {
            state.SkipWithError(("not every row passed: " + (o.fault.isEmpty() && !o.refused.isEmpty()
                                                                 ? o.refused.first().reason
                                                                 : o.fault))
                                    .toStdString()
                                    .c_str());
            // After the break the in-loop closeAll is skipped; the closeAll after the loop closes
            // the database instead.
            break;
        }
        state.PauseTiming();
        CompanyDatabase::closeAll();
        state.ResumeTiming();
    }
    CompanyDatabase::closeAll();
}

// Statements are finalized before the connection closes, since sqlite3_close refuses to close
// while prepared statements remain. No return code is checked anywhere in this wrapper.
struct Bare
{
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;
    explicit Bare(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        statements.push_back(s);
        return s;
    }
    ~Bare()
    {
        for (sqlite3_stmt* s : statements)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
};

// SQLITE_STATIC makes SQLite use the bytes without copying them. The QByteArray must therefore
// outlive the step; the global row vectors do.
void text(sqlite3_stmt* s, int i, const QByteArray& v) { sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_STATIC); }

// Opening the connection is inside the timed part. Each customer takes two Addresses rows, a full
// billing address and a shipping address holding only the city, plus one Customers row.
void BareLoadCustomers(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshCopy(g_dir->filePath(QStringLiteral("template.tvl")));
        state.ResumeTiming();
        Bare b(path);
        sqlite3_exec(b.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* term = b.prepare("INSERT INTO PaymentTerms (PaymentTerm) VALUES (?)");
        for (int t = 0; t < 5; ++t) {
            text(term, 1, g_customers[t].term);
            sqlite3_step(term);
            sqlite3_reset(term);
        }
        sqlite3_stmt* address = b.prepare("INSERT INTO Addresses (contactname, AddressLine1, AddressLine2, city, state, "
                                          "postcode, country, phonenumber, faxnumber, email) VALUES (?,?,?,?,?,?,?,?,?,?)");
        sqlite3_stmt* customer = b.prepare("INSERT INTO Customers (CustomerRef, CustomerName, BillingAddressId, "
                                           "ShippingAddressId, Ptermid, CreditLimit, Discount) VALUES (?,?,?,?,?,?,?)");
        for (int i = 0; i < kRows; ++i) {
            const CustomerRow& r = g_customers[size_t(i)];
            // Bindings survive sqlite3_reset. Clearing them here and again before the shipping
            // insert leaves unbound columns NULL instead of carrying over the previous row's
            // values.
            sqlite3_clear_bindings(address);
            text(address, 1, r.contact);
            text(address, 2, r.line1);
            text(address, 4, r.city);
            text(address, 6, r.postcode);
            text(address, 7, r.country);
            text(address, 8, r.phone);
            text(address, 10, r.email);
            sqlite3_step(address);
            sqlite3_reset(address);
            // Read before the shipping insert replaces the last inserted row id.
            const sqlite3_int64 billing = sqlite3_last_insert_rowid(b.db);
            sqlite3_clear_bindings(address);
            text(address, 4, r.deliveryCity);
            sqlite3_step(address);
            sqlite3_reset(address);
            text(customer, 1, r.ref);
            text(customer, 2, r.name);
            sqlite3_bind_int64(customer, 3, billing);
            sqlite3_bind_int64(customer, 4, sqlite3_last_insert_rowid(b.db));
            // Cycles 1 to 5, in step with the order in which the five terms were inserted above.
            sqlite3_bind_int(customer, 5, 1 + i % 5);
            sqlite3_bind_double(customer, 6, r.limit);
            sqlite3_bind_double(customer, 7, r.discount);
            sqlite3_step(customer);
            sqlite3_reset(customer);
        }
        sqlite3_exec(b.db, "COMMIT", nullptr, nullptr, nullptr);
    }
}

// Starts from a copy of customers.tvl, so the customers already exist. Each invoice adds one
// detail line, plus one payment when something was paid.
void BareLoadInvoices(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshCopy(g_withCustomers);
        state.ResumeTiming();
        Bare b(path);
        sqlite3_exec(b.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* invoice = b.prepare("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, Discount, "
                                          "TaxRate, SubTotal, TaxTotal, GrandTotal, TotalPayments) "
                                          "VALUES (?,?,?,0,10,?,?,?,?)");
        sqlite3_stmt* line = b.prepare("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, "
                                       "taxable) VALUES (?,'Opening balance',1,?,1)");
        sqlite3_stmt* payment = b.prepare("INSERT INTO Payments (InvoiceId, PaymentAmount, PaymentDate, PaymentText) "
                                          "VALUES (?,?,?,'Opening balance payment')");
        for (const InvoiceRow& r : g_invoices) {
            sqlite3_bind_double(invoice, 1, r.number);
            // The customer id is the number after the C, so "C007920" binds 7920.
            sqlite3_bind_int64(invoice, 2, r.ref.mid(1).toLongLong());
            text(invoice, 3, r.date);
            sqlite3_bind_double(invoice, 4, r.net);
            sqlite3_bind_double(invoice, 5, r.tax);
            sqlite3_bind_double(invoice, 6, r.total);
            sqlite3_bind_double(invoice, 7, r.paid);
            sqlite3_step(invoice);
            sqlite3_reset(invoice);
            // This one invoice id is used for both the detail line and the payment.
            const sqlite3_int64 id = sqlite3_last_insert_rowid(b.db);
            sqlite3_bind_int64(line, 1, id);
            sqlite3_bind_double(line, 2, r.net);
            sqlite3_step(line);
            sqlite3_reset(line);
            // True for every third invoice. Every payment parameter is rebound each time, so no
            // clearing is needed.
            if (r.paid != 0) {
                sqlite3_bind_int64(payment, 1, id);
                sqlite3_bind_double(payment, 2, r.paid);
                text(payment, 3, r.payDate);
                sqlite3_step(payment);
                sqlite3_reset(payment);
            }
        }
        sqlite3_exec(b.db, "COMMIT", nullptr, nullptr, nullptr);
    }
}

void DryRunCustomers(benchmark::State& state)
{
    run(state, ImportFields::Kind::Customers, g_customersCsv, g_dir->filePath(QStringLiteral("template.tvl")), false);
}
void ImportCustomers(benchmark::State& state)
{
    run(state, ImportFields::Kind::Customers, g_customersCsv, g_dir->filePath(QStringLiteral("template.tvl")), true);
}
void DryRunInvoices(benchmark::State& state)
{
    run(state, ImportFields::Kind::Invoices, g_invoicesCsv, g_withCustomers, false);
}
void ImportInvoices(benchmark::State& state)
{
    run(state, ImportFields::Kind::Invoices, g_invoicesCsv, g_withCustomers, true);
}
// Each iteration writes 100,000 rows, so the iteration count is fixed at three instead of being
// chosen by the library.
BENCHMARK(BareLoadCustomers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DryRunCustomers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportCustomers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareLoadInvoices)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DryRunInvoices)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportInvoices)->Unit(benchmark::kMillisecond)->Iterations(3);
}

int main(int argc, char** argv)
{
    // Lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    ScratchSettings::keepIn(home);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    g_dir = std::make_unique<QTemporaryDir>();
    // Everything depends on the template, so a missing one ends the run before any work.
    if (!QFile::copy(QStringLiteral(TAVREL_TEMPLATE_DB), g_dir->filePath(QStringLiteral("template.tvl")))) {
        std::fprintf(stderr, "bench_csvimport: no template database at %s\n", TAVREL_TEMPLATE_DB);
        return 1;
    }
    makeRows();
    writeCsvFiles();
    // The invoices go to a company that has the customers already.
    g_withCustomers = g_dir->filePath(QStringLiteral("customers.tvl"));
    // customers.tvl is a new name in a fresh directory, so this copy cannot fail on an existing
    // file. The scratch bench.tvl is overwritten later by the benchmarks.
    QFile::copy(freshCopy(g_dir->filePath(QStringLiteral("template.tvl"))), g_withCustomers);
    QFile::setPermissions(g_withCustomers, QFile::ReadOwner | QFile::WriteOwner);
    CompanyDatabase::install(CompanyDatabase::open(g_withCustomers));
    // The customers are imported once through the real import, giving the invoice benchmarks a
    // company to load into.
    const CsvImport::Outcome o =
        CsvImport::write(*CompanyDb, *CompanyWorkspace, settingsFor(ImportFields::Kind::Customers, g_customersCsv));
    CompanyDatabase::closeAll();
    if (o.added != kRows) {
        std::fprintf(stderr, "bench_csvimport: the customers did not import: %s\n", qPrintable(o.fault));
        return 1;
    }
    // The library starts only after setup, so none of the setup cost appears in any result.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the temporary files before QApplication is destroyed.
    g_dir.reset();
    return 0;
}
