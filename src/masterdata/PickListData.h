#pragma once
#include "PickListTable.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

// What the pick list shows, without the window: the columns and rows of each item type,
// how a column sorts, the stored sort, and the payment-term statements.
namespace PickListData {

struct TypeInfo
{
    bool known = false;
    QString caption;
    QString printCaption = QStringLiteral("Print");
    bool printAllowed = false;
    QList<Column> columns;
};

// Item types: 1 invoices, 3 payments (customers), 4 customers, 5 products, 8 payment terms.
TypeInfo typeInfo(int itemType);

// The rows of one type from the open company database, in the order of its kept record
// set. Types 1, 3, 4 and 5 requery their kept record set first but read their rows
// straight from the database, so the list and the record set never hold two copies of them.
// Unknown types give no rows.
Table rows(int itemType);

// Sorting as stored in section "ListView" + type.
struct Sort
{
    int column = 0;
    Qt::SortOrder order = Qt::DescendingOrder;
};
QString section(int itemType);
Sort loadSort(int itemType);
void saveSort(int itemType, const Sort& sort);
// Clicking a column header: another column becomes the sort column with the order kept;
// the sort column itself flips the order.
Sort columnClicked(const Sort& current, int column);

// True when a list of the type shows rows of `table` (a table another user changed).
bool showsTable(int itemType, const QString& table);

// Payment terms. Terms are ordinary text: bound, never placed into the SQL.
void paymentTermAdd(const QString& term);
// The term's version, read before the user is asked about it: a rename or delete is refused
// with DbError(RowChanged) when another user changed or deleted it since (`shown` names it).
qint64 paymentTermVersion(long ptermId);
void paymentTermRename(long ptermId, const QString& term, qint64 version, const QString& shown);
// Customers that use the term.
qint64 paymentTermUsers(long ptermId);
void paymentTermDelete(long ptermId, qint64 version, const QString& shown);
}
