#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

class Database;
class Workspace;

// Deleting the fully paid invoices of a period, with their lines and payments, after a
// report of them and a backup copy of the company database.
namespace PaidInvoicePurge {
struct PaidInvoiceLine
{
    QVariant InvoiceLine, Quantity, UnitPrice;
};

struct PaidInvoicePayment
{
    QVariant PaymentDate, PaymentAmount, PaymentText;
    // Dated before or after the chosen period: deleting it changes the payment report of
    // a period the user did not choose.
    bool outsideDates = false;
};

struct PaidInvoice
{
    qlonglong InvoiceId = 0;
    QVariant InvoiceNumber, CustomerRef, InvoiceDate, GrandTotal, TotalPayments;
    // What goes with the invoice (the schema deletes them with it), in the order entered.
    std::vector<PaidInvoiceLine> Lines;
    std::vector<PaidInvoicePayment> Payments;
};

// How many records of each kind a purge deletes.
struct Counts
{
    qint64 invoices = 0, lines = 0, payments = 0, paymentsOutside = 0;
    qint64 total() const { return invoices + lines + payments; }
};
Counts countsOf(const std::vector<PaidInvoice>& rows);

// The invoices dated from..to (both included) whose total and payments come to the same
// cents, by customer join, in the database's order of invoices, each with its lines and
// payments.
std::vector<PaidInvoice> PaidInvoices(Database& db, const QDate& from, const QDate& to);

// The deletion report: a dated first line; per invoice a line of five 15-character fields
// (amounts right-aligned and never cut, other text cut to 15), then a line for each of its
// invoice lines and payments (those dated outside the period marked "*"); the counts;
// "END OF REPORT". CR LF line ends. Written through a temporary file. Throws AppError on
// failure.
void ReportData(const std::vector<PaidInvoice>& rows, const QString& path, const QDate& today);

// Where the backup copy goes: beside the database when its folder is writable, else the
// user's data folder, as NAME.before-purge-YYYYMMDD-HHMMSS.tvl.
QString backupPathFor(const QString& databasePath, const QDateTime& now);

// Deletes the invoices (and through the schema their lines and payments) in one
// transaction on `ws`; any failure rolls everything back and is thrown. `chunk` is how
// many invoices one statement deletes.
void deleteInvoices(Workspace& ws, Database& db, const std::vector<PaidInvoice>& rows, int chunk = 500);

// The whole dialogue over the open company database for a chosen period (texts as the
// date range dialog gives them): report, print offer, final question, then the backup and
// the deletion. Failures are thrown for the caller to report. `backupPath` empty:
// backupPathFor at the time of the final question.
void Purge(const QString& dateFrom, const QString& dateTo, const QString& backupPath = QString());
}
