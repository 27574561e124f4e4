/*
 * Imports customers, products or open invoices from a delimited file into the company. prepared
 * checks the file, has settle work out any unknown decimal sign or date order from the mapped
 * columns, and checks the mapping. A Pass then reads every record and checks it field by field. In
 * a dry run it only counts; when writing, it inserts new rows through Batch multi-row inserts and
 * updates existing rows one statement at a time. write wraps the pass in a company backup, a
 * workspace transaction and one history ChangeSet, and rolls back on a fault or exception. A
 * Cancelled thrown when the progress callback declines unwinds the pass and leaves an empty
 * outcome.
 */
#include "CsvImport.h"
#include "DataExport.h"
#include "ReportFormat.h"
#include "database/History.h"
#include "database/Database.h"
#include "database/RowScan.h"
#include "database/Workspace.h"
#include "database/company/CompanyBackups.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/InvoiceCalculation.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/Customers.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include "shell/ValidationRoutines.h"
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace CsvImport {
namespace {
using ImportFields::Field;
using ImportFields::Type;

// A row refused: the column, its value and why, as the window would say it.
struct Refused
{
    // -1 marks a refusal of the whole row, with no column named.
    int column = -1;
    QString reason;
};

// Thrown by Pass::run when the progress callback returns false; dryRun and write catch it.
struct Cancelled
{
};

// Falls back to a 1-based "Column n" when the heading is missing or blank. For example, column
// index 2 with a blank heading gives "Column 3".
QString columnName(const QStringList& headings, int column)
{
    if (column >= 0 && column < headings.size() && !headings.at(column).trimmed().isEmpty())
        return headings.at(column);
    return QStringLiteral("Column %1").arg(column + 1);
}

QStringList numberedColumns(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Column %1").arg(i + 1);
    return names;
}

// Our own export puts an apostrophe before a text a spreadsheet would take for a formula.
QString unguarded(const QString& text)
{
    // Only an apostrophe followed by one of these characters is stripped. "'=SUM" becomes "=SUM",
    // while "'abc" and a lone "'" stay as they are.
    if (text.size() >= 2 && text.at(0) == QLatin1Char('\'')) {
        const QChar c = text.at(1);
        if (c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
            || c == QLatin1Char('\t') || c == QLatin1Char('\r'))
            return text.mid(1);
    }
    return text;
}

// The keys of m_existing, m_terms and m_seen go through this, so references match whatever their
// case.
QString foldedRef(const QString& ref) { return ref.toCaseFolded(); }

// Rows of one table written a hundred to a statement, keys included.
class Batch
{
public:
    // The head and one marks group are built once. For columns a and b they read "INSERT INTO T
    // (a, b) VALUES " and "(?, ?)".
    Batch(Database& db, const QString& table, const QStringList& columns) : m_db(db)
    {
        m_head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
        m_marks = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))
                  + QLatin1Char(')');
    }
    // Returns true exactly when the hundredth row goes in. The caller flushes then.
    bool add(const QVariantList& row)
    {
        m_params += row;
        return ++m_rows == kRows;
    }
    void flush()
    {
        if (m_rows == 0)
            return;
        // The SQL text is rebuilt only when the row count differs from the last statement. Full
        // batches reuse it, and only a final partial batch needs a new text.
        if (m_rows != m_sqlRows) {
            m_sql = m_head;
            for (int i = 0; i < m_rows; ++i)
                m_sql += i == 0 ? m_marks : QStringLiteral(", ") + m_marks;
            m_sqlRows = m_rows;
        }
        m_db.Execute(m_sql, m_params);
        m_params.clear();
        m_rows = 0;
    }

    // Rows to a statement: few enough that what the engine keeps to undo one statement
    // stays small, many enough that preparing statements costs little.
    static constexpr int kRows = 100;

private:
    Database& m_db;
    QString m_head, m_marks, m_sql;
    QVariantList m_params;
    int m_rows = 0, m_sqlRows = 0;
};

// Returns the first column of the first row, or 0 when the query yields no row. New keys are
// handed out by counting up from it.
qlonglong maxKey(Database& db, const QString& sql)
{
    RowScan scan(db, sql);
    return scan.next() ? scan.integer(0) : 0;
}

struct Address
{
    QStringList parts;   // the ten texts in the order of kAddressColumns
    bool given = false;  // a column of this address is mapped
    // True when any part is non-empty. An address whose mapped columns are all blank writes no
    // row.
    bool filled() const
    {
        for (const QString& p : parts) {
            if (!p.isEmpty())
                return true;
        }
        return false;
    }
};

// Holds the address table's columns in the order Address::parts uses, so inserts and updates pair
// parts with columns.
const QStringList kAddressColumns = {QStringLiteral("contactname"), QStringLiteral("AddressLine1"),
                                     QStringLiteral("AddressLine2"), QStringLiteral("city"),
                                     QStringLiteral("state"),       QStringLiteral("postcode"),
                                     QStringLiteral("country"),     QStringLiteral("phonenumber"),
                                     QStringLiteral("faxnumber"),   QStringLiteral("email")};
