#include "InvoiceStore.h"
#include "database/DbError.h"
#include "database/History.h"
#include "database/Retry.h"
#include "database/company/CheckedWrite.h"
#include "database/company/CompanyDatabase.h"
#include "database/company/RecordTexts.h"
#include "masterdata/CompanyDetails.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include "shell/System.h"
#include <algorithm>

bool InvoiceNumberExists(double number, long exceptInvoiceId, bool* failed)
{
    const long count = System::RecordCountGet(
        QStringLiteral("Select InvoiceId from Invoices where InvoiceNumber = ? AND InvoiceId <> ?"),
        {number, qlonglong(exceptInvoiceId)});
    if (failed)
        *failed = count < 0;
    return count > 0;
}

QString InvoiceNumberTakenText(const QString& number) { return RecordTexts::invoiceNumberTaken(number); }

double InvoiceNextNumber()
{
    try {
        const QVariant stored = CompanyDatabase::openDb()
                                    .OpenRecordset(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]"),
                                                   dbOpenForwardOnly, dbReadOnly)
                                    ->Field(0);
        if (!stored.isNull())
            CompanyDetails.NextInvoiceNumber = stored.toDouble();
    } catch (const DbError&) {
        // The number in memory is still a fair offer; the save takes the real one.
    }
    return CompanyDetails.NextInvoiceNumber;
}

namespace {
// How a message about another user's change names the invoice.
QString invoiceName(double number) { return QStringLiteral("Invoice ") + Formats::plain(number).trimmed(); }

QString savedText(double number) { return QStringLiteral("Saved invoice ") + Formats::plain(number).trimmed(); }

// Inside the save: another user may have stored the number since the window checked it.
void requireNumberFree(Database& db, double number, long exceptInvoiceId)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Invoices WHERE InvoiceNumber = ? AND "
                                              "InvoiceId <> ?)"),
                               dbOpenForwardOnly, dbReadOnly, {number, qlonglong(exceptInvoiceId)});
    if (rs->Field(0).toBool())
        throw DbError(DbErr::DuplicateValue, InvoiceNumberTakenText(Formats::plain(number).trimmed()));
}

void linesInsert(Database& db, long InvoiceId, const std::vector<InvoiceLineInput>& lines)
{
    // A hundred lines to a statement: on a server each statement is a trip there and back,
    // made while a new invoice holds the company's next number from the other users.
    constexpr std::size_t kPerStatement = 100;
    for (std::size_t first = 0; first < lines.size(); first += kPerStatement) {
        const std::size_t count = std::min(kPerStatement, lines.size() - first);
        QString sql = QStringLiteral(
            "INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, taxable) VALUES ");
        QVariantList params;
        params.reserve(qsizetype(count) * 5);
        for (std::size_t i = 0; i < count; ++i) {
            const InvoiceLineInput& line = lines[first + i];
            db.requireFits(QStringLiteral("[Invoice Details]"), QStringLiteral("InvoiceLine"), line.text);
            sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?)");
            params << qlonglong(InvoiceId) << line.text << (line.quantity ? QVariant(*line.quantity) : QVariant())
                   << line.unitPrice << line.taxable;
        }
        db.Execute(sql, params);
    }
}

// The kept invoice list is what InvoiceGet searches: it must show the invoice as written.
// Requerying it only prepares the query; its rows are read when next used. The write is
// done by then, so a failure here is not one of the write: the list is requeried again
// before it is shown anyway.
void requeryList()
{
    try {
        if (InvoicesView)
            InvoicesView->Requery();
    } catch (...) {
    }
}

// The stored figures are the ones printed: whole cents.
double grandTotal(const InvoiceHeaderInput& h)
{
    return Money::cents(Money::cents(h.SubTotal) + Money::cents(h.TaxTotal));
}

long invoiceInsert(Database& db, const InvoiceHeaderInput& h)
{
    // A new invoice has no payments yet: 0, so that adding payments to it never meets Null.
    return long(db.Insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, Discount, TaxRate, "
                                         "SubTotal, TaxTotal, GrandTotal, TotalPayments) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                          {h.InvoiceNumber, qlonglong(h.CustomerId), h.InvoiceDate, h.Discount, h.TaxRate,
                           Money::cents(h.SubTotal), Money::cents(h.TaxTotal), grandTotal(h)},
                          QStringLiteral("Invoices")));
}

