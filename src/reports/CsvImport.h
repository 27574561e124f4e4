#pragma once
#include "ImportFields.h"
#include "ImportValues.h"
#include "platform/CsvReader.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class Workspace;

// Bringing customers (with their addresses and payment terms), products and open invoices
// (as opening balances) into a company from a CSV file. Every row is checked by the rules
// the windows use before anything is written; the dry run and the import make the same
// pass over the file, the import writing what the dry run only counts.
namespace CsvImport {
using ImportFields::Kind;
using ImportFields::Mapping;
using ImportValues::DateOrder;

struct Settings
{
    Kind kind = Kind::Customers;
    QString path;
    Csv::Options csv;
    bool headings = true;                    // the first record names the columns
    QChar decimal;                           // '.' or ','; null: read from the file
    DateOrder dateOrder = DateOrder::Unknown;   // Unknown: read from the file
    Mapping mapping;                         // one entry per column of the file
};

// The file as the mapping page shows it: the first record and a few more.
struct Preview
{
    QString fault;
    QStringList headings;          // the first record, or "Column 1", ... without headings
    QList<QStringList> rows;       // the first data records
};
Preview preview(const Settings& settings, int rows = 5);

// Settles the decimal mark and date order that `settings` leaves to the file: reads the
// values of the mapped number and date columns. Returns the question for the user when the
// values do not settle one of them (03/04/2026), else empty with both filled in.
QString settle(Settings& settings);

struct Refusal
{
    qint64 line = 0;
    QString column;        // the column's heading, or "Column N"
    QString value;
    QString reason;
    QStringList values;    // the record as read, to be saved with its reason
};

struct Outcome
{
    QString fault;          // nothing could be checked or written, and why
    bool cancelled = false;
    qint64 added = 0, updated = 0, skipped = 0;
    QStringList newTerms;   // payment terms to be made
    QList<Refusal> refused;
    QList<Refusal> skippedRows;
    QStringList headings;
};

// Called now and then with the bytes read and the file's size; false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Checks every row against the company `db` and counts what the import would do. Writes nothing.
Outcome dryRun(Database& db, const Settings& settings, const Progress& progress = {});

// The import: the same pass as the dry run, writing every row that passes in one
// transaction on `ws`: all of it, or (on a failure or Cancel) nothing. A customer or
// product whose reference the company has is updated; an invoice whose number it has is
// skipped. Imported invoice numbers at or above the company's next invoice number move
// that number past them.
Outcome write(Database& db, Workspace& ws, const Settings& settings, const Progress& progress = {});

// Writes the refused rows to `path` as CSV (through a temporary file), the headings first
// when the file had them, each row followed by its reason. Throws AppError on failure.
void saveRefused(const Outcome& outcome, const Settings& settings, const QString& path);

// The text an imported invoice's line and its payment carry.
inline const QString kOpeningLine = QStringLiteral("Opening balance");
inline const QString kOpeningPayment = QStringLiteral("Opening balance payment");
}
