#include "PickListData.h"
#include "RecordCount.h"
#include "database/DbError.h"
#include "database/History.h"
#include "database/Retry.h"
#include "database/RowScan.h"
#include "database/company/CheckedWrite.h"
#include "database/company/CompanyDatabase.h"
#include "platform/Formats.h"
#include "platform/LargeMemory.h"
#include "platform/RadixSort.h"
#include "platform/SettingsStore.h"
#include "platform/TextOrder.h"
#include <QHash>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>

namespace PickListData {
namespace {
Column col(const char* caption, bool right = false, SortKind sort = SortKind::Text, Display display = Display::Text)
{
    return Column{QString::fromLatin1(caption), right, sort, display};
}

QList<Column> customerColumns()
{
    return {col("Customer Name"), col("Reference"), col("Contact"), col("Phone"), col("Email")};
}

void requireDb()
{
    if (!CompanyDb)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
}

// The kept record set is requeried, as every list is, so what it shows later includes
// rows written since; it reads its rows only when something asks it for them.
void requery(const std::unique_ptr<Recordset>& rs)
{
    requireDb();
    if (!rs)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
    rs->Requery();
}

int columnOf(const RowScan& scan, const char* name)
{
    const int i = scan.column(QString::fromLatin1(name));
    if (i < 0)
        throw DbError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection: ") + QLatin1String(name));
    return i;
}

void setNumberOrEmpty(Table& t, int row, int column, const RowScan& scan, int at)
{
    if (!scan.isNull(at))
        t.setNumber(row, column, scan.number(at));
}

// Customer ids to their position among the customers read: a plain table when the ids
// are close together, as they are in any file this program wrote, else a hash.
class CustomerPositions
{
public:
    // Ids in the order read: the position of each is its place in that order.
    void add(qint64 id)
    {
        m_ids.push_back(id);
        m_maxId = std::max(m_maxId, id);
        m_minId = std::min(m_minId, id);
    }
    void finish()
    {
        if (!m_ids.empty() && m_minId >= 0 && m_maxId <= qint64(m_ids.size()) * 4 + 1024) {
            m_dense.assign(size_t(m_maxId) + 1, -1);
            for (size_t i = 0; i < m_ids.size(); ++i) {
                if (m_dense[size_t(m_ids[i])] < 0)
                    m_dense[size_t(m_ids[i])] = int(i);
            }
        } else {
            m_hash.reserve(qsizetype(m_ids.size()));
            for (size_t i = 0; i < m_ids.size(); ++i) {
                if (!m_hash.contains(m_ids[i]))
                    m_hash.insert(m_ids[i], int(i));
            }
        }
        std::vector<qint64>().swap(m_ids);
    }
    int at(qint64 id) const
    {
        if (!m_dense.empty())
            return id >= 0 && id < qint64(m_dense.size()) ? m_dense[size_t(id)] : -1;
        return m_hash.value(id, -1);
    }

private:
    std::vector<qint64> m_ids;
    qint64 m_minId = std::numeric_limits<qint64>::max(), m_maxId = std::numeric_limits<qint64>::min();
    QHash<qint64, int> m_hash;   // the first customer of an id wins, in both forms
    std::vector<int> m_dense;
};

// About as many rows as a table holds, so that a list takes its memory in one piece rather
// than growing: the highest row id, read from the end of the table, where a count would
// read all of it. Deleted rows make it more than needed; the list gives that back after.
int rowCount(const QString& table, const QString& key)
{
    RowScan count(*CompanyDb, QStringLiteral("SELECT max(%1) FROM %2").arg(key, table));
    return count.next() ? int(std::clamp<qint64>(count.integer(0), 0, std::numeric_limits<int>::max() / 2)) : 0;
}

// Each customer's rank in id order, by position read: a server gives the customers as
// stored, which a changed row leaves out of id order.
std::vector<int> ranksById(const std::vector<qint64>& ids)
{
    std::vector<std::uint64_t> keys(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        keys[i] = RadixSort::keyOf(std::int64_t(ids[i]));
    const std::vector<int> byId = RadixSort::ascending(keys);
    std::vector<int> rank(ids.size());
    for (size_t i = 0; i < byId.size(); ++i)
        rank[size_t(byId[i])] = int(i);
    return rank;
}

Table invoiceRows()
{
    requery(InvoicesView);
    Table t(typeInfo(1).columns);
    // Each invoice's customer is found among every customer read once; the reference and
    // the name are kept once per customer, at the same position in both columns.
    CustomerPositions customers;
    std::vector<qint64> customerIds;
    bool customersInIdOrder = true;
    {
        RowScan scan(*CompanyDb, QStringLiteral("SELECT CustomerId, CustomerRef, CustomerName FROM Customers"),
                     RowScan::Rows::Many);
        while (scan.next()) {
            t.addUtf8Text(2, scan.utf8(1));
            t.addUtf8Text(3, scan.utf8(2), true);
            const qint64 id = scan.integer(0);
            customersInIdOrder = customersInIdOrder && (customerIds.empty() || id > customerIds.back());
            customerIds.push_back(id);
            customers.add(id);
        }
        customers.finish();
    }
    const int expected = rowCount(QStringLiteral("Invoices"), QStringLiteral("InvoiceId"));
    t.reserve(expected);
    // The invoices as stored, which the engine reads fastest; the order of the kept record
    // set (by customer, then by invoice id) is made here.
    RowScan scan(*CompanyDb, QStringLiteral("SELECT InvoiceId, CustomerId, InvoiceNumber, InvoiceDate, GrandTotal, "
                                            "TotalPayments FROM Invoices"),
                 RowScan::Rows::Many);
    // Where each row goes: 0 without a customer, 1 + the customer's position otherwise,
    // -1 for a customer that is gone.
    std::vector<int> bucket;
    LargeMemory::reserveLarge(bucket, size_t(expected));
    bool everyCustomerFound = true;
    bool inIdOrder = true;
    qint64 lastId = std::numeric_limits<qint64>::min();
    while (scan.next()) {
        const bool noCustomer = scan.isNull(1);
        const qint64 customer = noCustomer ? -99 : scan.integer(1);
        const qint64 id = scan.integer(0);
        inIdOrder = inIdOrder && id > lastId;
        lastId = id;
        const int row = t.addRow(id, customer);
        setNumberOrEmpty(t, row, 0, scan, 2);
        qint64 day = 0;
        if (scan.day(3, day))
            t.setDay(row, 1, day);
        const int at = noCustomer ? -1 : customers.at(customer);
        everyCustomerFound = everyCustomerFound && (noCustomer || at >= 0);
        t.setTextAt(row, 2, at);
        t.setTextAt(row, 3, at);
        bucket.push_back(noCustomer ? 0 : at >= 0 ? at + 1 : -1);
        const double total = scan.number(4);
        t.setNumber(row, 4, total);
        t.setNumber(row, 5, total - scan.number(5));
    }
    const size_t n = size_t(t.size());
    // The rows by invoice id, where they did not come so.
    std::vector<int> byId;
    if (!inIdOrder) {
        std::vector<std::uint64_t> keys = LargeMemory::largeVector<std::uint64_t>(n);
        for (size_t row = 0; row < n; ++row)
            keys[row] = RadixSort::keyOf(std::int64_t(t.id(int(row))));
        byId = RadixSort::ascending(keys);
    }
    const auto nthById = [&](size_t i) { return inIdOrder ? int(i) : byId[i]; };
    std::vector<int> order = LargeMemory::largeVector<int>(n);
    if (everyCustomerFound) {
        // Rows counted into one bucket per customer, in the customers' id order (their
        // positions when they were read so), each bucket by invoice id.
        if (!customersInIdOrder) {
            const std::vector<int> rank = ranksById(customerIds);
            for (int& b : bucket) {
                if (b > 0)
                    b = rank[size_t(b) - 1] + 1;
            }
        }
        std::vector<int> start(customerIds.size() + 2, 0);
        for (const int b : bucket)
            ++start[size_t(b) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        for (size_t i = 0; i < n; ++i) {
            const int row = nthById(i);
            order[size_t(start[size_t(bucket[size_t(row)])]++)] = row;
        }
    } else {
        // Invoices of customers that are gone still sort by their customer id.
        std::vector<std::uint64_t> keys = LargeMemory::largeVector<std::uint64_t>(n);
        for (size_t i = 0; i < n; ++i) {
            const int row = nthById(i);
            keys[i] = bucket[size_t(row)] == 0 ? 0 : RadixSort::keyOf(std::int64_t(t.id2(row)));
        }
        const std::vector<int> places = RadixSort::ascending(keys);
        for (size_t i = 0; i < n; ++i)
            order[i] = nthById(size_t(places[i]));
    }
    std::vector<int>().swap(bucket);
    t.setShownOrder(std::move(order));
    t.squeeze();
    return t;
}

Table customerRows()
{
    requery(CustomersView);
    Table t(customerColumns());
    const int expected = rowCount(QStringLiteral("Customers"), QStringLiteral("CustomerId"));
    t.reserve(expected, expected);
    // Only the columns shown, as stored; the kept record set's order (by name as stored,
    // no name first, equal names as stored) is made here, where the engine would sort
    // every customer with all its columns.
    RowScan scan(*CompanyDb, QStringLiteral("SELECT Customers.CustomerId, Customers.CustomerName, Customers.CustomerRef, "
                                            "Addresses.ContactName, Addresses.PhoneNumber, Addresses.Email FROM "
                                            "Customers LEFT JOIN Addresses ON Addresses.AddressID = "
                                            "Customers.BillingAddressId"),
                 RowScan::Rows::Many);
    std::vector<char> noName;
    noName.reserve(size_t(expected));
    while (scan.next()) {
        const int row = t.addRow(scan.integer(0));
        noName.push_back(scan.isNull(1) ? 1 : 0);
        for (int c = 0; c < 5; ++c)
            t.setUtf8Text(row, c, scan.utf8(c + 1));
    }
    t.squeeze();
    std::vector<QStringView> names(size_t(t.size()));
    for (int row = 0; row < t.size(); ++row) {
        const int at = t.textAt(row, 0);
        if (at >= 0)
            names[size_t(row)] = t.text(0, at);
    }
    std::vector<int> order = TextOrder::ascending(names, TextOrder::Units::CodePoints);
    std::stable_partition(order.begin(), order.end(), [&](int row) { return noName[size_t(row)] != 0; });
    t.setShownOrder(std::move(order));
    return t;
}

Table productRows()
{
    requery(ProductsView);
    Table t(typeInfo(5).columns);
    const int expected = rowCount(QStringLiteral("Products"), QStringLiteral("ProductId"));
    t.reserve(expected, expected);
    RowScan scan(*CompanyDb, CompanyDatabase::productsViewSql(), RowScan::Rows::Many);
    const int idAt = columnOf(scan, "ProductId"), nameAt = columnOf(scan, "ProductName"),
              refAt = columnOf(scan, "ProductRef"), priceAt = columnOf(scan, "UnitPrice"),
              taxableAt = columnOf(scan, "taxable");
    while (scan.next()) {
        const int row = t.addRow(scan.integer(idAt));
        t.setUtf8Text(row, 0, scan.utf8(nameAt));
        t.setUtf8Text(row, 1, scan.utf8(refAt));
        setNumberOrEmpty(t, row, 2, scan, priceAt);
        if (!scan.isNull(taxableAt))
            t.setText(row, 3, Formats::yesNo(scan.number(taxableAt) != 0));
    }
    t.squeeze();
    return t;
}

Table paymentTermRows()
{
    requireDb();
    Table t(typeInfo(8).columns);
    RowScan scan(*CompanyDb, QStringLiteral("SELECT * FROM PaymentTerms order by paymentterm, PtermId"));
    const int idAt = columnOf(scan, "Ptermid"), termAt = columnOf(scan, "PaymentTerm");
    while (scan.next())
        t.setText(t.addRow(scan.integer(idAt)), 0, scan.text(termAt));
    return t;
}
}

TypeInfo typeInfo(int itemType)
{
    TypeInfo t;
    switch (itemType) {
    case 1:
        t.caption = QStringLiteral("Invoice Data");
        t.printCaption = QStringLiteral("Print Invoice");
        t.printAllowed = true;
        t.columns = {col("Invoice number", false, SortKind::Number, Display::Number),
                     col("Invoice Date", false, SortKind::Date, Display::ShortDate),
                     col("Customer Ref."),
                     col("Customer Name"),
                     col("Total Sale", true, SortKind::Number, Display::Currency),
                     col("Total Due", true, SortKind::Number, Display::Currency)};
        break;
    case 3:
    case 4:
        t.caption = itemType == 3 ? QStringLiteral("Payments Data") : QStringLiteral("Customer Data");
        t.printCaption = QStringLiteral("Print Statement");
        t.printAllowed = true;
        t.columns = customerColumns();
        break;
    case 5:
        t.caption = QStringLiteral("Product/Services Data");
        t.columns = {col("Name"), col("Reference"), col("Price", true, SortKind::Number, Display::Standard),
                     col("Taxable")};
        break;
    case 8:
        t.caption = QStringLiteral("Payment Terms Data");
        t.columns = {col("Terms")};
        break;
    default:
        return t;
    }
    t.known = true;
    return t;
}

Table rows(int itemType)
{
    if (!typeInfo(itemType).known)
        return Table();
    requireDb();
    // The list keeps what it needs; the pages read for it need not stay in this process.
    // The invoices are tens of megabytes at a million, more than is worth mapping at once.
    const RowScan::WholeTableRead read(*CompanyDb, itemType == 1 ? RowScan::WholeTableRead::Way::AroundMap
                                                                 : RowScan::WholeTableRead::Way::ThroughMap);
    switch (itemType) {
    case 1:
        return invoiceRows();
    case 3:
    case 4:
        return customerRows();
    case 5:
        return productRows();
    default:
        return paymentTermRows();
    }
}

QString section(int itemType) { return QStringLiteral("ListView") + QString::number(itemType); }

Sort loadSort(int itemType)
{
    Sort s;
    bool ok = false;
    const int key = SettingsStore::GetSetting(section(itemType), QStringLiteral("SortKey"), QStringLiteral("0")).toInt(&ok);
    s.column = ok && key >= 0 ? key : 0;
    const int order =
        SettingsStore::GetSetting(section(itemType), QStringLiteral("SortOrder"), QStringLiteral("1")).toInt(&ok);
    s.order = ok && order == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    return s;
}

void saveSort(int itemType, const Sort& sort)
{
    SettingsStore::SaveSetting(section(itemType), QStringLiteral("SortKey"), QString::number(sort.column));
    SettingsStore::SaveSetting(section(itemType), QStringLiteral("SortOrder"),
                               sort.order == Qt::AscendingOrder ? QStringLiteral("0") : QStringLiteral("1"));
}

Sort columnClicked(const Sort& current, int column)
{
    Sort s = current;
    if (column == current.column)
        s.order = current.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        s.column = column;
    return s;
}

void paymentTermAdd(const QString& term)
{
    requireDb();
    if (!CompanyWorkspace)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
    CompanyDb->requireFits(QStringLiteral("PaymentTerms"), QStringLiteral("PaymentTerm"), term);
    Retry::save(*CompanyWorkspace, [&] {
        const ChangeSet set(*CompanyDb, QStringLiteral("Added payment term ") + term.trimmed(),
                            QLatin1String(History::kPaymentTerm));
        CompanyDb->Execute(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES (?)"), {term});
    });
}

bool showsTable(int itemType, const QString& table)
{
    static const QHash<int, QStringList> shown{
        {1, {QStringLiteral("Invoices"), QStringLiteral("Customers")}},
        {3, {QStringLiteral("Payments"), QStringLiteral("Invoices"), QStringLiteral("Customers")}},
        {4, {QStringLiteral("Customers"), QStringLiteral("PaymentTerms")}},
        {5, {QStringLiteral("Products")}},
        {8, {QStringLiteral("PaymentTerms")}},
    };
    return shown.value(itemType).contains(table);
}

qint64 paymentTermVersion(long ptermId)
{
    requireDb();
    return CompanyDb->RowVersion(QStringLiteral("PaymentTerms"), ptermId);
}

void paymentTermRename(long ptermId, const QString& term, qint64 version, const QString& shown)
{
    requireDb();
    CompanyDb->requireFits(QStringLiteral("PaymentTerms"), QStringLiteral("PaymentTerm"), term);
    RowWriteChecked(QStringLiteral("PaymentTerms"), ptermId, version, QStringLiteral("Payment term ") + shown,
                    QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = ? WHERE Ptermid = ?"),
                    {term, QVariant::fromValue<qlonglong>(ptermId)});
}

qint64 paymentTermUsers(long ptermId)
{
    return RecordCount(QStringLiteral("Select CustomerId from Customers where Ptermid = ?"),
                       {QVariant::fromValue<qlonglong>(ptermId)});
}

void paymentTermDelete(long ptermId, qint64 version, const QString& shown)
{
    requireDb();
    RowWriteChecked(QStringLiteral("PaymentTerms"), ptermId, version, QStringLiteral("Payment term ") + shown,
                    QStringLiteral("DELETE FROM PaymentTerms WHERE Ptermid = ?"));
}
}
