/*
 * Reads the change history kept in TavrelChangeSets and TavrelChangeRows, names the records in it
 * in words, and undoes one change set. list, entry and rows read sets and their row changes for
 * display. undo turns a set's row changes into one net change per record, from its first before to
 * its last after. It then locks each record and compares it with the record's current values,
 * checks the save and delete rules, and writes the records back in parent and child order. Last,
 * it marks the set as undone by the new undo set, all within the lambda given to Retry::save.
 */
#include "CompanyHistory.h"
#include "RecordTexts.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/Engine.h"
#include "database/History.h"
#include "database/PgDialect.h"
#include "database/Recordset.h"
#include "database/Retry.h"
#include "platform/Formats.h"
#include <QJsonDocument>
#include <QHash>
#include <algorithm>

namespace CompanyHistory {

namespace {

// A row's recorded values. The server's hidden row key is its own, never the user's.
QJsonObject parsed(const QVariant& text)
{
    // A null column gives an empty object, which rows() and changedFields() take as the side that
    // has no values.
    if (text.isNull())
        return QJsonObject();
    // Text that is not a JSON object also gives an empty object, because object() of a null or
    // array document is empty.
    QJsonObject values = QJsonDocument::fromJson(text.toString().toUtf8()).object();
    // Removed so that it never shows as a changed field and never makes two otherwise equal sets
    // of values compare unequal in undo.
    values.remove(QLatin1String(PgDialect::kRowKey));
    return values;
}

QDateTime timeOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Text is cut to 19 characters, the length of the pattern, so fractional seconds or a zone
    // after it are dropped; text that does not match gives an invalid time.
    return QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Entry entryOf(const Recordset& rs)
{
    Entry e;
    // Columns are read by position, so kEntryColumns must keep this order; a null UndoneBy reads
    // as 0, which undo takes as not undone.
    e.id = rs.Field(0).toLongLong();
    e.at = timeOf(rs.Field(1));
    e.user = rs.Field(2).toString();
    e.action = rs.Field(3).toString();
    e.kind = rs.Field(4).toString();
    e.undoneBy = rs.Field(5).toLongLong();
    return e;
}

// The alias s is what the WHERE clauses that list, entry and laterChange append refer to.
const QString kEntryColumns = QStringLiteral(
    "SELECT s.ChangeSetId, s.ChangedAt, s.UserName, s.Action, s.RecordKind, s.UndoneBy FROM TavrelChangeSets s");

// Parents before the rows that point at them: put back in this order, taken away in the
// other (an invoice before its lines and payments, a customer's addresses before it).
int rank(const QString& table)
{
    static const QStringList order{QStringLiteral("Company Details"), QStringLiteral("Addresses"),
                                   QStringLiteral("PaymentTerms"),    QStringLiteral("Customers"),
                                   QStringLiteral("Products"),        QStringLiteral("Invoices"),
                                   QStringLiteral("Invoice Details"), QStringLiteral("Payments")};
    const qsizetype i = order.indexOf(table);
    // A table not in the list ranks after all of them, at 8.
    return i < 0 ? int(order.size()) : int(i);
}

// Values that move by themselves and are no one's edit: the next invoice number goes up
// with every new invoice, and an undo never gives a number back.
bool ignored(const QString& table, const QString& column)
{
    return table == QLatin1String("Company Details") && column == QLatin1String("NextInvoiceNumber");
}

QJsonObject withoutIgnored(const QString& table, QJsonObject values)
{
    // keys() is a list taken before the loop, so removing columns from values does not disturb it.
    for (const QString& column : values.keys())
        if (ignored(table, column))
            values.remove(column);
    return values;
}

// A row of a set as the undo sees it: its values before the set's first write of it and
// after the last.
struct Net
{
    QString table;
    qint64 key = 0;
    QJsonObject before, after;
    // existedBefore is false when the set's first write of the row was an insert; existsAfter is
    // false when its last write was a delete.
    bool existedBefore = false, existsAfter = false;
};

// The change set that last wrote the row after `since`, in words, for a refusal.
QString laterChange(Database& db, const QString& table, qint64 key, qint64 since)
{
    // Newest first, so the first row read is the latest set after `since` that recorded this row.
    auto rs = db.OpenRecordset(kEntryColumns + QStringLiteral(" WHERE s.ChangeSetId IN (SELECT r.ChangeSetId FROM "
                                                              "TavrelChangeRows r WHERE r.TableName = ? AND r.RowKey = ? "
                                                              "AND r.ChangeSetId > ?) ORDER BY s.ChangeSetId DESC"),
                               dbOpenForwardOnly, dbReadOnly, {table, key, since});
    // No later set recorded the row, so the change is not in the history.
    if (rs->Eof())
        return QStringLiteral("by another program");
    const Entry later = entryOf(*rs);
    // The user, the medium date, the hour and minute, and the set's action in quotes.
    return QStringLiteral("by %1 on %2 at %3 (\"%4\")")
        .arg(later.user, Formats::mediumDate(later.at.date()), later.at.time().toString(QStringLiteral("HH:mm")),
             later.action);
}

QVariant valueFor(const QJsonValue& v, Value::Kind kind)
{
    // A null or missing column gives a null value.
    if (v.isNull() || v.isUndefined())
        return QVariant();
    switch (kind) {
    case Value::Kind::Integer:
        // JSON keeps numbers as doubles; an integer column takes the double cut to a whole number,
        // so 42.0 gives 42.
        return qlonglong(v.toDouble());
    case Value::Kind::Real:
        return v.toDouble();
    case Value::Kind::Boolean:
        // A boolean recorded as a number is true unless it is 0.
        return v.isBool() ? v.toBool() : v.toDouble() != 0;
    default:
        break;
    }
    // For other kinds the JSON type decides: numbers stay doubles, booleans stay booleans, and
    // anything else goes as text.
    if (v.isDouble())
        return v.toDouble();
    if (v.isBool())
        return v.toBool();
    return v.toString();
}

// Brackets let names with spaces, such as "Company Details" and "Invoice Details", stand in SQL.
QString quoted(const QString& table) { return QLatin1Char('[') + table + QLatin1Char(']'); }

// Putting `row` back must keep the rules a save keeps.
void requireRules(Database& db, const Net& row, const QHash<QString, QList<qint64>>& restored, qint64 id)
{
    // Only called for rows that existed before the set, so `before` holds the values that are
    // about to be written back.
    const QJsonObject& v = row.before;
    const auto taken = [&](const QString& sql, const QVariantList& params) {
        auto rs = db.OpenRecordset(sql, dbOpenForwardOnly, dbReadOnly, params);
        return !rs->Eof();
    };
    if (row.table == QLatin1String("Invoices")) {
        // Another invoice must not have the number; the row's own key is left out, so an invoice
        // that is only changed back keeps its number.
        const double number = v.value(QLatin1String("InvoiceNumber")).toDouble();
        if (taken(QStringLiteral("SELECT InvoiceId FROM Invoices WHERE InvoiceNumber = ? AND InvoiceId <> ?"),
                  {number, row.key}))
            throw DbError(DbErr::DuplicateValue, RecordTexts::invoiceNumberTaken(Formats::plain(number).trimmed()));
        const qint64 customer = qint64(v.value(QLatin1String("CustomerId")).toDouble());
        // A missing customer is accepted only when this same undo brings it back; otherwise the
        // refusal names the later set that deleted it.
        if (!restored.value(QStringLiteral("Customers")).contains(customer)
            && !taken(QStringLiteral("SELECT CustomerId FROM Customers WHERE CustomerId = ?"), {customer}))
            throw DbError(DbErr::RowChanged,
                          QStringLiteral("The customer of %1 was deleted %2, so the invoice cannot come back. Undo "
                                         "that first.")
                              .arg(recordName(row.table, v), laterChange(db, QStringLiteral("Customers"), customer, id)));
    } else if (row.table == QLatin1String("Customers")) {
        // References must stay unique among the other rows, as with customers and products on a
        // save.
        if (taken(QStringLiteral("SELECT CustomerId FROM Customers WHERE CustomerRef = ? AND CustomerId <> ?"),
                  {v.value(QLatin1String("CustomerRef")).toString(), row.key}))
            throw DbError(DbErr::DuplicateValue, QStringLiteral("You must enter a unique Customer Reference"));
    } else if (row.table == QLatin1String("Products")) {
        if (taken(QStringLiteral("SELECT ProductId FROM Products WHERE ProductRef = ? AND ProductId <> ?"),
                  {v.value(QLatin1String("ProductRef")).toString(), row.key}))
            throw DbError(DbErr::DuplicateValue, QStringLiteral("You must enter a unique Product Reference"));
    }
}

// After the rows are back, nothing may point at a record the undo took away: the rules a
// delete keeps (a customer with invoices, a payment term or an address in use stays).
void requireNothingLeftPointing(Database& db, const QList<Net>& net, const QString& action)
{
    struct Use
    {
        const char* table;
        const char* sql;
        const char* rule;
    };
    // Each entry gives a table, a query that finds rows pointing at one of its keys, and the rule
    // quoted in the refusal.
    static const Use uses[] = {
        {"Customers", "SELECT 1 FROM Invoices WHERE CustomerId = ?", "You can't delete customers who have invoices"},
        {"PaymentTerms", "SELECT 1 FROM Customers WHERE Ptermid = ?",
         "You can't delete Payment Terms which are associated with customers"},
        {"Addresses",
         "SELECT 1 FROM Customers WHERE BillingAddressId = ? OR ShippingAddressId = ? UNION ALL "
         "SELECT 1 FROM [Company Details] WHERE AddressId = ?",
         "A customer or the company details use this address"},
    };
    for (const Net& n : net) {
        // Only rows the set inserted and that still exist are taken away by the undo, so only they
        // can be left with rows pointing at them.
        if (!n.existsAfter || n.existedBefore)
            continue;
        for (const Use& use : uses) {
            if (n.table != QLatin1String(use.table))
                continue;
            const QString sql = QString::fromLatin1(use.sql);
            // Every ? gets the same key: the address query has three, so one address is checked as
            // a billing address, a shipping address and the company's address.
            const QVariantList keys(sql.count(QLatin1Char('?')), n.key);
            auto rs = db.OpenRecordset(sql, dbOpenForwardOnly, dbReadOnly, keys);
            // Called after every putBack, so references count as they stand once the undo has
            // written everything.
            if (!rs->Eof())
                throw DbError(DbErr::RowChanged, QStringLiteral("Cannot undo \"%1\": %2 is in use now. %3.")
                                                     .arg(action, recordName(n.table, n.after), QLatin1String(use.rule)));
        }
    }
}

void putBack(Database& db, Engine::Connection& conn, const Net& row)
{
    const QList<Engine::Column> columns = conn.tableColumns(row.table);
    const QString rowKey = conn.rowKey(row.table);
    // A row the set inserted is deleted, whatever it holds now.
    if (row.existsAfter && !row.existedBefore) {
        db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(row.table), rowKey), {row.key});
        return;
    }
    QStringList names;
    QVariantList values;
    for (const Engine::Column& c : columns) {
        // The next invoice number is skipped only on an update, so an undo never lowers it; a row
        // inserted again takes every recorded column.
        if (row.existsAfter && ignored(row.table, c.name))
            continue;
        names << c.name;
        // A column missing from the recorded values is written as null.
        values << valueFor(row.before.value(c.name), c.kind);
    }
    if (row.existsAfter) {
        QStringList sets;
        for (const QString& n : std::as_const(names))
            sets << n + QStringLiteral(" = ?");
        // The key is appended as the last parameter, for the WHERE placeholder.
        db.Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                       .arg(quoted(row.table), sets.join(QStringLiteral(", ")), rowKey),
                   values << row.key);
        return;
    }
    // Back with its own key, so what pointed at it points at it again.
    if (conn.keyColumn(row.table).isEmpty())
        throw DbError(DbErr::NoKey, QStringLiteral("%1 cannot come back.").arg(recordName(row.table, row.before)));
    // One ? per column: three columns give (?, ?, ?).
    db.Insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(row.table), names.join(QStringLiteral(", ")),
                       QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
              values, row.table);
}

}

