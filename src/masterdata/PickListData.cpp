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

QVariant textKey(const QVariant& v) { return sortKey(SortKind::Text, v); }

// Field positions looked up once per list rather than by name for every row.
int fieldAt(const Recordset& rs, const char* name)
{
    const int i = rs.FieldIndex(QString::fromLatin1(name));
    if (i < 0)
        throw DbError(DbErr::ItemNotFound, QStringLiteral("Item not found in this collection: ") + QLatin1String(name));
    return i;
}

QList<Row> invoiceRows()
{
    requireDb();
    // Each invoice's customer is found in one table of every customer read once, so the
    // list costs one pass over the customers however many invoices there are.
    struct Names
    {
        QVariant ref, name;
    };
    QHash<qlonglong, Names> customers;
    {
        auto rs = CompanyDb->OpenRecordset(QStringLiteral("SELECT CustomerId, CustomerRef, CustomerName FROM Customers"),
                                           dbOpenForwardOnly, dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext())
            customers.insert(rs->Field(0).toLongLong(),
                             Names{textKey(rs->Field(1)), textKey(text(rs->Field(2)).trimmed())});
    }
    QList<Row> out;
    Recordset& rs = requeried(InvoicesView);
    const int idAt = fieldAt(rs, "InvoiceId"), customerAt = fieldAt(rs, "CustomerId"),
              numberAt = fieldAt(rs, "InvoiceNumber"), dateAt = fieldAt(rs, "InvoiceDate"),
              totalAt = fieldAt(rs, "GrandTotal"), paidAt = fieldAt(rs, "TotalPayments");
    out.reserve(int(rs.RecordCount()));
    for (; !rs.Eof(); rs.MoveNext()) {
        Row r;
        r.id = rs.Field(idAt).toLongLong();
        const QVariant customerId = rs.Field(customerAt);
        r.id2 = customerId.isNull() ? -99 : customerId.toLongLong();
        const Names names = customers.value(r.id2);
        const double total = rs.Field(totalAt).toDouble();
        const double due = total - rs.Field(paidAt).toDouble();
        r.keys = {sortKey(SortKind::Number, rs.Field(numberAt)), sortKey(SortKind::Date, rs.Field(dateAt)), names.ref,
                  names.name, total, due};
        out << r;
    }
    return out;
}

QList<Row> customerRows()
{
    QList<Row> out;
    Recordset& rs = requeried(CustomersView);
    const int idAt = fieldAt(rs, "Customers.CustomerId");
    const int at[] = {fieldAt(rs, "CustomerName"), fieldAt(rs, "CustomerRef"), fieldAt(rs, "ContactName"),
                      fieldAt(rs, "PhoneNumber"), fieldAt(rs, "Email")};
    for (; !rs.Eof(); rs.MoveNext()) {
        Row r;
        r.id = rs.Field(idAt).toLongLong();
        for (int i : at)
            r.keys << textKey(rs.Field(i));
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
        const QVariant taxable = rs.Field(QStringLiteral("taxable"));
        r.keys = {textKey(rs.Field(QStringLiteral("ProductName"))), textKey(rs.Field(QStringLiteral("ProductRef"))),
                  sortKey(SortKind::Number, rs.Field(QStringLiteral("UnitPrice"))),
                  taxable.isNull() ? QVariant() : QVariant(Formats::yesNo(taxable.toBool()))};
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
        r.keys << textKey(rs->Field(QStringLiteral("PaymentTerm")));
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

QString cellText(const Column& column, const QVariant& key)
{
    if (key.isNull() || !key.isValid())
        return QString();
    switch (column.display) {
    case Display::Number:
        return QString::number(key.toDouble(), 'g', 15);
    case Display::ShortDate:
        return Formats::shortDate(key.toDate());
    case Display::Currency:
        return Formats::currency(key.toDouble());
    case Display::Standard:
        return Formats::standard(key.toDouble());
    case Display::Text:
        break;
    }
    return key.toString();
}

QStringList rowTexts(const QList<Column>& columns, const Row& row)
{
    QStringList out;
    for (int i = 0; i < columns.size(); ++i)
        out << cellText(columns[i], row.keys.value(i));
    return out;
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
        if (value.typeId() == QMetaType::QString) {
            // Stored dates are ISO text, sometimes with a time after them.
            const QString t = value.toString();
            return QDate::fromString(t.left(10), Qt::ISODate);
        }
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
