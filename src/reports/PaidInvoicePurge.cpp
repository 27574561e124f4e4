/*
 * Finds the fully paid invoices of a period, reports them, and deletes them once the user agrees
 * and a backup copy is written. Purge drives the sequence: it parses the dates, holds the company
 * database alone, collects the rows with PaidInvoices, writes the report with ReportData, asks the
 * user, copies the database, and finally calls deleteInvoices in one transaction. PaidInvoices
 * runs three forward-only queries that share the candidate clause and the same period parameters.
 * It matches lines and payments to invoices through an id-to-index hash. countsOf feeds both the
 * report's totals line and the final question, so the two always show the same numbers.
 */
#include "PaidInvoicePurge.h"
#include "DateRange.h"
#include "ReportFormat.h"
#include "ReportPrint.h"
#include "database/History.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/PgEngine.h"
#include "database/Recordset.h"
#include "database/Value.h"
#include "database/Workspace.h"
#include "database/company/CompanyBackups.h"
#include "database/company/CompanyDatabase.h"
#include "database/company/DatabaseBackup.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include "platform/ProgramFolder.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QStandardPaths>
#include <QUrl>

namespace PaidInvoicePurge {
namespace {
// Each report column is 15 characters wide. textField cuts its text to that width, while
// amountField and numberField only pad, so a wider amount lengthens its line instead of losing
// digits.
constexpr int kWidth = 15;
// Returned by the id lookups for an id that is not among the kept rows, that is, for a candidate
// the cents check dropped.
constexpr qsizetype kNoIndex = -1;

// A stored text is shown through fixedWidthText, so a line feed or tab in it never splits
// a line of the report.
QString textField(const QVariant& v)
{
    return Formats::fixedWidthText(ReportFormat::cellText(v)).left(kWidth).leftJustified(kWidth);
}

QString amountField(const QVariant& v)
{
    // A Null amount still fills its column with 15 blanks, so the columns after it stay aligned.
    return v.isNull() ? QString(kWidth, QLatin1Char(' ')) : Formats::currency(v.toDouble()).rightJustified(kWidth);
}

QString numberField(const QVariant& v)
{
    return v.isNull() ? QString(kWidth, QLatin1Char(' ')) : Formats::plain(v.toDouble()).rightJustified(kWidth);
}

// The whole stored text as the last column of a line, where it needs no cutting.
QString lastColumn(const QVariant& v) { return Formats::fixedWidthText(ReportFormat::cellText(v)).trimmed(); }

// Accepts a date, a date-time, or text that begins with an ISO date: "2026-03-02 10:15" reads as
// the date 2026-03-02. Anything else gives an invalid QDate, which PaidInvoices never marks as
// outside the period.
QDate dateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// counted(1, "invoice", "invoices") gives "1 invoice", and counted(3, ...) gives "3 invoices".
// Zero takes the plural form.
QString counted(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// The period's candidate invoices; the cents rule in C++ has the last word.
const QString kCandidates = QStringLiteral(
    " FROM Customers INNER JOIN Invoices ON Customers.CustomerId = Invoices.CustomerId "
    "WHERE ABS(Invoices.GrandTotal - Invoices.TotalPayments) < 0.02 "
    "AND Invoices.InvoiceDate >= ? AND Invoices.InvoiceDate < ?");
}

std::vector<PaidInvoice> PaidInvoices(Database& db, const QDate& from, const QDate& to)
{
    // The upper bound is the day after `to`, used with a strict less-than in kCandidates, so
    // invoices stamped at any time on `to` itself are still included.
    const QVariantList period{Value::isoDate(from), Value::isoDate(to.addDays(1))};
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT Invoices.InvoiceId, Invoices.InvoiceNumber, Customers.CustomerRef, Invoices.InvoiceDate, "
                       "Invoices.GrandTotal, Invoices.TotalPayments")
            + kCandidates + QStringLiteral(" ORDER BY Invoices.InvoiceId"),
        dbOpenForwardOnly, dbReadOnly, period);
    std::vector<PaidInvoice> rows;
    QHash<qlonglong, qsizetype> at;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QVariant grand = rs->Field(4);
        const QVariant paid = rs->Field(5);
        // SQL keeps totals that lie within 0.02 of each other, and Money::sameCents then decides.
        // A pair within 0.02 that does not come to the same cents is dropped here, as is any
        // invoice with a Null total or Null payments.
        if (grand.isNull() || paid.isNull() || !Money::sameCents(grand.toDouble(), paid.toDouble()))
            continue;
        // The index is taken before push_back, so it equals the new element's position. The child
        // queries below then attach their rows with one hash lookup each.
        at.insert(rs->Field(0).toLongLong(), qsizetype(rows.size()));
        rows.push_back({rs->Field(0).toLongLong(), rs->Field(1), rs->Field(2), rs->Field(3), grand, paid, {}, {}});
    }
    // With no invoice kept, the two child queries are skipped entirely.
    if (rows.empty())
        return rows;

    // What the schema deletes with each invoice, read for the same candidates and matched
    // to the invoices kept above.
    const QString ofCandidates = QStringLiteral(" WHERE InvoiceId IN (SELECT Invoices.InvoiceId") + kCandidates
        + QStringLiteral(")");
    // Ordering by invoice and then by detail id keeps each invoice's lines in the order they were
    // entered.
    auto lines = db.OpenRecordset(QStringLiteral("SELECT InvoiceId, InvoiceLine, Quantity, UnitPrice FROM [Invoice Details]")
                                      + ofCandidates + QStringLiteral(" ORDER BY InvoiceId, InvoiceDetailId"),
                                  dbOpenForwardOnly, dbReadOnly, period);
    for (; !lines->Eof(); lines->MoveNext()) {
        // The subquery repeats the SQL candidates, so rows also arrive for invoices the cents
        // check dropped. Those miss in `at` and are ignored.
        const qsizetype i = at.value(lines->Field(0).toLongLong(), kNoIndex);
        if (i != kNoIndex)
            rows[size_t(i)].Lines.push_back({lines->Field(1), lines->Field(2), lines->Field(3)});
    }
    auto payments = db.OpenRecordset(QStringLiteral("SELECT InvoiceId, PaymentDate, PaymentAmount, PaymentText FROM Payments")
                                         + ofCandidates + QStringLiteral(" ORDER BY InvoiceId, PaymentId"),
                                     dbOpenForwardOnly, dbReadOnly, period);
    for (; !payments->Eof(); payments->MoveNext()) {
        const qsizetype i = at.value(payments->Field(0).toLongLong(), kNoIndex);
        if (i == kNoIndex)
            continue;
        const QVariant date = payments->Field(1);
        const QDate day = dateOf(date);
        // The comparison is by day, so a payment made at any time on `to` counts as inside. A
        // payment whose date cannot be read is not marked.
        const bool outside = day.isValid() && (day < from || day > to);
        rows[size_t(i)].Payments.push_back({date, payments->Field(2), payments->Field(3), outside});
    }
    return rows;
}