QString recordName(const QString& table, const QJsonObject& v)
{
    const auto text = [&](const char* column) { return v.value(QLatin1String(column)).toString().trimmed(); };
    const auto number = [&](const char* column) {
        return Formats::plain(v.value(QLatin1String(column)).toDouble()).trimmed();
    };
    // Any table not named below is named by its table name.
    if (table == QLatin1String("Invoices"))
        return QStringLiteral("Invoice ") + number("InvoiceNumber");
    if (table == QLatin1String("Customers"))
        return QStringLiteral("Customer ") + text("CustomerRef");
    if (table == QLatin1String("Products"))
        return QStringLiteral("Product ") + text("ProductRef");
    if (table == QLatin1String("PaymentTerms"))
        return QStringLiteral("Payment term ") + text("PaymentTerm");
    if (table == QLatin1String("Addresses")) {
        // The contact is looked up as "contactname", exactly as spelled, because JSON keys match
        // case-sensitively; the first address line is used when there is no contact.
        const QString first = text("contactname").isEmpty() ? text("AddressLine1") : text("contactname");
        return first.isEmpty() ? QStringLiteral("An address") : QStringLiteral("Address of ") + first;
    }
    if (table == QLatin1String("Invoice Details"))
        return QStringLiteral("Invoice line \"%1\"").arg(text("InvoiceLine"));
    if (table == QLatin1String("Payments"))
        return QStringLiteral("Payment of %1 on %2")
            .arg(Formats::currency(v.value(QLatin1String("PaymentAmount")).toDouble()),
                 text("PaymentDate").left(10));
    if (table == QLatin1String("Company Details"))
        return QStringLiteral("The company details");
    return table;
}

