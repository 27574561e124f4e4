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
    // The value as a record set would give it (by the column's declared type), for code
    // that formats values the same way whichever way they were read.
    QVariant value(int column) const;
    // The Julian day of a date stored as "YYYY-MM-DD" (a time may follow); false when
    // the value is not such a date.
    bool day(int column, qint64& julianDay) const;

    // While one lives, the file is read without SQLite's memory map: a scan of a whole
    // table through the map leaves every page it read in this process's memory, counted as
    // the program's, until the map is made anew. The map's size is put back after, and
    // the pages the engine kept in its cache are handed back.
    class WithoutFileMap
    {
    public:
        explicit WithoutFileMap(Database& db);
        ~WithoutFileMap();
        WithoutFileMap(const WithoutFileMap&) = delete;
        WithoutFileMap& operator=(const WithoutFileMap&) = delete;

    private:
        Database& m_db;
        qint64 m_size = 0;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