// These are field-key suffixes, in the same order as kAddressColumns. Prefixed with "Billing" or
// "Delivery", they give the field indexes of each address.
const char* const kAddressKeys[] = {"ContactName", "AddressLine1", "AddressLine2", "City",        "State",
                                    "Postcode",    "Country",      "PhoneNumber",  "FaxNumber", "Email"};

// One pass over the file: every record checked; with `writing`, every passed row written.
class Pass
{
public:
    // For each field, its column is where the mapping holds that field's index, or -1 when
    // unmapped. Only fields tied to a table get a size limit. The constructor reads the company
    // even for a dry run.
    Pass(Database& db, const Settings& s, Outcome& out, bool writing)
        : m_db(db), m_s(s), m_out(out), m_writing(writing), m_fields(ImportFields::fields(s.kind))
    {
        for (int f = 0; f < m_fields.size(); ++f)
            m_columnOf << int(s.mapping.indexOf(f));
        for (const Field& f : m_fields)
            m_sizes << (f.table.isEmpty() ? 0 : db.FieldSize(f.table, f.column));
        if (s.kind == Kind::Customers) {
            for (const char* part : kAddressKeys) {
                m_billingFields << ImportFields::indexOf(s.kind, QStringLiteral("Billing") + QLatin1String(part));
                m_deliveryFields << ImportFields::indexOf(s.kind, QStringLiteral("Delivery") + QLatin1String(part));
            }
        }
        loadCompany();
    }

    // The first record is taken as headings when the file has them. Otherwise names are made from
    // the width of the first data row. Refused rows count toward m_rows too.
    void run(const Progress& progress)
    {
        Csv::Reader reader(m_s.path, m_s.csv);
        if (!reader.openFault().isEmpty()) {
            m_out.fault = reader.openFault();
            return;
        }
        startWriting();
        Csv::Record record;
        bool first = true;
        while (reader.next(record)) {
            if (first && m_s.headings) {
                first = false;
                m_out.headings = record.values;
                continue;
            }
            first = false;
            if (m_out.headings.isEmpty())
                m_out.headings = numberedColumns(int(record.values.size()));
            check(record);
            ++m_rows;
            // Reports progress by byte position every 1024 rows, since the mask test passes only
            // on multiples of 1024. A false answer cancels.
            if (progress && (m_rows & 1023) == 0 && !progress(reader.position(), reader.size()))
                throw Cancelled();
        }
        // Only a file with no data records gets here. finishWriting is skipped, and write then
        // rolls back.
        if (m_rows == 0) {
            m_out.fault = QStringLiteral("The file holds no rows to import.");
            return;
        }
        finishWriting();
        if (progress && !progress(reader.size(), reader.size()))
            throw Cancelled();
    }

private:
    // The company as it is: references, numbers and terms already there, and the next keys.
    void loadCompany()
    {
        // Terms are keyed by their folded, trimmed text, so "Net 30" and "net 30 " name the same
        // term.
        RowScan terms(m_db, QStringLiteral("SELECT PtermId, PaymentTerm FROM PaymentTerms"));
        while (terms.next())
            m_terms.insert(foldedRef(terms.text(1).trimmed()), terms.integer(0));
        // Products are keyed by ProductRef. Both the customer and invoice kinds load the
        // customers, because an invoice needs its customer's id.
        if (m_s.kind == Kind::Products) {
            RowScan p(m_db, QStringLiteral("SELECT ProductId, ProductRef FROM Products"), RowScan::Rows::Many);
            while (p.next())
                m_existing.insert(foldedRef(p.text(1).trimmed()), {p.integer(0), 0, 0});
        } else {
            RowScan c(m_db, QStringLiteral("SELECT CustomerId, CustomerRef, BillingAddressId, ShippingAddressId "
                                           "FROM Customers"),
                      RowScan::Rows::Many);
            while (c.next())
                m_existing.insert(foldedRef(c.text(1).trimmed()), {c.integer(0), c.integer(2), c.integer(3)});
        }
        if (m_s.kind == Kind::Invoices) {
            // Existing invoice numbers, kept as doubles to match the way the file's numbers are
            // read.
            RowScan i(m_db, QStringLiteral("SELECT InvoiceNumber FROM Invoices"), RowScan::Rows::Many);
            while (i.next())
                m_numbers.insert(i.number(0));
        }
    }