QList<Entry> list(Database& db, const Filter& filter, qint64 before, int limit)
{
    QStringList where;
    QVariantList params;
    // `before` pages back through the history: passing the smallest id of one page gives the next
    // older page, and 0 or less starts from the newest.
    if (before > 0) {
        where << QStringLiteral("s.ChangeSetId < ?");
        params << before;
    }
    if (!filter.search.trimmed().isEmpty()) {
        // The words are data: wildcards in them match themselves.
        QString words = filter.search.trimmed();
        // The backslash is doubled first, so the escapes added for % and _ are not escaped again:
        // "50%" becomes "50\%" and matches only a real percent sign.
        words.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        where << QStringLiteral("(lower(s.Action) LIKE ? ESCAPE '\\' OR lower(s.UserName) LIKE ? ESCAPE '\\')");
        // Both sides are lower-cased, so case is ignored, and the % at each end matches the words
        // anywhere.
        const QString pattern = QLatin1Char('%') + words.toLower() + QLatin1Char('%');
        params << pattern << pattern;
    }
    if (!filter.kind.isEmpty()) {
        where << QStringLiteral("s.RecordKind = ?");
        params << filter.kind;
    }
    if (!filter.table.isEmpty()) {
        where << QStringLiteral("s.ChangeSetId IN (SELECT r.ChangeSetId FROM TavrelChangeRows r WHERE r.TableName = ? "
                                "AND r.RowKey = ?)");
        // A table filter also needs a key: it keeps only the sets that wrote that one row.
        params << filter.table << filter.key;
    }
    if (filter.from.isValid()) {
        where << QStringLiteral("s.ChangedAt >= ?");
        // The start day counts whole; the end bound is midnight of the day after `to`, compared
        // with <, so the whole end day is included.
        params << filter.from.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    }
    if (filter.to.isValid()) {
        where << QStringLiteral("s.ChangedAt < ?");
        params << filter.to.addDays(1).toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    }
    QString sql = kEntryColumns;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // A limit below 1 becomes 1.
    sql += QStringLiteral(" ORDER BY s.ChangeSetId DESC LIMIT %1").arg(std::max(1, limit));
    QList<Entry> entries;
    auto rs = db.OpenRecordset(sql, dbOpenForwardOnly, dbReadOnly, params);
    for (; !rs->Eof(); rs->MoveNext())
        entries << entryOf(*rs);
    return entries;
}

