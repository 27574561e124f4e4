#pragma once
#include <QByteArrayView>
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
    // How many rows a scan reads. Many (a whole table for a list), on a server, come as one
    // stream, which costs the server and this program less per row than a result each, but
    // another round of the server's work to describe the columns; such a query takes no
    // values.
    enum class Rows { Few, Many };

    RowScan(Database& db, const QString& sql, const QVariantList& params = {});
    RowScan(Database& db, const QString& sql, Rows rows);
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
    // The text's UTF-8 bytes as the engine holds them, valid until the next row: for
    // readers that keep many texts in a store of their own rather than one QString each.
    QByteArrayView utf8(int column) const;   // empty for NULL
    // The value as a record set would give it (by the column's declared type), for code
    // that formats values the same way whichever way they were read.
    QVariant value(int column) const;
    // The Julian day of a date stored as "YYYY-MM-DD" (a time may follow); false when
    // the value is not such a date.
    bool day(int column, qint64& julianDay) const;

    // A read of whole tables leaves every page it read in this process's memory: through
    // SQLite's memory map the pages stay mapped, counted as the program's, until the map is
    // made anew; read around it they stay in the engine's cache. While one of these lives
    // the file is read the way asked; when it goes, the map is made anew and the cached
    // pages are handed back. The map reads fastest (no copy of each page); reading around
    // it keeps the peak down when the tables are tens of megabytes.
    class WholeTableRead
    {
    public:
        enum class Way { ThroughMap, AroundMap };
        WholeTableRead(Database& db, Way way);
        ~WholeTableRead();
        WholeTableRead(const WholeTableRead&) = delete;
        WholeTableRead& operator=(const WholeTableRead&) = delete;

    private:
        Database& m_db;
        qint64 m_size = 0;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