    // --- values of the current record, by field key
    // The field of a key, looked up once per key: rows are many, keys few.
    int fieldOf(const char* key) const
    {
        // The cache is keyed by the literal's address, not its text. A second literal with the
        // same text only costs one more lookup.
        const auto it = m_fieldOf.find(key);
        if (it != m_fieldOf.end())
            return it->second;
        const int f = ImportFields::indexOf(m_s.kind, QString::fromLatin1(key));
        Q_ASSERT(f >= 0);
        m_fieldOf.emplace(key, f);
        return f;
    }
    int col(const char* key) const { return m_columnOf.at(fieldOf(key)); }
    bool mapped(const char* key) const { return col(key) >= 0; }
    // A column that is -1 or past the row's end reads as empty. Values are trimmed.
    QString raw(int column) const
    {
        return column >= 0 && column < m_values->size() ? m_values->at(column).trimmed() : QString();
    }
    // A text, its guard taken off, checked against the size of the column it goes to.
    QString text(const char* key) { return text(fieldOf(key)); }
    // The size check runs after the guard comes off, so the apostrophe does not count. Example: 31
    // characters into a 30-character column is refused, naming the field's label.
    QString text(int f)
    {
        const int column = m_columnOf.at(f);
        const QString v = unguarded(raw(column));
        const int size = m_sizes.at(f);
        if (size > 0 && v.size() > size)
            throw Refused{column, QStringLiteral("The text is longer than the %1 characters \"%2\" holds")
                                      .arg(size)
                                      .arg(m_fields.at(f).label)};
        return v;
    }
    // Returns nullopt for an empty value so callers can tell "not given" from zero. Otherwise the
    // value is parsed with the settled decimal sign.
    std::optional<double> number(const char* key)
    {
        const int column = col(key);
        const QString v = raw(column);
        if (v.isEmpty())
            return std::nullopt;
        double value = 0;
        if (!ImportValues::readNumber(v, m_s.decimal, &value))
            throw Refused{column, QStringLiteral("Value must be a numeric value")};
        return value;
    }
    // An amount as a window's box takes it: the same range and sign rules, kept to the cent.
    double amount(const char* key, bool allowNegatives)
    {
        // A missing amount counts as 0.
        const std::optional<double> v = number(key);
        if (!v)
            return 0;
        double shown = 0;
        const QString fault = ValidationRoutines::NumericFault(*v, allowNegatives, &shown);
        if (!fault.isEmpty())
            throw Refused{col(key), fault.trimmed()};
        return shown;
    }
    // An empty `missing` makes the field optional: a blank value gives an invalid QDate rather
    // than a refusal.
    QDate date(const char* key, const QString& missing, const QString& invalid)
    {
        const int column = col(key);
        const QString v = raw(column);
        if (v.isEmpty()) {
            if (missing.isEmpty())
                return QDate();
            throw Refused{column, missing};
        }
        const QDate d = ImportValues::readDate(v, m_s.dateOrder, m_today);
        if (!d.isValid())
            throw Refused{column, invalid};
        return d;
    }
    // The line on which this file first gave the reference, or 0.
    qint64 seenBefore(const QString& ref)
    {
        const auto it = m_seen.constFind(ref);
        if (it != m_seen.constEnd())
            return *it;
        m_seen.insert(ref, m_line);
        return 0;
    }

    void check(const Csv::Record& record)
    {
        // The pointer is only valid while this record is being checked. raw() and skip() read
        // through it.
        m_values = &record.values;
        m_line = record.line;
        try {
            if (!record.fault.isEmpty())
                throw Refused{-1, record.fault};
            // run always sets the headings before calling this. Without a heading row, every row
            // must match the width of the first data row.
            if (!m_out.headings.isEmpty() && record.values.size() != m_out.headings.size())
                throw Refused{-1, QStringLiteral("The row has %1 values where the file has %2 columns")
                                      .arg(record.values.size())
                                      .arg(m_out.headings.size())};
            switch (m_s.kind) {
            case Kind::Customers:
                customer();
                break;
            case Kind::Products:
                product();
                break;
            case Kind::Invoices:
                invoice();
                break;
            }
        } catch (const Refused& r) {
            m_out.refused << refusal(record, r);
        }
    }

    Refusal refusal(const Csv::Record& record, const Refused& r) const
    {
        Refusal out;
        out.line = record.line;
        out.column = r.column >= 0 ? columnName(m_out.headings, r.column) : QString();
        // The refusal keeps the untrimmed original value and the whole row, so saveRefused can
        // write the row back out.
        out.value = r.column >= 0 && r.column < record.values.size() ? record.values.at(r.column) : QString();
        out.reason = r.reason;
        out.values = record.values;
        return out;
    }

    // Skipped rows passed their checks but are not imported. They are kept and counted apart from
    // refusals.
    void skip(const QString& reason, int column)
    {
        Refusal out;
        out.line = m_line;
        out.column = column >= 0 ? columnName(m_out.headings, column) : QString();
        out.value = raw(column);
        out.reason = reason;
        out.values = *m_values;
        m_out.skippedRows << out;
        ++m_out.skipped;
    }

    // --- customers
    Address address(const QList<int>& fields)
    {
        Address a;
        // One part per field in kAddressKeys order; an unmapped field gives an empty part.
        for (const int f : fields) {
            if (m_columnOf.at(f) >= 0) {
                a.given = true;
                a.parts << text(f);
            } else {
                a.parts << QString();
            }
        }
        return a;
    }

