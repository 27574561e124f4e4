#include "PaidInvoicePurge.h"
#include "DateRange.h"
#include "ReportFormat.h"
#include "ReportPrint.h"
#include "database/Database.h"
#include "database/Recordset.h"
#include "database/Value.h"
#include "database/Workspace.h"
#include "database/company/CompanyDatabase.h"
#include "database/company/DatabaseBackup.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include "platform/ProgramFolder.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>

namespace PaidInvoicePurge {
namespace {
constexpr int kWidth = 15;

QString textField(const QVariant& v)
{
    return ReportFormat::cellText(v).left(kWidth).leftJustified(kWidth);
}

QString amountField(const QVariant& v)
{
    return v.isNull() ? QString(kWidth, QLatin1Char(' ')) : Formats::currency(v.toDouble()).rightJustified(kWidth);
}
}

std::vector<PaidInvoice> PaidInvoices(Database& db, const QDate& from, const QDate& to)
{
    // The SQL keeps only near candidates; the cents rule decides, as everywhere else.
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT Invoices.InvoiceId, Invoices.InvoiceNumber, Customers.CustomerRef, Invoices.InvoiceDate, "
                       "Invoices.GrandTotal, Invoices.TotalPayments "
                       "FROM Customers INNER JOIN Invoices ON Customers.CustomerId = Invoices.CustomerId "
                       "WHERE ABS(Invoices.GrandTotal - Invoices.TotalPayments) < 0.02 "
                       "AND Invoices.InvoiceDate >= ? AND Invoices.InvoiceDate < ? ORDER BY Invoices.InvoiceId"),
        dbOpenForwardOnly, dbReadOnly, {Value::isoDate(from), Value::isoDate(to.addDays(1))});
    std::vector<PaidInvoice> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QVariant grand = rs->Field(4);
        const QVariant paid = rs->Field(5);
        if (grand.isNull() || paid.isNull() || !Money::sameCents(grand.toDouble(), paid.toDouble()))
            continue;
        rows.push_back({rs->Field(0).toLongLong(), rs->Field(1), rs->Field(2), rs->Field(3), grand, paid});
    }
    return rows;
}

void ReportData(const std::vector<PaidInvoice>& rows, const QString& path, const QDate& today)
{
    ReportFormat::writeFileSafely(path, [&](QIODevice& out) {
        QString text = QStringLiteral("DELETE RECORDS AS AT:") + Formats::mediumDate(today) + QStringLiteral("\r\n");
        for (const PaidInvoice& r : rows) {
            text += textField(r.InvoiceNumber) + textField(r.CustomerRef) + textField(r.InvoiceDate)
                + amountField(r.GrandTotal) + amountField(r.TotalPayments) + QStringLiteral("\r\n");
        }
        text += QStringLiteral("END OF REPORT\r\n");
        const QByteArray bytes = text.toUtf8();
        if (out.write(bytes) != bytes.size())
            throw AppError(75, QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    });
}

QString backupPathFor(const QString& databasePath, const QDateTime& now)
{
    const QFileInfo db(databasePath);
    QString folder = db.absolutePath();
    if (!QFileInfo(folder).isWritable()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
    }
    const QString name = QStringLiteral("%1.before-purge-%2.tvl")
                             .arg(db.completeBaseName(), now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return QDir(folder).filePath(name);
}

void deleteInvoices(Workspace& ws, Database& db, const std::vector<PaidInvoice>& rows, int chunk)
{
    chunk = std::max(1, chunk);
    ws.BeginTrans();
    try {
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
    const QDate from = DateRange::parse(dateFrom, today);
    const QDate to = DateRange::parse(dateTo, today);
    if (!from.isValid() || !to.isValid()) {
        ErrorReport(QStringLiteral("Choose the first and the last date of the invoices to delete."));
        return;
    }
    Database& db = CompanyDatabase::openDb();
    std::vector<PaidInvoice> rows;
    {
        FormParts::WaitCursor wait;
        rows = PaidInvoices(db, from, to);
    }
    if (rows.empty()) {
        ErrorReport(QStringLiteral("No records requiring deletion found."));
        return;
    }

    const QString reportPath = ProgramFolder::writableFile(QStringLiteral("delete.txt"));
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

    const qint64 count = qint64(rows.size());
    const QString backupPath = backupTo.isEmpty() ? backupPathFor(db.path(), QDateTime::currentDateTime()) : backupTo;
    if (UserAsk(QStringLiteral("You will no longer be able to report on the deleted data. \n")
                    + QStringLiteral("A backup copy of your database will be written to ") + backupPath
                    + QStringLiteral(" before anything is deleted.\n\nA total of ") + QString::number(count)
                    + QStringLiteral(" records will be deleted. \nDelete records now?"),
                470, 256)
        != 6) {
        UserInfo(QStringLiteral("No records were deleted"));
        return;
    }

    // Taken only now that the user said Yes: a No leaves no copy as large as the company
    // behind.
    try {
        FormParts::WaitCursor wait;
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
        deleteInvoices(*CompanyWorkspace, db, rows);
    }
    if (InvoicesView)
        InvoicesView->Requery();
    UserInfo(QString::number(count) + QStringLiteral(" records were deleted"));
}
}
