#pragma once
#include <QString>

class Recordset;

// One product, as the product window and the invoice editor share it.
struct ProductRecord
{
    long ProductId = -99;   // -99: none, or not yet stored
    qint64 Version = 0;   // the row's version when read (Database::RowVersion)
    QString ProductRef;
    QString ProductName;
    double UnitPrice = 0;
    bool Taxable = false;
};

extern ProductRecord CurrentProduct;

// Empties CurrentProduct (ProductId -99).
void ProductInitialize();

// Loads the product from the kept products list (ProductsView, as last requeried) into
// CurrentProduct. When no such product is listed: a warning, CurrentProduct stays empty,
// false.
bool ProductGet(long productId);

// The reference a product of this name would be offered: the blank-free name in capitals,
// cut to 6, then 7, ... 12 characters, the first that no other product uses (the product
// productId itself never conflicts). Empty when the name has no letters or every
// candidate is taken.
QString ProductDefaultRef(const QString& name, long productId);

// True when a product other than productId already has this reference (any case). A
// failure to count is reported, gives false and sets *failed: the reference is unchecked.
bool ProductRefTaken(const QString& ref, long productId, bool* failed = nullptr);

// Writes p into `table` (the Products table opened for update): a new row, or the row of
// p.ProductId when existing. Returns the row's key. When that row is no longer there,
// throws DbError(RecordDeleted) and writes nothing.
long ProductWrite(Recordset& table, const ProductRecord& p, bool existing);

// Removes the product's row. Refused with DbError(RowChanged) when another user changed or
// deleted it since `version` was read; `ref` names it then.
void ProductRowDelete(long productId, qint64 version, const QString& ref);
