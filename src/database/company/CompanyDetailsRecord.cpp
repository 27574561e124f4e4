/*
 * Builds one record of the open company from the first row of its "Company Details" table and from
 * the user's settings. The settings supply the report margins, invoice and credit titles and tax
 * heading. The record is filled in a local copy and given to the caller only at the end, so the
 * caller sees either a full record or none.
 */
#include "CompanyDetailsRecord.h"
#include "database/Database.h"
#include "database/Recordset.h"
#include "platform/SettingsStore.h"

namespace {
QString text(const Recordset& rs, const char* name)
{
    return rs.Field(QString::fromLatin1(name)).toString();
}
}

bool CompanyDetailsRead(Database& db, CompanyDetailsRecord& into)
{
    // The row's version is read before the table is opened and stored with the record.
    const qint64 version = db.RowVersion(QStringLiteral("Company Details"), 0);
    auto rs = db.OpenRecordset(QStringLiteral("Company Details"), dbOpenTable, dbReadOnly);
    // An empty table returns false before anything is assigned; a database failure throws, and
    // `into` is left as it was in both cases.
    if (rs->Eof())
        return false;
    rs->MoveFirst();
    CompanyDetailsRecord c;
    c.Version = version;
    using namespace SettingsStore;
    // Margins come from the "REPORTS" settings, not the database, and default to 0.5 each when
    // unset.
    c.TopMargin = GetNumber(QStringLiteral("REPORTS"), QStringLiteral("TopMargin"), 0.5);
    c.BottomMargin = GetNumber(QStringLiteral("REPORTS"), QStringLiteral("BottomMargin"), 0.5);
    c.LeftMargin = GetNumber(QStringLiteral("REPORTS"), QStringLiteral("LeftMargin"), 0.5);
    c.RightMargin = GetNumber(QStringLiteral("REPORTS"), QStringLiteral("RightMargin"), 0.5);
    c.CompanyId = rs->Field(QStringLiteral("CompanyId")).toLongLong();
    c.CompanyName = text(*rs, "CompanyName");
    c.CompanyNumber = text(*rs, "CompanyNumber");
    c.AddressId = rs->Field(QStringLiteral("AddressId")).toLongLong();
    c.InvoiceMsgLine1 = text(*rs, "InvoiceMsgLine1");
    c.InvoiceMsgLine2 = text(*rs, "InvoiceMsgLine2");
    c.InvoiceMsgLine3 = text(*rs, "InvoiceMsgLine3");
    c.StatementMsgLine1 = text(*rs, "StatementMsgLine1");
    c.StatementMsgLine2 = text(*rs, "StatementMsgLine2");
    c.StatementMsgLine3 = text(*rs, "StatementMsgLine3");
    c.SalesTaxRate = rs->Field(QStringLiteral("SalesTaxRate")).toDouble();
    const QVariant next = rs->Field(QStringLiteral("NextInvoiceNumber"));
    // A null next number starts the numbering at 1; any stored value, even 0, is kept as it is.
    c.NextInvoiceNumber = next.isNull() ? 1 : next.toDouble();
    c.LogoPath = text(*rs, "LogoPath");
    c.InvoiceTitle = GetSetting(QStringLiteral("INVOICES"), QStringLiteral("InvoiceTitle"), QStringLiteral("INVOICE"));
    c.CreditTitle = GetSetting(QStringLiteral("INVOICES"), QStringLiteral("CreditTitle"), QStringLiteral("CREDIT"));
    c.TaxHeading = GetSetting(QStringLiteral("SETTINGS"), QStringLiteral("TaxHeading"), QStringLiteral("GST"));
    into = c;
    return true;
}