    void customer()
    {
        const QString ref = CustomerRefClean(text("CustomerRef"));
        if (ref.isEmpty())
            throw Refused{col("CustomerRef"), QStringLiteral("You must enter a unique Customer Reference")};
        const QString name = text("CustomerName");
        if (name.isEmpty())
            throw Refused{col("CustomerName"), QStringLiteral("You must enter a Customer Name")};
        const std::optional<double> discount = number("Discount");
        if (discount) {
            const QString fault = ValidationRoutines::PercentFault(*discount);
            if (!fault.isEmpty())
                throw Refused{col("Discount"), fault};
        }
        const double limit = amount("CreditLimit", false);
        const QString term = mapped("PaymentTerm") ? text("PaymentTerm") : QString();
        const Address billing = address(m_billingFields);
        const Address delivery = address(m_deliveryFields);
        if (const qint64 first = seenBefore(foldedRef(ref)))
            throw Refused{col("CustomerRef"),
                          QStringLiteral("Customer Reference must be a unique value (it is on line %1 too)").arg(first)};
        // termId is 0 for no term, or the id of an existing term. A new term is inserted at once
        // when writing. In a dry run it is stored as -1, so later rows naming it do not add it to
        // newTerms again.
        qlonglong termId = 0;
        if (!term.isEmpty()) {
            const QString key = foldedRef(term);
            const auto it = m_terms.constFind(key);
            if (it != m_terms.constEnd()) {
                termId = *it;
            } else {
                termId = m_writing ? ++m_nextTerm : -1;
                m_terms.insert(key, termId);
                m_out.newTerms << term;
                if (m_writing)
                    m_db.Execute(QStringLiteral("INSERT INTO PaymentTerms (PtermId, PaymentTerm) VALUES (?, ?)"),
                                 {termId, term});
            }
        }
        // A reference not yet in the company counts as added, and a dry run stops there. Customers
        // added from this file are never in m_existing, but the duplicate check keeps a reference
        // from coming back.
        const auto existing = m_existing.constFind(foldedRef(ref));
        if (existing == m_existing.constEnd()) {
            ++m_out.added;
            if (!m_writing)
                return;
            const qlonglong billingId = billing.filled() ? addressAdd(billing) : 0;
            const qlonglong deliveryId = delivery.filled() ? addressAdd(delivery) : 0;
            // Zero ids become NULL. The values follow the column order given in startWriting.
            if (m_customers->add({++m_nextCustomer, ref, name, billingId ? QVariant(billingId) : QVariant(),
                                  deliveryId ? QVariant(deliveryId) : QVariant(),
                                  termId ? QVariant(termId) : QVariant(), limit, discount.value_or(0)}))
                flushCustomers();
            return;
        }
        // An existing customer always gets the new name. The credit limit is set only when mapped,
        // so a blank mapped value sets 0. Discount, term and addresses change only when given or
        // filled.
        ++m_out.updated;
        if (!m_writing)
            return;
        const Known& known = *existing;
        QString sql = QStringLiteral("UPDATE Customers SET CustomerName = ?");
        QVariantList params{name};
        if (mapped("CreditLimit")) {
            sql += QStringLiteral(", CreditLimit = ?");
            params << limit;
        }
        if (discount) {
            sql += QStringLiteral(", Discount = ?");
            params << *discount;
        }
        if (termId) {
            sql += QStringLiteral(", Ptermid = ?");
            params << termId;
        }
        if (billing.filled()) {
            sql += QStringLiteral(", BillingAddressId = ?");
            params << addressPut(billing, known.billing);
        }
        if (delivery.filled()) {
            sql += QStringLiteral(", ShippingAddressId = ?");
            params << addressPut(delivery, known.delivery);
        }
        params << known.id;
        m_db.Execute(sql + QStringLiteral(" WHERE CustomerId = ?"), params);
    }

    // Keys are handed out before their rows are flushed. The customer row that uses this id is
    // written no earlier, because flushCustomers writes addresses first.
    qlonglong addressAdd(const Address& a)
    {
        QVariantList row{++m_nextAddress};
        for (const QString& p : a.parts)
            row << p;
        if (m_addresses->add(row))
            flushCustomers();
        return m_nextAddress;
    }

    // An updated customer's address: its row rewritten where it has one, else a new row.
    qlonglong addressPut(const Address& a, qlonglong id)
    {
        // Without an address row (id 0), a new one is added. Otherwise all ten columns are
        // rewritten, blanks included. If no row matched the stored id, a new one is added.
        if (id <= 0)
            return addressAdd(a);
        QStringList sets;
        for (const QString& c : kAddressColumns)
            sets << c + QStringLiteral(" = ?");
        QVariantList params;
        for (const QString& p : a.parts)
            params << p;
        params << id;
        m_db.Execute(QStringLiteral("UPDATE Addresses SET %1 WHERE AddressID = ?").arg(sets.join(QStringLiteral(", "))),
                     params);
        return m_db.RecordsAffected() > 0 ? id : addressAdd(a);
    }

    // Addresses go first so that every customer row written refers to an address row that already
    // exists.
    void flushCustomers()
    {
        m_addresses->flush();
        m_customers->flush();
    }