void invoiceUpdate(Database& db, long InvoiceId, const InvoiceHeaderInput& h)
{
    db.Execute(QStringLiteral("UPDATE Invoices SET InvoiceNumber = ?, CustomerId = ?, InvoiceDate = ?, Discount = ?, "
                              "TaxRate = ?, SubTotal = ?, TaxTotal = ?, GrandTotal = ? WHERE InvoiceId = ?"),
               {h.InvoiceNumber, qlonglong(h.CustomerId), h.InvoiceDate, h.Discount, h.TaxRate,
                Money::cents(h.SubTotal), Money::cents(h.TaxTotal), grandTotal(h), qlonglong(InvoiceId)});
    // Never write lines for an invoice someone else has removed.
    if (db.RecordsAffected() == 0)
        throw DbError(DbErr::RecordDeleted, QStringLiteral("Record is deleted."));
    db.Execute(QStringLiteral("DELETE FROM [Invoice Details] WHERE InvoiceId = ?"), {qlonglong(InvoiceId)});
}
}

long InvoiceWrite(long InvoiceId, const InvoiceHeaderInput& input, const std::vector<InvoiceLineInput>& lines)
{
    Database& db = CompanyDatabase::openDb();
    if (!CompanyWorkspace)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
    const double nextNumber = CompanyDetails.NextInvoiceNumber;
    try {
        const long id = Retry::save(*CompanyWorkspace, [&] {
            InvoiceHeaderInput h = input;
            if (InvoiceId != 0) {
                const ChangeSet set(db, savedText(h.InvoiceNumber), QLatin1String(History::kInvoice));
                db.RequireRowVersion(QStringLiteral("Invoices"), InvoiceId, h.Version, invoiceName(h.InvoiceNumber));
                requireNumberFree(db, h.InvoiceNumber, InvoiceId);
                invoiceUpdate(db, InvoiceId, h);
                linesInsert(db, InvoiceId, lines);
                return InvoiceId;
            }
            // The company row stays locked to the end of the save: the next user's new
            // invoice waits for this one's number.
            const QVariantList company = db.LockRow(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]"));
            const double stored = company.isEmpty() || company.at(0).isNull() ? nextNumber : company.at(0).toDouble();
            if (h.TakeNextNumber)
                h.InvoiceNumber = stored;
            CompanyDetails.NextInvoiceNumber = stored + 1;
            const ChangeSet set(db, savedText(h.InvoiceNumber), QLatin1String(History::kInvoice));
            // The next number goes into the database in this transaction; nothing else of the
            // company details changes, so nothing else is written.
            db.Execute(QStringLiteral("UPDATE [Company Details] SET NextInvoiceNumber = ?"),
                       {CompanyDetails.NextInvoiceNumber});
            if (db.RecordsAffected() == 0)
                CompanyDetailsWrite();
            requireNumberFree(db, h.InvoiceNumber, -1);
            const long added = invoiceInsert(db, h);
            linesInsert(db, added, lines);
            return added;
        });
        requeryList();
        return id;
    } catch (...) {
        CompanyDetails.NextInvoiceNumber = nextNumber;
        throw;
    }
}

bool InvoicePaymentsExist(long InvoiceId)
{
    auto rs = CompanyDatabase::openDb().OpenRecordset(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM Payments WHERE InvoiceId = ?)"), dbOpenForwardOnly, dbReadOnly,
        {qlonglong(InvoiceId)});
    return rs->Field(0).toBool();
}

bool InvoiceRowDelete(long InvoiceId, double InvoiceNumber, qint64 version)
{
    // The payment rows would go with the invoice, so the check is part of the delete itself.
    // Another user's change since the window read the invoice must not go with it unseen.
    RowWriteChecked(QStringLiteral("Invoices"), InvoiceId, version, invoiceName(InvoiceNumber),
                    QStringLiteral("DELETE FROM Invoices WHERE InvoiceId = ? "
                                   "AND NOT EXISTS (SELECT 1 FROM Payments WHERE InvoiceId = ?)"),
                    {qlonglong(InvoiceId), qlonglong(InvoiceId)});
    const bool deleted = CompanyDatabase::openDb().RecordsAffected() > 0;
    requeryList();
    return deleted;
}
