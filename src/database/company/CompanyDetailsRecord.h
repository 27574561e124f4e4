#pragma once
#include <QString>

class Database;

// The open company's details, with the titles, tax heading and margins kept in the
// user's settings. Read here, with the company database, because opening one reads them.
struct CompanyDetailsRecord
{
    long CompanyId = 0;
    qint64 Version = 0;   // the row's version when read (Database::RowVersion)
    QString CompanyName;
    QString CompanyNumber;
    long AddressId = 0;
    QString InvoiceMsgLine1, InvoiceMsgLine2, InvoiceMsgLine3;
    QString StatementMsgLine1, StatementMsgLine2, StatementMsgLine3;
    double SalesTaxRate = 0;
    double NextInvoiceNumber = 1;
    QString LogoPath;
    QString InvoiceTitle;
    QString CreditTitle;
    QString TaxHeading;
    double TopMargin = 0.5, BottomMargin = 0.5, LeftMargin = 0.5, RightMargin = 0.5;
};

// Reads the first row of "Company Details" of `db` into `into` (with the settings-held
// titles, heading and margins). False when the table has no row; `into` is then unchanged.
// Throws on database failures.
bool CompanyDetailsRead(Database& db, CompanyDetailsRecord& into);
