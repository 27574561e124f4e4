#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <Qt>

// What the pick list shows, without the window: the columns and rows of each item type,
// how a column sorts, the stored sort, and the payment-term statements.
namespace PickListData {

// How a column's values compare when the list is sorted by it.
enum class SortKind { Text, Number, Date };

// How a column's value is shown.
enum class Display { Text, Number, ShortDate, Currency, Standard };

struct Column
{
    QString caption;
    bool rightAligned = false;
    SortKind sort = SortKind::Text;
    Display display = Display::Text;
};

struct TypeInfo
{
    bool known = false;
    QString caption;
    QString printCaption = QStringLiteral("Print");
    bool printAllowed = false;
    QList<Column> columns;
};

// One row keeps its values, not its texts: a list of years of invoices is read far more
// often than all of it is shown, so texts are made only for the rows on screen.
struct Row
{
    long id = -99;
    long id2 = -99;
    QVariantList keys;   // one value per column, also its sort key (null for an empty value)
};

// The text a column shows for a value.
QString cellText(const Column& column, const QVariant& key);
// Every column's text of a row.
QStringList rowTexts(const QList<Column>& columns, const Row& row);

// Item types: 1 invoices, 3 payments (customers), 4 customers, 5 products, 8 payment terms.
TypeInfo typeInfo(int itemType);

// The sort key of a displayed value: a number for Number columns, a QDate for Date
// columns, the text otherwise; null when there is no value.
QVariant sortKey(SortKind kind, const QVariant& value);
// Orders two keys of one column: nulls first, then by value; text ignores case.
bool keyLess(const QVariant& a, const QVariant& b);

// The rows of one type from the open company database, in the record set's order.
// Types 1, 3, 4 and 5 requery their kept record set first. Unknown types give no rows.
QList<Row> rows(int itemType);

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

// Payment terms. Terms are ordinary text: bound, never placed into the SQL.
void paymentTermAdd(const QString& term);
void paymentTermRename(long ptermId, const QString& term);
// Customers that use the term.
qint64 paymentTermUsers(long ptermId);
void paymentTermDelete(long ptermId);
}
