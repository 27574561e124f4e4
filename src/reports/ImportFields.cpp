/*
 * Holds the fixed list of importable fields for customers, products and invoices, matches a CSV
 * file's column headings to those fields, checks a column-to-field mapping before rows are read,
 * and keeps named mappings in the settings. fields builds each list once, and fieldOf folds a
 * heading and searches that list; byHeadings and looksLikeHeadings both rely on it. A mapping
 * holds positions in fields(kind) while in memory but is saved by field key. save rewrites the
 * whole JSON object under the kind's settings key, so load and savedNames read whatever the last
 * save wrote.
 */
#include "ImportFields.h"
#include "platform/SettingsStore.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ImportFields {
namespace {
const QString kSection = QStringLiteral("IMPORT");

// The names are compared unchanged against folded headings, so each one must already be lower
// case, with letters and digits only.
Field field(const char* key, const char* label, const char* table, const char* column, Type type,
            std::initializer_list<const char*> names)
{
    Field f{QString::fromLatin1(key), QString::fromLatin1(label), QString::fromLatin1(table),
            QString::fromLatin1(column), type, {}};
    for (const char* n : names)
        f.names << QString::fromLatin1(n);
    return f;
}

// The ten parts of an address; the billing address also takes the names without a prefix.
void addressFields(QList<Field>& into, const char* key, const char* label, std::initializer_list<const char*> prefixes)
{
    struct Part
    {
        const char *key, *label, *column;
        std::initializer_list<const char*> names;
    };
    const Part parts[] = {
        {"ContactName", "contact", "contactname", {"contactname", "contact"}},
        {"AddressLine1", "address line 1", "AddressLine1", {"addressline1", "address1", "address", "street"}},
        {"AddressLine2", "address line 2", "AddressLine2", {"addressline2", "address2"}},
        {"City", "city", "city", {"city", "town"}},
        {"State", "state", "state", {"state", "county", "region", "province"}},
        {"Postcode", "postcode", "postcode", {"postcode", "postalcode", "zip", "zipcode"}},
        {"Country", "country", "country", {"country"}},
        {"PhoneNumber", "phone", "phonenumber", {"phonenumber", "phone", "telephone", "tel"}},
        {"FaxNumber", "fax", "faxnumber", {"faxnumber", "fax"}},
        {"Email", "e-mail", "email", {"email", "emailaddress"}},
    };
    for (const Part& p : parts) {
        Field f;
        f.key = QString::fromLatin1(key) + QString::fromLatin1(p.key);
        f.label = QString::fromLatin1(label) + QString::fromLatin1(p.label);
        f.table = QStringLiteral("Addresses");
        f.column = QString::fromLatin1(p.column);
        // Every prefix is joined to every name: for the billing prefixes, City gets billingcity,
        // billcity, invoicecity and, from the empty prefix, plain city, then the same four for
        // town.
        for (const char* prefix : prefixes) {
            for (const char* n : p.names)
                f.names << QString::fromLatin1(prefix) + QString::fromLatin1(n);
        }
        into << f;
    }
}

QList<Field> customerFields()
{
    // Credit limit and discount leave table and column empty, because they are not stored as text
    // and so have no size to look up.
    QList<Field> f{
        field("CustomerRef", "Customer reference", "Customers", "CustomerRef", Type::Text,
              {"customerref", "customerreference", "custref", "reference", "ref", "customercode", "customerid",
               "accountnumber", "account", "code"}),
        field("CustomerName", "Customer name", "Customers", "CustomerName", Type::Text,
              {"customername", "name", "companyname", "company", "customer"}),
        field("CreditLimit", "Credit limit", "", "", Type::Number, {"creditlimit", "limit"}),
        field("Discount", "Discount %", "", "", Type::Percent, {"discount", "discountpercent"}),
        field("PaymentTerm", "Payment terms", "PaymentTerms", "PaymentTerm", Type::Text,
              {"paymentterm", "paymentterms", "terms", "term"}),
    };
    // Only the billing address takes the empty prefix, so an unprefixed heading such as "City" or
    // "Phone" feeds the billing address; a delivery column needs one of the delivery prefixes.
    addressFields(f, "Billing", "Billing ", {"billing", "bill", "invoice", ""});
    addressFields(f, "Delivery", "Delivery ", {"delivery", "shipping", "ship"});
    return f;
}

QList<Field> productFields()
{
    return {
        field("ProductRef", "Product reference", "Products", "ProductRef", Type::Text,
              {"productref", "productreference", "reference", "ref", "productcode", "code", "sku", "itemcode"}),
        field("ProductName", "Product name", "Products", "ProductName", Type::Text,
              {"productname", "name", "description", "product", "item"}),
        field("UnitPrice", "Unit price", "", "", Type::Number, {"unitprice", "price", "salesprice", "rate"}),
        field("Taxable", "Taxable", "", "", Type::YesNo, {"taxable", "taxed"}),
    };
}

QList<Field> invoiceFields()
{
    return {
        field("InvoiceNumber", "Invoice number", "", "", Type::Number,
              {"invoiceno", "invoicenumber", "invoicenum", "invoice", "number", "no"}),
        field("InvoiceDate", "Invoice date", "", "", Type::Date, {"invdate", "invoicedate", "date"}),
        field("CustomerRef", "Customer reference", "", "", Type::Text,
              {"custref", "customerref", "customerreference", "customer", "account", "reference", "ref"}),
        field("SubTotal", "Net amount", "", "", Type::Number, {"invnet", "net", "subtotal", "netamount"}),
        field("TaxTotal", "Tax amount", "", "", Type::Number, {"tax", "taxtotal", "taxamount", "vat", "gst", "salestax"}),
        field("GrandTotal", "Invoice total", "", "", Type::Number,
              {"invtotal", "total", "grandtotal", "invoicetotal", "amount", "gross"}),
        field("AmountDue", "Amount due", "", "", Type::Number,
              {"amountdue", "due", "balance", "balancedue", "outstanding", "openamount"}),
        field("AmountPaid", "Amount paid", "", "", Type::Number, {"amountpaid", "paid", "totalpayments", "payments"}),
        field("PaymentDate", "Payment date", "", "", Type::Date, {"paydate", "paymentdate", "datepaid", "paidon"}),
    };
}

// The export heads the tax column "INV " and the company's own name for its tax.
bool isExportTaxHeading(const QString& name)
{
    // The name is already folded, so "INV VAT" becomes invvat and counts as the tax column.
    // invnet, invtotal, invdate, invno, anything from invoice onwards, and plain inv (too short)
    // do not count.
    static const QStringList others = {QStringLiteral("invnet"), QStringLiteral("invtotal"), QStringLiteral("invdate"),
                                       QStringLiteral("invno"), QStringLiteral("invoice")};
    return name.size() > 3 && name.startsWith(QLatin1String("inv")) && !others.contains(name)
           && !name.startsWith(QLatin1String("invoice"));
}

int fieldOf(Kind kind, const QString& heading)
{
    // A heading with no letters or digits, such as blanks or dashes, folds to empty and names no
    // field.
    const QString name = folded(heading);
    if (name.isEmpty())
        return -1;
    const QList<Field>& all = fields(kind);
    // The list is searched in order, so if two fields of a kind list the same name, the earlier
    // field wins.
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).names.contains(name))
            return i;
    }
    if (kind == Kind::Invoices && isExportTaxHeading(name))
        return indexOf(kind, QStringLiteral("TaxTotal"));
    return -1;
}