    // --- products
    void product()
    {
        // Kept as typed: unlike customer references, product references keep their case.
        const QString ref = text("ProductRef");
        if (ref.isEmpty())
            throw Refused{col("ProductRef"), QStringLiteral("You must enter a unique Product Reference")};
        const QString name = text("ProductName");
        if (name.isEmpty())
            throw Refused{col("ProductName"), QStringLiteral("You must enter a Product Name")};
        const double price = amount("UnitPrice", false);
        bool taxable = false;
        // Uses the case-folded raw text, without removing a guard. "X" or "yes" means taxable,
        // while blank, "n", "no", "false" or "0" mean not; anything else is refused. An unmapped
        // column gives false.
        if (mapped("Taxable")) {
            const QString t = raw(col("Taxable")).toCaseFolded();
            static const QStringList yes = {QStringLiteral("y"), QStringLiteral("yes"), QStringLiteral("true"),
                                            QStringLiteral("1"), QStringLiteral("x")};
            static const QStringList no = {QString(), QStringLiteral("n"), QStringLiteral("no"),
                                           QStringLiteral("false"), QStringLiteral("0")};
            if (!yes.contains(t) && !no.contains(t))
                throw Refused{col("Taxable"), QStringLiteral("Taxable must be Y or N")};
            taxable = yes.contains(t);
        }
        // The reference is kept as typed, but duplicates are checked folded. "ab1" and "AB1" clash
        // within the file and match the same existing product.
        if (const qint64 first = seenBefore(foldedRef(ref)))
            throw Refused{col("ProductRef"),
                          QStringLiteral("Product Reference must be a unique value (it is on line %1 too)").arg(first)};
        const auto existing = m_existing.constFind(foldedRef(ref));
        if (existing == m_existing.constEnd()) {
            ++m_out.added;
            if (m_writing && m_products->add({++m_nextProduct, ref, name, price, taxable}))
                m_products->flush();
            return;
        }
        ++m_out.updated;
        if (!m_writing)
            return;
        // The name is always rewritten; price and taxable change only when their columns are
        // mapped.
        QString sql = QStringLiteral("UPDATE Products SET ProductName = ?");
        QVariantList params{name};
        if (mapped("UnitPrice")) {
            sql += QStringLiteral(", UnitPrice = ?");
            params << price;
        }
        if (mapped("Taxable")) {
            sql += QStringLiteral(", taxable = ?");
            params << taxable;
        }
        params << existing->id;
        m_db.Execute(sql + QStringLiteral(" WHERE ProductId = ?"), params);
    }

