/*
 * Reads, proposes, checks, writes and deletes product rows, sharing CurrentProduct as the one
 * loaded product. ProductGet fills CurrentProduct from ProductsView and adds the row's version,
 * which it reads from the database itself. ProductWrite and ProductRowDelete later check a version
 * read that way before they change the row, so a row that someone else changed since it was read
 * is refused. Reference proposals and clash checks run as separate queries on the open company
 * database, through ReferenceProposal and RecordCount.
 */
#include "Products.h"
#include "database/company/CheckedWrite.h"
#include "RecordCount.h"
#include "ReferenceProposal.h"
#include "database/DbError.h"
#include "database/History.h"
#include "database/company/CompanyDatabase.h"
#include "shell/Errors.h"
#include "shell/System.h"

ProductRecord CurrentProduct;

void ProductInitialize()
{
    CurrentProduct = ProductRecord();
}

bool ProductGet(long productId)
{
    try {
        // CurrentProduct is emptied first, so every failure below leaves it with ProductId -99
        // rather than the product loaded last time.
        ProductInitialize();
        if (!ProductsView)
            throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
        Recordset& view = *ProductsView;
        // The version is read before the row is searched in the view. It is kept in CurrentProduct
        // so that a later save or delete can detect changes made since this read.
        const qint64 version = CompanyDatabase::openDb().RowVersion(QStringLiteral("Products"), productId);
        view.FindFirst(QStringLiteral("productid = ?"), {qlonglong(productId)});
        if (view.NoMatch()) {
            ErrorReport(QStringLiteral("Couldn't find product: ") + QString::number(productId),
                        QStringLiteral("productGet"));
            return false;
        }
        ProductRecord p;
        p.Version = version;
        p.ProductId = view.Field(QStringLiteral("ProductId")).toLongLong();
        p.ProductRef = view.Field(QStringLiteral("ProductRef")).toString();
        p.ProductName = view.Field(QStringLiteral("ProductName")).toString();
        p.Taxable = view.Field(QStringLiteral("taxable")).toBool();
        const QVariant price = view.Field(QStringLiteral("UnitPrice"));
        // A null price in the table is read as 0.
        p.UnitPrice = price.isNull() ? 0.0 : price.toDouble();
        // CurrentProduct is assigned only after every field has been read, so a throw part-way
        // through leaves it empty.
        CurrentProduct = p;
        return true;
    } catch (...) {
        // Every exception ends here, including the NotOpen DbError thrown above, with report
        // "PRD009" and a result of false.
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD009"));
        return false;
    }
}

QString ProductDefaultRef(const QString& name, long productId)
{
    // A candidate clashes with a row whose ProductRef equals it and whose ProductId is not this
    // product's. The existing references come in one snapshot, sorted by ProductRef.
    return ReferenceProposal(name, QStringLiteral("SELECT ProductId,productRef FROM Products order by ProductRef"),
                             QStringLiteral("ProductRef = ? and ProductId <> ?"), productId);
}

bool ProductRefTaken(const QString& ref, long productId, bool* failed)
{
    // COLLATE NOCASE makes "abc" clash with "ABC". Leaving out productId's own row lets a product
    // keep its reference when it is saved again.
    const qint64 count = RecordCount(QStringLiteral("Select ProductRef from Products where ProductRef = ? COLLATE NOCASE "
                                      "and ProductId <> ?"),
                       {ref, qlonglong(productId)});
    // RecordCount gives -1 on failure. That sets *failed, and because -1 is not greater than 0 the
    // result is false.
    if (failed)
        *failed = count < 0;
    return count > 0;
}

long ProductWrite(Recordset& table, const ProductRecord& p, bool existing)
{
    // The ChangeSet lives until the function returns or throws, so it covers the find, the version
    // check and the update.
    const ChangeSet set(CompanyDatabase::openDb(), QStringLiteral("Saved product ") + p.ProductRef.trimmed(),
                        QLatin1String(History::kProduct));
    if (existing) {
        table.FindFirst(QStringLiteral("Productid = ?"), {qlonglong(p.ProductId)});
        // Never fall back to whatever row the cursor stands on.
        if (table.NoMatch())
            throw DbError(DbErr::RecordDeleted, QStringLiteral("Record is deleted."));
        // The version is checked before Edit, so a row changed since p.Version was read is refused
        // before any field is set.
        CompanyDatabase::openDb().RequireRowVersion(QStringLiteral("Products"), p.ProductId, p.Version,
                                                    QStringLiteral("Product ") + p.ProductRef);
        table.Edit();
    } else {
        table.AddNew();
    }
    table.SetField(QStringLiteral("ProductRef"), p.ProductRef);
    table.SetField(QStringLiteral("ProductName"), p.ProductName);
    table.SetField(QStringLiteral("UnitPrice"), p.UnitPrice);
    table.SetField(QStringLiteral("taxable"), p.Taxable);
    // The key Update returns is the caller's result; for a new row it is the key just assigned.
    return long(table.Update());
}

void ProductRowDelete(long productId, qint64 version, const QString& ref)
{
    // The version check and the DELETE are both left to RowWriteChecked, which receives the table
    // name, key, version and label.
    RowWriteChecked(QStringLiteral("Products"), productId, version, QStringLiteral("Product ") + ref,
                     QStringLiteral("Delete from Products where ProductId = ?"));
}
