/*
 * Reads one row of Addresses into the shared CurrentAddress and builds its two display blocks from
 * it, and writes an AddressRecord back. AddressGet fills CurrentAddress and then rebuilds
 * AddressText and ContactText from whatever it holds, found or not, so AddressBlocksGet goes by
 * its return value to avoid showing leftovers. AddressWrite edits or adds the row inside one
 * transaction on CompanyWorkspace, with a ChangeSet recording the save for the address history.
 */
#include "Address.h"
#include "database/History.h"
#include "database/company/CompanyDatabase.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "shell/Errors.h"
#include <optional>

AddressRecord CurrentAddress;

namespace {
// Carriage return that ends each block line, so a block also ends in one: AddressLine1 "1 High St"
// and City "Leeds" with the rest empty give "1 High St\rLeeds\r".
const QChar kCr(13);

void appendLine(QString& text, const QString& prefix, const QString& value)
{
    // Only an empty value is skipped, so a prefix never stands alone: an empty PhoneNumber adds no
    // "Phone: " line.
    if (!value.isEmpty())
        text += prefix + value + kCr;
}
}

QString AddressTextBuild(const AddressRecord& a)
{
    QString t;
    for (const QString* f : {&a.AddressLine1, &a.AddressLine2, &a.City, &a.State, &a.Postcode, &a.Country})
        appendLine(t, QString(), *f);
    return t;
}

QString ContactTextBuild(const AddressRecord& a)
{
    QString t;
    appendLine(t, QString(), a.ContactName);
    appendLine(t, QStringLiteral("Phone: "), a.PhoneNumber);
    appendLine(t, QStringLiteral("Fax: "), a.FaxNumber);
    appendLine(t, QString(), a.Email);
    return t;
}

bool AddressGet(long addressId)
{
    bool found = false;
    try {
        if (!CompanyDb)
            throw AppError(91, QStringLiteral("No company database is open"));
        const qint64 version = CompanyDb->RowVersion(QStringLiteral("Addresses"), addressId);
        auto rs = CompanyDb->OpenRecordset(QStringLiteral("SELECT * FROM Addresses where addressid = ?"),
                                           dbOpenSnapshot, dbReadOnly, {static_cast<qlonglong>(addressId)});
        // With no row, found stays false and CurrentAddress keeps the previous address's values.
        if (!rs->Eof()) {
            rs->MoveFirst();
            AddressRecord& a = CurrentAddress;
            a.Version = version;
            const QVariant id = rs->Field(QStringLiteral("AddressId"));
            // A Null key is held as -99, not 0, which AddressWrite would take as a new address.
            a.AddressId = id.isNull() ? -99 : static_cast<long>(id.toLongLong());
            auto text = [&rs](const char* name) { return rs->Field(QString::fromLatin1(name)).toString(); };
            a.AddressLine1 = text("AddressLine1");
            a.AddressLine2 = text("AddressLine2");
            a.City = text("city");
            a.State = text("state");
            a.Country = text("country");
            a.Postcode = text("postcode");
            a.PhoneNumber = text("phonenumber");
            a.FaxNumber = text("faxnumber");
            a.ContactName = text("contactname");
            a.Email = text("email");
            found = true;
        }
        rs->Close();
    } catch (...) {
        const ErrInfo err = currentError();
        ErrorReport(AppInfo::description() + QStringLiteral(" could not locate address: ") + QString::number(addressId)
                        + QStringLiteral(" for the following reason: ") + kCr + QString::number(err.number)
                        + QLatin1Char(' ') + err.description,
                    QString(), 0, QStringLiteral("ADR004"));
        found = false;
    }
    // Runs on every path, so the blocks always match what CurrentAddress holds, even an earlier
    // address's values after a miss.
    CurrentAddress.AddressText = AddressTextBuild(CurrentAddress);
    CurrentAddress.ContactText = ContactTextBuild(CurrentAddress);
    return found;
}

AddressBlocks AddressBlocksGet(long addressId)
{
    // An id of 0 or less never reaches the database, and a failed read yields empty blocks rather
    // than CurrentAddress's leftover texts.
    if (addressId <= 0 || !AddressGet(addressId))
        return {};
    return {CurrentAddress.AddressText, CurrentAddress.ContactText};
}

void AddressInitialize()
{
    AddressRecord& a = CurrentAddress;
    a.AddressId = 0;
    for (QString* f : {&a.AddressLine1, &a.AddressLine2, &a.City, &a.State, &a.Country, &a.Postcode,
                       &a.PhoneNumber, &a.FaxNumber, &a.ContactName, &a.Email})
        f->clear();
}

long AddressWrite(const AddressRecord& a)
{
    if (!CompanyDb || !CompanyWorkspace)
        throw AppError(91, QStringLiteral("No company database is open"));
    // Opened before the transaction begins; for AddressId 0 it finds no row, and the branch below
    // adds one.
    auto rs = CompanyDb->OpenRecordset(QStringLiteral("select * from addresses where addressid = ?"), dbOpenDynaset,
                                       0, {static_cast<qlonglong>(a.AddressId)});
    CompanyWorkspace->BeginTrans();
    try {
        const QString who = a.ContactName.trimmed().isEmpty() ? a.AddressLine1.trimmed() : a.ContactName.trimmed();
        // Held in an optional so it can be ended before the commit; on a throw it is destroyed as
        // the try block unwinds, before the rollback runs.
        std::optional<ChangeSet> set;
        set.emplace(*CompanyDb, who.isEmpty() ? QStringLiteral("Saved an address") : QStringLiteral("Saved address of ") + who,
                    QLatin1String(History::kAddress));
        if (a.AddressId != 0) {
            // Checked before editing, so another user's change since AddressGet stops the write
            // inside the transaction.
            CompanyDb->RequireRowVersion(QStringLiteral("Addresses"), a.AddressId, a.Version, QStringLiteral("The address"));
            rs->MoveFirst();   // throws when the row has gone
            rs->Edit();
        } else {
            rs->AddNew();
        }
        rs->SetField(QStringLiteral("AddressLine1"), a.AddressLine1);
        rs->SetField(QStringLiteral("AddressLine2"), a.AddressLine2);
        rs->SetField(QStringLiteral("city"), a.City);
        rs->SetField(QStringLiteral("state"), a.State);
        rs->SetField(QStringLiteral("country"), a.Country);
        rs->SetField(QStringLiteral("contactname"), a.ContactName);
        rs->SetField(QStringLiteral("postcode"), a.Postcode);
        rs->SetField(QStringLiteral("phonenumber"), a.PhoneNumber);
        rs->SetField(QStringLiteral("faxnumber"), a.FaxNumber);
        rs->SetField(QStringLiteral("email"), a.Email);
        // The key Update returns is used only for an added row; an edited row keeps a.AddressId.
        const qlonglong key = rs->Update();
        set.reset();
        CompanyWorkspace->CommitTrans();
        return a.AddressId != 0 ? a.AddressId : static_cast<long>(key);
    } catch (...) {
        // A pending Edit or AddNew is cancelled before the rollback, so the recordset is not left
        // mid-edit.
        if (rs->editing())
            rs->CancelUpdate();
        CompanyWorkspace->Rollback();
        throw;
    }
}