    // --- open invoices
    void invoice()
    {
        // The invoice number is read as a number with the settled decimal sign.
        const int numberColumn = col("InvoiceNumber");
        const QString numberText = raw(numberColumn);
        if (numberText.isEmpty())
            throw Refused{numberColumn, QStringLiteral("You must enter a unique invoice number")};
        double invoiceNo = 0;
        if (!ImportValues::readNumber(numberText, m_s.decimal, &invoiceNo))
            throw Refused{numberColumn, QStringLiteral("Invoice number must be numeric")};
        const QDate invoiceDate = date("InvoiceDate", QStringLiteral("You must enter an Invoice date"),
                                       QStringLiteral("Invoice date is not a valid date format"));
        const QString ref = CustomerRefClean(text("CustomerRef"));
        const auto customer = m_existing.constFind(foldedRef(ref));
        // The customer must already be in the company.
        if (ref.isEmpty() || customer == m_existing.constEnd())
            throw Refused{col("CustomerRef"), QStringLiteral("No customer has this reference")};
        const std::optional<double> net = number("SubTotal"), tax = number("TaxTotal"), total = number("GrandTotal");
        if (!total && !net)
            throw Refused{col(mapped("GrandTotal") ? "GrandTotal" : "SubTotal"),
                          QStringLiteral("The invoice total is missing")};
        // Example: SubTotal 100 and TaxTotal 10 with no GrandTotal give grand 110, sub 100 and tax
        // 10. When all three are given they must agree to the cent, so 100 + 10 against 111 is
        // refused.
        double grand = Money::cents(total ? *total : net.value_or(0) + tax.value_or(0));
        if (std::fabs(grand) > InvoiceTotalLimit)
            throw Refused{col(total ? "GrandTotal" : "SubTotal"),
                          QStringLiteral("The invoice total must lie between -$99,999,999,999.99 and $99,999,999,999.99")};
        double sub = net ? Money::cents(*net) : Money::cents(grand - tax.value_or(0));
        double taxTotal = Money::cents(grand - sub);
        if (net && tax && total && !Money::sameCents(sub + Money::cents(*tax), grand))
            throw Refused{col("GrandTotal"), QStringLiteral("The net amount and the tax do not add up to the total")};
        // Paid comes from AmountPaid, or else is grand less AmountDue (grand 110, due 30 gives
        // 80). It is 0 when neither column is mapped.
        double paid = 0;
        if (mapped("AmountPaid")) {
            paid = Money::cents(number("AmountPaid").value_or(0));
        } else if (mapped("AmountDue")) {
            const std::optional<double> due = number("AmountDue");
            paid = due ? Money::cents(grand - *due) : 0;
        }
        const QDate paidOn = date("PaymentDate", QString(), QStringLiteral("Payment date is not a valid date format"));
        // The key is the number written to six decimals, so "1001" and "1001.0" clash.
        if (const qint64 first = seenBefore(QString::number(invoiceNo, 'f', 6)))
            throw Refused{numberColumn, QStringLiteral("The invoice number is on line %1 too").arg(first)};
        // A number already in the company is skipped, not refused. A repeat within the file was
        // refused just above.
        if (m_numbers.contains(invoiceNo)) {
            skip(QStringLiteral("Invoice %1 is already in the company").arg(Formats::plain(invoiceNo)), numberColumn);
            return;
        }
        // Only a non-zero invoice paid to the cent is skipped; zero-total invoices come in.
        if (Money::sameCents(paid, grand) && grand != 0) {
            skip(QStringLiteral("Paid in full: only open invoices are brought in"), -1);
            return;
        }
        ++m_out.added;
        // The highest number is tracked even in a dry run.
        m_maxNumber = std::max(m_maxNumber, invoiceNo);
        if (!m_writing)
            return;
        // The one line carries the totals, so the invoice adds up to them when opened.
        double rate = sub != 0 && taxTotal != 0 ? taxTotal / sub * 100 : 0;
        InvoiceSums sums;
        sums.lineAdd(1, sub, 0, rate != 0);
        sums.finish(rate);
        if (!Money::sameCents(sums.TaxTotal, taxTotal) || !Money::sameCents(sums.GrandTotal, grand)) {
            sub = grand;
            taxTotal = 0;
            rate = 0;
        }
        const qlonglong id = ++m_nextInvoice;
        m_invoices->add({id, invoiceNo, customer->id, invoiceDate, 0.0, rate, sub, taxTotal, grand, paid});
        m_lines->add({id, kOpeningLine, 1.0, sub, rate != 0});
        // A payment without a date is dated on the invoice date.
        if (paid != 0)
            m_payments->add({id, paid, paidOn.isValid() ? paidOn : invoiceDate, kOpeningPayment});
        // One invoice can add a row to up to three batches, so all three are flushed together
        // every hundred invoices.
        if (++m_pendingInvoices == Batch::kRows)
            flushInvoices();
    }
    void flushInvoices()
    {
        m_invoices->flush();
        m_lines->flush();
        m_payments->flush();
        m_pendingInvoices = 0;
    }

    // Key counters start from the current maxima, read inside write's transaction.
    void startWriting()
    {
        if (!m_writing)
            return;
        m_nextTerm = maxKey(m_db, QStringLiteral("SELECT MAX(PtermId) FROM PaymentTerms"));
        switch (m_s.kind) {
        case Kind::Customers:
            m_nextAddress = maxKey(m_db, QStringLiteral("SELECT MAX(AddressID) FROM Addresses"));
            m_nextCustomer = maxKey(m_db, QStringLiteral("SELECT MAX(CustomerId) FROM Customers"));
            m_addresses = std::make_unique<Batch>(m_db, QStringLiteral("Addresses"),
                                                  QStringList{QStringLiteral("AddressID")} + kAddressColumns);
            m_customers = std::make_unique<Batch>(
                m_db, QStringLiteral("Customers"),
                QStringList{QStringLiteral("CustomerId"), QStringLiteral("CustomerRef"), QStringLiteral("CustomerName"),
                            QStringLiteral("BillingAddressId"), QStringLiteral("ShippingAddressId"),
                            QStringLiteral("Ptermid"), QStringLiteral("CreditLimit"), QStringLiteral("Discount")});
            break;
        case Kind::Products:
            m_nextProduct = maxKey(m_db, QStringLiteral("SELECT MAX(ProductId) FROM Products"));
            m_products = std::make_unique<Batch>(
                m_db, QStringLiteral("Products"),
                QStringList{QStringLiteral("ProductId"), QStringLiteral("ProductRef"), QStringLiteral("ProductName"),
                            QStringLiteral("UnitPrice"), QStringLiteral("taxable")});
            break;
        case Kind::Invoices:
            m_nextInvoice = maxKey(m_db, QStringLiteral("SELECT MAX(InvoiceId) FROM Invoices"));
            m_invoices = std::make_unique<Batch>(
                m_db, QStringLiteral("Invoices"),
                QStringList{QStringLiteral("InvoiceId"), QStringLiteral("InvoiceNumber"), QStringLiteral("CustomerId"),
                            QStringLiteral("InvoiceDate"), QStringLiteral("Discount"), QStringLiteral("TaxRate"),
                            QStringLiteral("SubTotal"), QStringLiteral("TaxTotal"), QStringLiteral("GrandTotal"),
                            QStringLiteral("TotalPayments")});
            m_lines = std::make_unique<Batch>(m_db, QStringLiteral("[Invoice Details]"),
                                              QStringList{QStringLiteral("InvoiceId"), QStringLiteral("InvoiceLine"),
                                                          QStringLiteral("Quantity"), QStringLiteral("UnitPrice"),
                                                          QStringLiteral("taxable")});
            m_payments = std::make_unique<Batch>(
                m_db, QStringLiteral("Payments"),
                QStringList{QStringLiteral("InvoiceId"), QStringLiteral("PaymentAmount"), QStringLiteral("PaymentDate"),
                            QStringLiteral("PaymentText")});
            break;
        }
    }