Entry entry(Database& db, qint64 id)
{
    auto rs = db.OpenRecordset(kEntryColumns + QStringLiteral(" WHERE s.ChangeSetId = ?"), dbOpenForwardOnly,
                               dbReadOnly, {id});
    // An id with no set throws NoCurrentRecord.
    if (rs->Eof())
        throw DbError(DbErr::NoCurrentRecord, QStringLiteral("This change is no longer in the history."));
    return entryOf(*rs);
}

QList<RowChange> rows(Database& db, qint64 id)
{
    QList<RowChange> found;
    // ChangeRowId order lets undo take the first row of each record as its before and the last as
    // its after.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT TableName, RowKey, Operation, BeforeValues, AfterValues FROM "
                                              "TavrelChangeRows WHERE ChangeSetId = ? ORDER BY ChangeRowId"),
                               dbOpenForwardOnly, dbReadOnly, {id});
    for (; !rs->Eof(); rs->MoveNext()) {
        RowChange row;
        row.table = rs->Field(0).toString();
        row.key = rs->Field(1).toLongLong();
        row.operation = rs->Field(2).toString();
        row.before = parsed(rs->Field(3));
        row.after = parsed(rs->Field(4));
        // Named from the after values, or from the before values when the row was deleted.
        row.record = recordName(row.table, row.after.isEmpty() ? row.before : row.after);
        found << row;
    }
    return found;
}

QStringList changedFields(const RowChange& row)
{
    QStringList changed;
    // Keys come from the after side, or from the before side when there is no after; a key missing
    // on the other side compares as undefined, so an insert or a delete lists every column.
    const QStringList keys = row.after.isEmpty() ? row.before.keys() : row.after.keys();
    for (const QString& k : keys)
        if (row.before.value(k) != row.after.value(k))
            changed << k;
    return changed;
}