QString settingsKey(Kind kind) { return QStringLiteral("Mappings") + kindName(kind); }

QJsonObject savedMappings(Kind kind)
{
    // A missing or unreadable setting, or one that is not a JSON object, gives an empty object,
    // which means no saved names.
    return QJsonDocument::fromJson(SettingsStore::GetSetting(kSection, settingsKey(kind)).toUtf8()).object();
}
}

const QList<Field>& fields(Kind kind)
{
    // Each list is built on the first call and kept for the program's life, so the returned
    // references stay valid. Any kind other than Customers or Products gets the invoice list.
    static const QList<Field> customers = customerFields();
    static const QList<Field> products = productFields();
    static const QList<Field> invoices = invoiceFields();
    return kind == Kind::Customers ? customers : kind == Kind::Products ? products : invoices;
}

int indexOf(Kind kind, const QString& key)
{
    const QList<Field>& all = fields(kind);
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).key == key)
            return i;
    }
    return -1;
}

QString kindName(Kind kind)
{
    return kind == Kind::Customers ? QStringLiteral("Customers")
           : kind == Kind::Products ? QStringLiteral("Products")
                                    : QStringLiteral("Invoices");
}

QString folded(const QString& heading)
{
    QString out;
    out.reserve(heading.size());
    // isLetterOrNumber is Unicode-aware, so accented letters stay. "Post-Code" and "post code"
    // both fold to postcode.
    for (const QChar c : heading.toCaseFolded()) {
        if (c.isLetterOrNumber())
            out += c;
    }
    return out;
}