    // Writes any partial batches. For invoices it then moves the next invoice number past the
    // imported ones.
    void finishWriting()
    {
        if (!m_writing)
            return;
        switch (m_s.kind) {
        case Kind::Customers:
            flushCustomers();
            break;
        case Kind::Products:
            m_products->flush();
            break;
        case Kind::Invoices:
            flushInvoices();
            nextNumberPast();
            break;
        }
    }

    // Invoice numbers taken by the import are never offered again.
    void nextNumberPast()
    {
        // The stored number is read through LockRow; a missing or null one counts as 1. Example:
        // stored 1000 and highest imported 1050.5 give 1051. A highest imported number below the
        // stored one leaves it alone.
        if (m_out.added == 0)
            return;
        const QVariantList company = m_db.LockRow(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]"));
        const double stored = company.isEmpty() || company.at(0).isNull() ? 1 : company.at(0).toDouble();
        if (m_maxNumber < stored)
            return;
        const double next = std::floor(m_maxNumber) + 1;
        m_db.Execute(QStringLiteral("UPDATE [Company Details] SET NextInvoiceNumber = ?"), {next});
        m_nextNumber = next;
    }

public:
    // Stays 0 unless nextNumberPast changed the stored number.
    double nextNumber() const { return m_nextNumber; }

private:
    struct Known
    {
        qlonglong id = 0, billing = 0, delivery = 0;
    };
    Database& m_db;
    const Settings& m_s;
    Outcome& m_out;
    const bool m_writing;
    const QList<Field>& m_fields;
    QList<int> m_columnOf;   // per field, its column or -1
    QList<int> m_sizes;      // per field, the size of its text column or 0
    QList<int> m_billingFields, m_deliveryFields;
    // Mutable so the const fieldOf can fill the cache.
    mutable std::unordered_map<const char*, int> m_fieldOf;
    QHash<QString, Known> m_existing;
    QHash<QString, qlonglong> m_terms;   // -1: made by this import
    QSet<double> m_numbers;
    // Folded reference, or invoice number text, mapped to the line that first gave it.
    QHash<QString, qint64> m_seen;
    const QStringList* m_values = nullptr;
    qint64 m_line = 0;
    double m_maxNumber = 0, m_nextNumber = 0;
    qlonglong m_nextTerm = 0, m_nextAddress = 0, m_nextCustomer = 0, m_nextProduct = 0, m_nextInvoice = 0;
    int m_pendingInvoices = 0;
    qint64 m_rows = 0;
    // Fixed at construction, so every row's dates are read against the same day.
    const QDate m_today = QDate::currentDate();
    std::unique_ptr<Batch> m_addresses, m_customers, m_products, m_invoices, m_lines, m_payments;
};

// What the dry run and the import need first: a readable file, its reading settled and a
// mapping with every field a row needs. False with out.fault set otherwise.
bool prepared(Settings& s, Outcome& out)
{
    // Each step runs only when the one before left no fault. A question from settle counts as a
    // fault here.
    out.fault = Csv::sniff(s.path).fault;
    if (out.fault.isEmpty())
        out.fault = settle(s);
    if (out.fault.isEmpty())
        out.fault = ImportFields::mappingFault(s.kind, s.mapping);
    return out.fault.isEmpty();
}

// Cancel leaves nothing: no counts, no rows.
Outcome cancelled(const Outcome& out)
{
    // Only the headings survive.
    Outcome c;
    c.cancelled = true;
    c.headings = out.headings;
    return c;
}
}

// Takes the first record as headings or as the first data row, then adds up to `rows` data rows.
// Faults in later records are not reported here. A short file gives fewer rows.
Preview preview(const Settings& settings, int rows)
{
    Preview p;
    Csv::Reader reader(settings.path, settings.csv);
    if (!reader.openFault().isEmpty()) {
        p.fault = reader.openFault();
        return p;
    }
    Csv::Record record;
    if (!reader.next(record)) {
        p.fault = QStringLiteral("The file holds no rows.");
        return p;
    }
    if (!record.fault.isEmpty()) {
        p.fault = QStringLiteral("Line %1 cannot be read: %2.").arg(record.line).arg(record.fault);
        return p;
    }
    if (settings.headings) {
        p.headings = record.values;
    } else {
        p.headings = numberedColumns(int(record.values.size()));
        p.rows << record.values;
    }
    while (p.rows.size() < rows && reader.next(record))
        p.rows << record.values;
    return p;
}

