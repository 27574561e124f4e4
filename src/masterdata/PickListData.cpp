#include "PickListData.h"
#include "RecordCount.h"
#include "database/DbError.h"
#include "database/RowScan.h"
#include "database/company/CompanyDatabase.h"
#include "platform/Formats.h"
#include "platform/SettingsStore.h"
#include <QHash>
#include <algorithm>
#include <limits>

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

Table invoiceRows()
{
    requery(InvoicesView);
    Table t(typeInfo(1).columns);
    // Each invoice's customer is found in one table of every customer read once; the
    // reference and the name are kept once per customer, at the same position in both
    // columns.
    QHash<qint64, int> customerAt;
    {
        RowScan scan(*CompanyDb, QStringLiteral("SELECT CustomerId, CustomerRef, CustomerName FROM Customers"));
        while (scan.next()) {
            const int at = t.addText(2, scan.text(1));
            t.addText(3, scan.text(2).trimmed());
            customerAt.insert(scan.integer(0), at);
        }
    }
    // The invoices in the order they are stored, which the file reads fastest; the order
    // of the kept record set (by customer) is made here.
    RowScan scan(*CompanyDb, QStringLiteral("SELECT InvoiceId, CustomerId, InvoiceNumber, InvoiceDate, GrandTotal, "
                                            "TotalPayments FROM Invoices"));
    std::vector<std::pair<qint64, int>> byCustomer;
    while (scan.next()) {
        const bool noCustomer = scan.isNull(1);
        const qint64 customer = noCustomer ? -99 : scan.integer(1);
        const int row = t.addRow(scan.integer(0), customer);
        // No customer comes first, as it does in the record set.
        byCustomer.emplace_back(noCustomer ? std::numeric_limits<qint64>::min() : customer, row);
        setNumberOrEmpty(t, row, 0, scan, 2);
        qint64 day = 0;
        if (scan.day(3, day))
            t.setDay(row, 1, day);
        const int at = customerAt.value(customer, -1);
        t.setTextAt(row, 2, at);
        t.setTextAt(row, 3, at);
        const double total = scan.number(4);
        t.setNumber(row, 4, total);
        t.setNumber(row, 5, total - scan.number(5));
    }
    // Rows of one customer stay in the order they were stored (by invoice id).
    std::stable_sort(byCustomer.begin(), byCustomer.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> order;
    order.reserve(byCustomer.size());
    for (const auto& k : byCustomer)
        order.push_back(k.second);
    byCustomer = {};
    t.reorder(order);
    return t;
}

Table customerRows()
{
    requery(CustomersView);
    Table t(customerColumns());
    RowScan scan(*CompanyDb, CompanyDatabase::customersViewSql());
    const int idAt = columnOf(scan, "CustomerId");
    const int at[] = {columnOf(scan, "CustomerName"), columnOf(scan, "CustomerRef"), columnOf(scan, "ContactName"),
                      columnOf(scan, "PhoneNumber"), columnOf(scan, "Email")};
    while (scan.next()) {
        const int row = t.addRow(scan.integer(idAt));
        for (int c = 0; c < 5; ++c)
            t.setText(row, c, scan.text(at[c]));
    }
    return t;
}

Table productRows()
{
    requery(ProductsView);
    Table t(typeInfo(5).columns);
    RowScan scan(*CompanyDb, CompanyDatabase::productsViewSql());
    const int idAt = columnOf(scan, "ProductId"), nameAt = columnOf(scan, "ProductName"),
              refAt = columnOf(scan, "ProductRef"), priceAt = columnOf(scan, "UnitPrice"),
              taxableAt = columnOf(scan, "taxable");
    while (scan.next()) {
        const int row = t.addRow(scan.integer(idAt));
        t.setText(row, 0, scan.text(nameAt));
        t.setText(row, 1, scan.text(refAt));
        setNumberOrEmpty(t, row, 2, scan, priceAt);
        if (!scan.isNull(taxableAt))
            t.setText(row, 3, Formats::yesNo(scan.number(taxableAt) != 0));
    }
    return t;
}

Table paymentTermRows()
{
    requireDb();
    Table t(typeInfo(8).columns);
    RowScan scan(*CompanyDb, QStringLiteral("SELECT * FROM PaymentTerms order by paymentterm"));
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
    switch (itemType) {
    case 1:
        return invoiceRows();
    case 3:
    case 4:
        return customerRows();
    case 5:
        return productRows();
    case 8:
        return paymentTermRows();
    default:
        return {};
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
    CompanyDb->Execute(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES (?)"), {term});
}

void paymentTermRename(long ptermId, const QString& term)
{
    requireDb();
    CompanyDb->Execute(QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = ? WHERE Ptermid = ?"),
                       {term, QVariant::fromValue<qlonglong>(ptermId)});
}

qint64 paymentTermUsers(long ptermId)
{
    return RecordCount(QStringLiteral("Select CustomerId from Customers where Ptermid = ?"),
                       {QVariant::fromValue<qlonglong>(ptermId)});
}

void paymentTermDelete(long ptermId)
{
    requireDb();
    CompanyDb->Execute(QStringLiteral("DELETE FROM PaymentTerms WHERE Ptermid = ?"),
                       {QVariant::fromValue<qlonglong>(ptermId)});
}
}
