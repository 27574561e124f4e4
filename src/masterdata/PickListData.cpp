#include "PickListData.h"
#include "RecordCount.h"
#include "database/DbError.h"
#include "database/company/CompanyDatabase.h"
#include "platform/Formats.h"
#include "platform/SettingsStore.h"
#include <QDate>
#include <QDateTime>
#include <QHash>

namespace PickListData {
namespace {
Column col(const char* caption, int width = -1, bool right = false, SortKind sort = SortKind::Text)
{
    return Column{QString::fromLatin1(caption), width, right, sort};
}

QList<Column> customerColumns()
{
    return {col("Customer Name", 2000), col("Reference", 1000), col("Contact", 1000), col("Phone", 1000),
            col("Email")};
}

void requireDb()
{
    if (!CompanyDb)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
}

Recordset& requeried(const std::unique_ptr<Recordset>& rs)
{
    requireDb();
    if (!rs)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
    rs->Requery();
    if (!rs->Eof())
        rs->MoveFirst();
    return *rs;
}

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

void addCell(Row& row, SortKind kind, const QString& shown, const QVariant& value)
{
    row.texts << shown;
    row.keys << sortKey(kind, value);
}

QList<Row> invoiceRows()
{
    requireDb();
    // Each invoice's customer is found in one table of every customer read once, so the
    // list costs one pass over the customers however many invoices there are.
    struct Names
    {
        QString ref, name;
    };
    QHash<qlonglong, Names> customers;
    {
        auto rs = CompanyDb->OpenRecordset(QStringLiteral("SELECT CustomerId, CustomerRef, CustomerName FROM Customers"),
                                           dbOpenForwardOnly, dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext())
            customers.insert(rs->Field(0).toLongLong(), Names{text(rs->Field(1)), text(rs->Field(2)).trimmed()});
    }
    QList<Row> out;
    Recordset& rs = requeried(InvoicesView);
    for (; !rs.Eof(); rs.MoveNext()) {
        Row r;
        r.id = rs.Field(QStringLiteral("InvoiceId")).toLongLong();
        const QVariant customerId = rs.Field(QStringLiteral("CustomerId"));
        r.id2 = customerId.isNull() ? -99 : customerId.toLongLong();
        const QVariant number = rs.Field(QStringLiteral("InvoiceNumber"));
        addCell(r, SortKind::Number, number.isNull() ? QString() : QString::number(number.toDouble(), 'g', 15).trimmed(),
                number);
        QVariant date = rs.Field(QStringLiteral("InvoiceDate"));
        if (date.typeId() == QMetaType::QDateTime)
            date = date.toDateTime().date();
        addCell(r, SortKind::Date, date.isNull() ? QString() : Formats::shortDate(date.toDate()), date);
        const Names names = customers.value(r.id2);
        addCell(r, SortKind::Text, names.ref, names.ref);
        addCell(r, SortKind::Text, names.name, names.name);
        const double total = rs.Field(QStringLiteral("GrandTotal")).toDouble();
        const double due = total - rs.Field(QStringLiteral("TotalPayments")).toDouble();
        addCell(r, SortKind::Number, Formats::currency(total), total);
        addCell(r, SortKind::Number, Formats::currency(due), due);
        out << r;
    }
    return out;
}

QList<Row> customerRows()
{
    QList<Row> out;
    Recordset& rs = requeried(CustomersView);
    for (; !rs.Eof(); rs.MoveNext()) {
        Row r;
        r.id = rs.Field(QStringLiteral("Customers.CustomerId")).toLongLong();
        for (const char* f : {"CustomerName", "CustomerRef", "ContactName", "PhoneNumber", "Email"}) {
            const QString t = text(rs.Field(QString::fromLatin1(f)));
            addCell(r, SortKind::Text, t, t);
        }
        out << r;
    }
    return out;
}

QList<Row> productRows()
{
    QList<Row> out;
    Recordset& rs = requeried(ProductsView);
    for (; !rs.Eof(); rs.MoveNext()) {
        Row r;
        r.id = rs.Field(QStringLiteral("ProductId")).toLongLong();
        const QString name = text(rs.Field(QStringLiteral("ProductName")));
        addCell(r, SortKind::Text, name, name);
        const QString ref = text(rs.Field(QStringLiteral("ProductRef")));
        addCell(r, SortKind::Text, ref, ref);
        const QVariant price = rs.Field(QStringLiteral("UnitPrice"));
        addCell(r, SortKind::Number, price.isNull() ? QString() : Formats::standard(price.toDouble()), price);
        const QVariant taxable = rs.Field(QStringLiteral("taxable"));
        const QString yesNo = taxable.isNull() ? QString() : Formats::yesNo(taxable.toBool());
        addCell(r, SortKind::Text, yesNo, yesNo);
        out << r;
    }
    return out;
}

QList<Row> paymentTermRows()
{
    requireDb();
    QList<Row> out;
    auto rs = CompanyDb->OpenRecordset(QStringLiteral("SELECT * FROM PaymentTerms order by paymentterm"),
                                       dbOpenForwardOnly, dbReadOnly);
    for (; !rs->Eof(); rs->MoveNext()) {
        Row r;
        r.id = rs->Field(QStringLiteral("Ptermid")).toLongLong();
        const QString t = text(rs->Field(QStringLiteral("PaymentTerm")));
        addCell(r, SortKind::Text, t, t);
        out << r;
    }
    rs->Close();
    return out;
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
        t.columns = {col("Invoice number", 1000, false, SortKind::Number),
                     col("Invoice Date", 1000, false, SortKind::Date),
                     col("Customer Ref.", 1200),
                     col("Customer Name", 2200),
                     col("Total Sale", 1200, true, SortKind::Number),
                     col("Total Due", 1200, true, SortKind::Number)};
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
        t.columns = {col("Name", 2000), col("Reference", 1000), col("Price", 1000, true, SortKind::Number),
                     col("Taxable")};
        break;
    case 8:
        t.caption = QStringLiteral("Payment Terms Data");
        t.columns = {col("Terms", 2000)};
        break;
    default:
        return t;
    }
    t.known = true;
    return t;
}

QVariant sortKey(SortKind kind, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (kind) {
    case SortKind::Number:
        return value.toDouble();
    case SortKind::Date:
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        return value.toDate();
    case SortKind::Text:
        break;
    }
    const QString t = value.toString();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

bool keyLess(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return aNull && !bNull;
    switch (a.typeId()) {
    case QMetaType::Double:
        return a.toDouble() < b.toDouble();
    case QMetaType::QDate:
        return a.toDate() < b.toDate();
    default:
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
    }
}

QList<Row> rows(int itemType)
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
