#pragma once
#include "database/company/CompanyDetailsRecord.h"
#include <QFont>
#include <QString>
#include <memory>

class Database;

// Report fonts and print options, all kept in the settings section "REPORTS".
struct PrintSettingsRecord
{
    QFont FixedFont;
    QFont NormalFont;
    int PrintLogo = 0;
    int PrintBoxes = 1;
    bool PrintPaymentHistory = false;
    bool PrintOpenItemsOnly = false;
    short AgeIng = -99;
};

extern CompanyDetailsRecord CompanyDetails;
extern PrintSettingsRecord PrintSettings;

// Loads CompanyDetails from the open company database and refreshes the main window's
// logo. False when the table has no row ("STA009" on failure).
bool CompanyDetailsLoad();
// Shows the company logo on the main window, or hides the logo area when the company
// has none or its file is gone.
void LogoShow();
// Loads PrintSettings from the settings store ("OPT008" on failure).
void GetUserSettings();

class QWidget;

// Writes CompanyDetails to the first row of "Company Details" (adding one to an empty
// table) in a transaction on CompanyWorkspace, and the titles, heading and margins to the
// settings. A failure is reported ("OPT010") and rolled back. True when stored.
// What an editing window read before its user's changes. With it, a row another user
// changed since is not written (DbError RowChanged, reported in plain words), and the next
// invoice number, which other users' new invoices move on, is written only when the user
// changed it.
struct CompanyDetailsAsRead
{
    qint64 version = 0;
    double nextNumber = 0;
};
bool SaveCompanyDetails(const CompanyDetailsAsRead* asRead = nullptr);
// The same write for a caller whose own save it is part of: a failure is rolled back and
// thrown, not reported, so that the user hears of it once.
void CompanyDetailsWrite(const CompanyDetailsAsRead* asRead = nullptr);
// Writes PrintSettings to the settings store ("OPT015" on failure).
void SaveUserSettings();
// Shows the company's name, number, address block and contact block in the children
// txtCompanyName, TxtCompanyNumber, LblBillingAddress and LblBillingContact of `window`.
void GetCompanyInfo(QWidget* window);

// Font dialog flags of the two report font buttons (screen and printer fonts, sizes 8..10,
// scalable only; the fixed font also fixed-pitch only).
constexpr long kNormalFontFlags = 0x2A803;
constexpr long kFixedFontFlags = 0x26003;
// Lets the user choose a font starting from `current`; returns `current` when cancelled.
using FontPicker = QFont (*)(QWidget* owner, const QFont& current, long flags);
// Replaces the font dialog (tests); nullptr restores the real one.
void setFontPicker(FontPicker picker);
// Shows the font dialog and copies the chosen name, size (kept within 8..10), bold and
// italic into `font` ("OPT016" on failure).
void FontsGet(long flags, QFont& font, QWidget* owner = nullptr);
