#pragma once
// The history of changes of the open company as the History window shows it, and its undo.
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

class Database;
class Workspace;

namespace CompanyHistory {

// One change set's heading.
struct Entry
{
    qint64 id = 0;
    QDateTime at;
    QString user;
    QString action;
    QString kind;
    qint64 undoneBy = 0;   // the set that undid this one
};

// One row a change set wrote: its values before (none for a row added) and after (none for
// a row deleted).
struct RowChange
{
    QString table;
    qint64 key = 0;
    QString operation;   // "I", "U" or "D"
    QJsonObject before;
    QJsonObject after;
    QString record;      // how the user knows it: "Invoice 1042", "Customer GREEN01"
};

// Which change sets to list. Empty parts do not filter.
struct Filter
{
    QString search;   // words of the action, or the user
    QString kind;     // History::kInvoice, ...
    QString table;    // with key: only sets that wrote that row
    qint64 key = 0;
    QDate from, to;   // the days they were made on, both included
};

// The change sets that pass `filter`, newest first: at most `limit`, and only those older
// than the set `before` when it is not 0 (the next page of a long list).
QList<Entry> list(Database& db, const Filter& filter, qint64 before, int limit);
Entry entry(Database& db, qint64 id);
// The rows of a set in the order it wrote them.
QList<RowChange> rows(Database& db, qint64 id);
// The columns whose values differ between before and after, in the table's order.
QStringList changedFields(const RowChange& row);
// "Invoice 1042", "Customer GREEN01", ... for a row of `table` with `values`.
QString recordName(const QString& table, const QJsonObject& values);

// Undoes the change set `id` as a save of its own on the open company: writes every row's
// values from before it back (deleted rows come back with their keys), recorded as a new
// set "Undid: <action>", whose id it returns. Throws DbError, writing nothing, when a row
// was changed since (the message names the record and the later change), when the set
// was undone already, or when putting a row back would break a rule a save keeps (an
// invoice number or reference taken since, a customer deleted since).
qint64 undo(Workspace& ws, Database& db, qint64 id);

}