Mapping byHeadings(Kind kind, const QStringList& headings)
{
    Mapping m;
    for (const QString& h : headings) {
        const int f = fieldOf(kind, h);
        // There is one entry per heading, in the same order. A field already taken by an earlier
        // column is left out: for customers, the headings "Name" then "Company" both name the
        // customer name and give 1 then -1.
        m << (f >= 0 && !m.contains(f) ? f : -1);
    }
    return m;
}

bool looksLikeHeadings(Kind kind, const QStringList& firstRecord)
{
    for (const QString& v : firstRecord) {
        if (fieldOf(kind, v) >= 0)
            return true;
    }
    return false;
}

QString mappingFault(Kind kind, const Mapping& mapping)
{
    const QList<Field>& all = fields(kind);
    for (int i = 0; i < mapping.size(); ++i) {
        // indexOf finds the first column that has this field, so any later column with the same
        // field is reported under the field's label. This check runs before the required fields
        // are checked.
        if (mapping.at(i) >= 0 && mapping.indexOf(mapping.at(i)) != i)
            return QStringLiteral("Two columns are mapped to \"%1\". Map one of them to another field or skip it.")
                .arg(all.at(mapping.at(i)).label);
    }
    const auto needs = [&](const char* key) { return mapping.contains(indexOf(kind, QString::fromLatin1(key))); };
    const auto missing = [&](const char* key) {
        return QStringLiteral("Map a column to \"%1\": every row needs one.")
            .arg(all.at(indexOf(kind, QString::fromLatin1(key))).label);
    };
    // The rows are indexed by int(kind), so they must follow the order of Kind; nullptr fills the
    // unused third slot.
    const char* required[3][3] = {{"CustomerRef", "CustomerName", nullptr},
                                  {"ProductRef", "ProductName", nullptr},
                                  {"InvoiceNumber", "InvoiceDate", "CustomerRef"}};
    for (const char* key : required[int(kind)]) {
        if (key && !needs(key))
            return missing(key);
    }
    // An invoice needs either its total or its net amount; with neither, the message names the
    // invoice total.
    if (kind == Kind::Invoices && !needs("GrandTotal") && !needs("SubTotal"))
        return missing("GrandTotal");
    return QString();
}

QStringList savedNames(Kind kind)
{
    QStringList names = savedMappings(kind).keys();
    names.sort(Qt::CaseInsensitive);
    return names;
}

void save(Kind kind, const QString& name, const QStringList& headings, const Mapping& mapping)
{
    const QList<Field>& all = fields(kind);
    QJsonArray columns;
    for (int i = 0; i < mapping.size(); ++i) {
        QJsonObject c;
        c.insert(QStringLiteral("heading"), i < headings.size() ? headings.at(i) : QString());
        c.insert(QStringLiteral("field"), mapping.at(i) >= 0 ? all.at(mapping.at(i)).key : QString());
        columns.append(c);
    }
    // Read, change, write: other saved names are kept, and a mapping of the same name is replaced.
    QJsonObject saved = savedMappings(kind);
    saved.insert(name, columns);
    SettingsStore::SaveSetting(kSection, settingsKey(kind),
                               QString::fromUtf8(QJsonDocument(saved).toJson(QJsonDocument::Compact)));
}

Mapping load(Kind kind, const QString& name, const QStringList& headings, bool fileHasHeadings)
{
    const QJsonArray columns = savedMappings(kind).value(name).toArray();
    Mapping m;
    for (int i = 0; i < headings.size(); ++i) {
        int f = -1;
        // With headings, a column takes the first saved column whose folded heading is equal,
        // wherever that column stood, so reordered or re-cased headings still map. A saved empty
        // key resolves to -1.
        if (fileHasHeadings) {
            for (const QJsonValue& c : columns) {
                if (folded(c.toObject().value(QStringLiteral("heading")).toString()) == folded(headings.at(i))) {
                    f = indexOf(kind, c.toObject().value(QStringLiteral("field")).toString());
                    break;
                }
            }
        } else if (i < columns.size()) {
            f = indexOf(kind, columns.at(i).toObject().value(QStringLiteral("field")).toString());
        }
        // Fields are looked up again by key, so a key no longer in the list gives -1. A field
        // already used by an earlier column is dropped.
        m << (m.contains(f) ? -1 : f);
    }
    return m;
}
}
