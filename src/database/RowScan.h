#pragma once
#include <QString>
#include <QVariant>
#include <memory>

class Database;

// Reads the rows of a query one at a time with typed accessors, without a QVariant per
// field: for lists of many rows that keep their values in columns of their own. Values
// are bound parameters as everywhere; failures throw DbError.
class RowScan
{
public:
    RowScan(Database& db, const QString& sql, const QVariantList& params = {});
    ~RowScan();
    RowScan(const RowScan&) = delete;
    RowScan& operator=(const RowScan&) = delete;

    // Moves to the next row; false when there is none.
    bool next();

    // Column positions by the names the query gives them (-1 when unknown), found once
    // so that the rows are read by position.
    int column(const QString& name) const;

    bool isNull(int column) const;
    qint64 integer(int column) const;   // 0 for NULL
    double number(int column) const;    // 0 for NULL
    QString text(int column) const;     // empty for NULL
    // The Julian day of a date stored as "YYYY-MM-DD" (a time may follow); false when
    // the value is not such a date.
    bool day(int column, qint64& julianDay) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