QString settle(Settings& s)
{
    // Nothing is scanned when both the decimal sign and the date order are already known.
    const bool dates = s.dateOrder == DateOrder::Unknown, decimals = s.decimal.isNull();
    if (!dates && !decimals)
        return QString();
    QList<int> numberColumns, dateColumns;
    const QList<Field>& all = ImportFields::fields(s.kind);
    for (int c = 0; c < s.mapping.size(); ++c) {
        if (s.mapping.at(c) < 0)
            continue;
        const Type t = all.at(s.mapping.at(c)).type;
        if (t == Type::Number || t == Type::Percent)
            numberColumns << c;
        else if (t == Type::Date)
            dateColumns << c;
    }
    ImportValues::Detector detector;
    Csv::Reader reader(s.path, s.csv);
    if (!reader.openFault().isEmpty())
        return reader.openFault();
    Csv::Record record;
    bool first = s.headings;
    // Every data row is scanned. A short row simply contributes nothing for the columns it lacks.
    while (reader.next(record)) {
        if (first) {
            first = false;
            continue;
        }
        for (int c : std::as_const(numberColumns)) {
            if (c < record.values.size())
                detector.number(record.values.at(c), record.line);
        }
        for (int c : std::as_const(dateColumns)) {
            if (c < record.values.size())
                detector.date(record.values.at(c), record.line);
        }
    }
    QString question;
    if (decimals)
        s.decimal = detector.decimal(&question);
    // The date order is asked only once the decimal sign is settled without a question, so at most
    // one question comes back.
    if (question.isEmpty() && dates)
        s.dateOrder = detector.dateOrder(&question);
    return question;
}

Outcome dryRun(Database& db, const Settings& settings, const Progress& progress)
{
    Outcome out;
    // The pass runs on a copy, so decimal and date settings settled here do not reach the caller's
    // settings.
    Settings s = settings;
    if (!prepared(s, out))
        return out;
    try {
        Pass(db, s, out, false).run(progress);
    } catch (const Cancelled&) {
        return cancelled(out);
    }
    return out;
}

Outcome write(Database& db, Workspace& ws, const Settings& settings, const Progress& progress)
{
    Outcome out;
    Settings s = settings;
    if (!prepared(s, out))
        return out;
    // A copy of the company as it was, before a change this large.
    CompanyBackups::takeBefore(db, QStringLiteral("import"));
    try {
        ws.BeginTrans();
        try {
            Pass p(db, s, out, true);
            {
                // The whole file is one change of the history, and one undo takes it back.
                const QString what = s.kind == Kind::Customers ? QStringLiteral("customers")
                                     : s.kind == Kind::Products ? QStringLiteral("products")
                                                                : QStringLiteral("open invoices");
                const QString file = QFileInfo(s.path).fileName();
                ChangeSet set(db, QStringLiteral("Imported %1 from %2").arg(what, file), QLatin1String(History::kImport));
                p.run(progress);
                set.setAction(QStringLiteral("Imported %1 from %2: %3 added, %4 updated")
                                  .arg(what, file)
                                  .arg(out.added)
                                  .arg(out.updated));
            }
            // A fault from run (an unreadable file or no rows) rolls back everything written,
            // payment terms included.
            if (!out.fault.isEmpty()) {
                ws.Rollback();
                return out;
            }
            ws.CommitTrans();
            // The in-memory next invoice number changes only after the commit, and only when `db`
            // is the open company database.
            if (p.nextNumber() > 0 && CompanyDb.get() == &db)
                CompanyDetails.NextInvoiceNumber = p.nextNumber();
        } catch (...) {
            // Cancelled passes through here too, so a cancelled import is rolled back before the
            // outer catch returns.
            try {
                ws.Rollback();
            } catch (...) {
                // The first failure is the one worth reporting.
            }
            throw;
        }
    } catch (const Cancelled&) {
        return cancelled(out);
    }
    return out;
}

void saveRefused(const Outcome& outcome, const Settings& settings, const QString& path)
{
    const QString sep(settings.csv.separator);
    const auto record = [&](const QStringList& values, const QString& reason) {
        QStringList fields;
        for (const QString& v : values)
            fields << DataExport::field(v, sep, true);
        fields << DataExport::field(reason, sep, true);
        return (fields.join(sep) + QStringLiteral("\r\n")).toUtf8();
    };
    ReportFormat::writeFileSafely(path, [&](QIODevice& out) {
        QByteArray bytes;
        if (settings.headings)
            bytes += record(outcome.headings, QStringLiteral("Reason"));
        for (const Refusal& r : outcome.refused) {
            const QString reason = r.column.isEmpty() ? QStringLiteral("Line %1: %2").arg(r.line).arg(r.reason)
                                                      : QStringLiteral("Line %1, %2: %3").arg(r.line).arg(r.column, r.reason);
            bytes += record(r.values, reason);
        }
        if (out.write(bytes) != bytes.size())
            throw AppError(75, QStringLiteral("The file cannot be written: ") + out.errorString());
    });
}
}