// paymentsOutside is a subset of payments, so total() does not add it a second time.
Counts countsOf(const std::vector<PaidInvoice>& rows)
{
    Counts c;
    c.invoices = qint64(rows.size());
    for (const PaidInvoice& r : rows) {
        c.lines += qint64(r.Lines.size());
        c.payments += qint64(r.Payments.size());
        for (const PaidInvoicePayment& p : r.Payments)
            c.paymentsOutside += p.outsideDates ? 1 : 0;
    }
    return c;
}

// The whole report is built as one string and written once inside writeFileSafely, so a failure
// leaves any earlier file at `path` whole.
void ReportData(const std::vector<PaidInvoice>& rows, const QString& path, const QDate& today)
{
    const QString end = QStringLiteral("\r\n");
    const QString lineLabel = QStringLiteral("  Line").leftJustified(kWidth);
    const QString paymentLabel = QStringLiteral("  Payment").leftJustified(kWidth);
    // A payment outside the period gets the "*" label, which the footnote below explains.
    const QString outsideLabel = QStringLiteral("  Payment *").leftJustified(kWidth);
    ReportFormat::writeFileSafely(path, [&](QIODevice& out) {
        QString text = QStringLiteral("DELETE RECORDS AS AT:") + Formats::mediumDate(today) + end;
        for (const PaidInvoice& r : rows) {
            text += textField(r.InvoiceNumber) + textField(r.CustomerRef) + textField(r.InvoiceDate)
                + amountField(r.GrandTotal) + amountField(r.TotalPayments) + end;
            // A line row holds the label, then the quantity and unit price in 15-character
            // columns, then the full line text after one blank.
            for (const PaidInvoiceLine& l : r.Lines)
                text += lineLabel + numberField(l.Quantity) + amountField(l.UnitPrice) + QLatin1Char(' ')
                    + lastColumn(l.InvoiceLine) + end;
            for (const PaidInvoicePayment& p : r.Payments)
                text += (p.outsideDates ? outsideLabel : paymentLabel) + textField(p.PaymentDate)
                    + amountField(p.PaymentAmount) + QLatin1Char(' ') + lastColumn(p.PaymentText) + end;
        }
        const Counts c = countsOf(rows);
        text += QStringLiteral("Invoices: %1   Invoice lines: %2   Payments: %3   Records in all: %4")
                    .arg(c.invoices)
                    .arg(c.lines)
                    .arg(c.payments)
                    .arg(c.total())
            + end;
        // The footnote is written only when some payment carries the "*" label.
        if (c.paymentsOutside > 0)
            text += QStringLiteral("* Payments dated outside the chosen dates: %1").arg(c.paymentsOutside) + end;
        text += QStringLiteral("END OF REPORT") + end;
        const QByteArray bytes = text.toUtf8();
        // A short write is thrown, so writeFileSafely cancels the temporary file instead of
        // committing a truncated report.
        if (out.write(bytes) != bytes.size())
            throw AppError(75, QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    });
}

QString backupPathFor(const QString& databasePath, const QDateTime& now)
{
    const QFileInfo db(databasePath);
    // A company on a server has no folder of its own; its copy goes to the data folder,
    // named after the database.
    const bool onServer = PgConnection::isServerName(databasePath);
    QString folder = onServer ? QString() : db.absolutePath();
    // For a server database the name is the last segment of the URL path, so a path ending in
    // "/books" gives "books". For a file, completeBaseName drops only the last extension.
    const QString base = onServer ? QUrl(databasePath).path().section(QLatin1Char('/'), -1) : db.completeBaseName();
    // An empty folder (the server case) or an unwritable one falls back to the application data
    // folder, which is created when missing.
    if (folder.isEmpty() || !QFileInfo(folder).isWritable()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
    }
    // Seconds in the stamp keep two purges in the same minute from writing to the same file name.
    const QString name = QStringLiteral("%1.before-purge-%2.tvl")
                             .arg(base, now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return QDir(folder).filePath(name);
}

void deleteInvoices(Workspace& ws, Database& db, const std::vector<PaidInvoice>& rows, int chunk)
{
    // A chunk below 1 is raised to 1, so the loop below always advances.
    chunk = std::max(1, chunk);
    ws.BeginTrans();
    try {
        // The description counts invoices only: a single row gives the singular text, and any
        // other count gives the plural text with the number.
        const ChangeSet set(db,
                            rows.size() == 1 ? QStringLiteral("Deleted 1 paid invoice")
                                             : QStringLiteral("Deleted %1 paid invoices").arg(rows.size()),
                            QLatin1String(History::kPurge));
        // With 1200 rows and a chunk of 500, three statements run, with 500, 500 and 200 ids, each
        // bound through its own "?" marks.
        for (size_t at = 0; at < rows.size(); at += size_t(chunk)) {
            const size_t end = std::min(rows.size(), at + size_t(chunk));
            QVariantList ids;
            QStringList marks;
            for (size_t i = at; i < end; ++i) {
                ids << rows[i].InvoiceId;
                marks << QStringLiteral("?");
            }
            db.Execute(QStringLiteral("DELETE FROM Invoices WHERE InvoiceId IN (%1)").arg(marks.join(QLatin1Char(','))),
                       ids);
        }
        ws.CommitTrans();
    } catch (...) {
        // A failing Rollback is swallowed, so the exception that caused it, not the rollback's,
        // reaches the caller.
        try {
            ws.Rollback();
        } catch (...) {
        }
        throw;
    }
}

void Purge(const QString& dateFrom, const QString& dateTo, const QString& backupTo)
{
    const QDate today = QDate::currentDate();
    // Both dates are read against the same `today` that later dates the report.
    const QDate from = DateRange::parse(dateFrom, today);
    const QDate to = DateRange::parse(dateTo, today);
    if (!from.isValid() || !to.isValid()) {
        ErrorReport(QStringLiteral("Choose the first and the last date of the invoices to delete."));
        return;
    }
    Database& db = CompanyDatabase::openDb();
    // Nobody else may work in the company from the rows found to the last one deleted.
    try {
        // When the hold cannot be taken, the DbError's description is shown and nothing else
        // happens.
        db.TakeAlone(QStringLiteral("purge paid invoices"));
    } catch (const DbError& e) {
        UserInfo(e.description());
        return;
    }
    // From here on, the guard releases the hold on every return and exception, including after the
    // deletion itself.
    const auto leave = qScopeGuard([&db] {
        try {
            db.LeaveAlone();
        } catch (const DbError&) {
            // A connection lost took the hold with it.
        }
    });
    std::vector<PaidInvoice> rows;
    {
        // The wait cursor is scoped to the query, so the dialogs that follow show the normal
        // cursor.
        FormParts::WaitCursor wait;
        rows = PaidInvoices(db, from, to);
    }
    if (rows.empty()) {
        ErrorReport(QStringLiteral("No records requiring deletion found."));
        return;
    }

    const QString reportPath = ProgramFolder::writableFile(QStringLiteral("delete.txt"));
    // A report that cannot be written is reported, but the purge goes on to the print offer and
    // the final question.
    try {
        FormParts::WaitCursor wait;
        ReportData(rows, reportPath, today);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI001"));
    }
    if (UserAsk(QStringLiteral("A deletion report has been spooled to : ") + reportPath
                    + QStringLiteral("\nWould you like to print the deletion report?"),
                0, 256)
        == 6)
        ReportPrint(reportPath);

    const Counts counts = countsOf(rows);
    // The backup path is fixed before the question is asked, so the path the user reads is the one
    // the copy goes to.
    const QString backupPath = backupTo.isEmpty() ? backupPathFor(db.path(), QDateTime::currentDateTime()) : backupTo;
    QString question = QStringLiteral("You will no longer be able to report on the deleted data. \n")
        + QStringLiteral("A backup copy of your database will be written to ") + backupPath
        + QStringLiteral(" before anything is deleted.\n\nA total of ") + QString::number(counts.total())
        + QStringLiteral(" records will be deleted: ") + counted(counts.invoices, "invoice", "invoices")
        + QStringLiteral(", ") + counted(counts.lines, "invoice line", "invoice lines") + QStringLiteral(" and ")
        + counted(counts.payments, "payment", "payments") + QStringLiteral(". \n");
    // The warning appears only when some payment lies outside the chosen dates.
    if (counts.paymentsOutside > 0)
        question += counted(counts.paymentsOutside, "payment is", "payments are")
            + QStringLiteral(" dated outside the chosen dates, so the payment reports of those dates will change "
                             "too. \n");
    question += QStringLiteral("Delete records now?");
    if (UserAsk(question, 470, 256) != 6) {
        UserInfo(QStringLiteral("No records were deleted"));
        return;
    }

    // Taken only now that the user said Yes: a No leaves no copy as large as the company
    // behind.
    try {
        FormParts::WaitCursor wait;
        // Only AppError is caught here. Any other exception from the copy leaves Purge before
        // anything is deleted.
        DatabaseBackup::copyTo(db, backupPath);
    } catch (const AppError& e) {
        if (UserAsk(QStringLiteral("The backup copy of your database could not be written:\n") + e.description()
                        + QStringLiteral("\n\nDo you want to go on without a backup?"),
                    470, 256)
            != 6) {
            UserInfo(QStringLiteral("No records were deleted"));
            return;
        }
    }
    {
        FormParts::WaitCursor wait;
        // Besides the copy the user was told of, one among the company's backups, which
        // File > Restore from Backup lists.
        CompanyBackups::takeBefore(db, QStringLiteral("purge"));
        // The default chunk of 500 invoices per statement applies.
        deleteInvoices(*CompanyWorkspace, db, rows);
    }
    // Requeries the invoice list when it is open, so the deleted invoices disappear from it.
    if (InvoicesView)
        InvoicesView->Requery();
    UserInfo(QString::number(counts.total()) + QStringLiteral(" records were deleted"));
}
}