qint64 undo(Workspace& ws, Database& db, qint64 id)
{
    Engine::Connection& conn = Engine::Access::of(db);
    // The lambda reads, checks and writes everything; the id it returns, that of the new undo set,
    // is undo's result.
    return Retry::save(ws, [&]() -> qint64 {
        const Entry undone = entry(db, id);
        // UndoneBy is set at the end of this lambda, so a set can be undone once.
        if (undone.undoneBy > 0)
            throw DbError(DbErr::RowChanged, QStringLiteral("\"%1\" was undone already.").arg(undone.action));

        // Each row once: as it was before the set's first write of it, and after its last.
        QList<Net> net;
        // Maps (table, key) to the row's place in net, so a row written several times becomes one
        // Net: an invoice inserted and then updated nets to an insert, which the undo deletes.
        QHash<QPair<QString, qint64>, qsizetype> at;
        for (const RowChange& r : rows(db, id)) {
            const QPair<QString, qint64> k{r.table, r.key};
            auto found = at.constFind(k);
            if (found == at.constEnd()) {
                found = at.insert(k, net.size());
                Net n;
                n.table = r.table;
                n.key = r.key;
                n.before = r.before;
                // Any operation other than "I" and "D" counts as an update.
                n.existedBefore = r.operation != QLatin1String("I");
                net << n;
            }
            Net& n = net[*found];
            n.after = r.after;
            n.existsAfter = r.operation != QLatin1String("D");
        }

        const QString action = QStringLiteral("Undid: ") + undone.action;
        // The undo is itself a set of kind History::kUndo, and its id marks the undone set at the
        // end.
        ChangeSet set(db, action, QLatin1String(History::kUndo));

        // Every row must still be as the set left it: locked, then compared.
        QHash<QString, QList<qint64>> restored;
        for (const Net& n : std::as_const(net)) {
            const QString rowKey = conn.rowKey(n.table);
            db.LockRow(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(quoted(n.table), rowKey), {n.key});
            const QString now = conn.recordedValues(n.table, n.key);
            // A row the set left in place must exist and match its after values apart from the
            // next invoice number; a row the set deleted must still be absent.
            const bool same = n.existsAfter ? !now.isNull()
                                                  && withoutIgnored(n.table, parsed(now)) == withoutIgnored(n.table, n.after)
                                            : now.isNull();
            if (!same) {
                const QString record = recordName(n.table, n.existsAfter ? n.after : n.before);
                throw DbError(DbErr::RowChanged,
                              QStringLiteral("Cannot undo \"%1\": %2 was %3 since %4. Undo that first.")
                                  .arg(undone.action, record,
                                       now.isNull() ? QStringLiteral("deleted")
                                                    : n.existsAfter ? QStringLiteral("changed") : QStringLiteral("added again"),
                                       laterChange(db, n.table, n.key, id)));
            }
            // Rows this undo brings back, by table, so an invoice whose customer also comes back
            // passes requireRules.
            if (n.existedBefore && !n.existsAfter)
                restored[n.table] << n.key;
        }
        // Runs only after every row is locked and compared, so a row changed since the set is
        // refused first.
        for (const Net& n : std::as_const(net))
            if (n.existedBefore)
                requireRules(db, n, restored, id);

        // Rows added go first, children before parents; then rows changed; then rows that
        // come back, parents first.
        QList<const Net*> order;
        // A row the set both inserted and deleted has nothing to undo and is left out.
        for (const Net& n : std::as_const(net))
            if (n.existedBefore || n.existsAfter)
                order << &n;
        // Phase 0 deletes the rows the set inserted, phase 1 updates, and phase 2 inserts again.
        const auto phase = [](const Net* n) { return !n->existedBefore ? 0 : n->existsAfter ? 1 : 2; };
        std::stable_sort(order.begin(), order.end(), [&](const Net* a, const Net* b) {
            if (phase(a) != phase(b))
                return phase(a) < phase(b);
            // Deletes take higher ranks first (Invoice Details 6 before Invoices 5); updates and
            // inserts take lower ranks first (Customers 3 before Invoices 5); stable_sort keeps
            // the set's order within a rank.
            return phase(a) == 0 ? rank(a->table) > rank(b->table) : rank(a->table) < rank(b->table);
        });
        for (const Net* n : std::as_const(order))
            putBack(db, conn, *n);
        requireNothingLeftPointing(db, net, undone.action);

        // Marked only after every check and write, so a refusal above leaves the set still
        // undoable.
        db.Execute(QStringLiteral("UPDATE TavrelChangeSets SET UndoneBy = ? WHERE ChangeSetId = ?"), {set.id(), id});
        return set.id();
    });
}


}
