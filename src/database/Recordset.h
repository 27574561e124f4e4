#pragma once
#include "Workspace.h"
#include "Value.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class Database;

// Rows of a query or a table with a current-row cursor.
//
// Kinds:
//  - snapshot (dbOpenSnapshot): the rows as of opening, read-only.
//  - dynaset (dbOpenDynaset): the rows as of opening, updatable unless opened dbReadOnly;
//    its own AddNew/Edit/Delete are written to the base table at once and show in it at once.
//    Rows written by others show after Requery.
//  - table (dbOpenTable): a dynaset over every row of one table by name, in insert order.
//  - forward-only (dbOpenForwardOnly): read-only, rows fetched as MoveNext goes;
//    MoveFirst/MoveLast/FindFirst are not available.
//
// Updating needs a key: the base table's INTEGER PRIMARY KEY among the columns (a table
// opened by name always has one, the row id). The base table is the table that key
// column comes from. Without one, AddNew/Edit/Delete throw DbError(NoKey).
//
// Field names are case-insensitive; "Table.Column" picks a column by its origin when a
// join returns the same name twice; a bare name picks the first column of that name.
// An unknown name throws DbError(ItemNotFound). Reading a field with no current row
// throws DbError(NoCurrentRecord).
class Recordset
{
public:
    ~Recordset();

    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // Exact number of rows (forward-only: rows fetched so far).
    long RecordCount() const;
    // 0-based index of the current row, -1 when there is none.
    long AbsolutePosition() const;
    void setAbsolutePosition(long index);

    // criteria: an SQL boolean expression over the record set's column names with `?`
    // for the values in params, e.g. FindFirst("CustomerRef = ? AND CustomerId <> ?", {ref, id}).
    // Text comparisons with = are case-insensitive, as users expect of references.
    // Makes the first (next) matching row current; NoMatch() tells whether none matched,
    // in which case the current row is unchanged.
    void FindFirst(const QString& criteria, const QVariantList& params = {});
    void FindNext(const QString& criteria, const QVariantList& params = {});
    bool NoMatch() const;

    // A new snapshot of the rows that match criteria (same syntax as FindFirst).
    std::unique_ptr<Recordset> Filtered(const QString& criteria, const QVariantList& params = {}) const;

    int FieldCount() const;
    QString FieldName(int index) const;
    Value::Kind FieldKind(int index) const;
    int FieldIndex(const QString& name) const;          // -1 when unknown
    QVariant Field(const QString& name) const;          // null QVariant for SQL NULL
    QVariant Field(int index) const;

    // Editing: AddNew or Edit, SetField..., Update (or CancelUpdate).
    void AddNew();
    void Edit();
    void SetField(const QString& name, const QVariant& value);
    // Writes the row. After AddNew the new row is appended at the end of the record set
    // (MoveLast reaches it) with its new key and the table's defaults; returns the key.
    qlonglong Update();
    void CancelUpdate();
    bool editing() const;
    // Deletes the current row from the base table and from the record set; the cursor
    // then stands on the deleted row's place (MoveNext goes to the row after it).
    void Delete();
    // Key of the current row (the base table's primary key), -1 without one.
    qlonglong Key() const;

    // Runs the query again: shows rows written since opening.
    void Requery();
    void Close();
    bool isOpen() const;
    bool updatable() const;
    int type() const { return m_type; }

private:
    Recordset() = default;
    friend class Database;
    static std::unique_ptr<Recordset> open(Database& db, const QString& source, int type, int options,
                                           const QVariantList& params);
    // The database is closing: drop it and every statement on it.
    void detach();
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_type = dbOpenDynaset;
};
