/*
 * Holds the shared CompanyDetails and PrintSettings and moves them between the company database,
 * the settings store and the windows. CompanyDetailsLoad reads the company row and then shows its
 * logo; GetUserSettings and SaveUserSettings read and write the report fonts and print options
 * under the REPORTS section. CompanyDetailsWrite stores the company row inside one transaction
 * and, only after its commit, the titles and margins kept in the settings, throwing on failure;
 * SaveCompanyDetails and the other entry points catch errors and report them under their own
 * codes. FontsGet runs a replaceable font picker and keeps sizes within 8 to 10.
 */
#include "CompanyDetails.h"
#include "database/Database.h"
#include "database/Recordset.h"
#include "database/History.h"
#include "database/company/CompanyDatabase.h"
#include "platform/SettingsStore.h"
#include "shell/Errors.h"
#include "shell/MainWindowBase.h"
#include "shell/Startup.h"
#include "shell/System.h"
#include "Address.h"
#include "platform/AppInfo.h"
#include <QApplication>
#include <optional>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

CompanyDetailsRecord CompanyDetails;
PrintSettingsRecord PrintSettings;

namespace {
// A font is four keys built from the prefix: "FixedFont" reads FixedFont (family), FixedFontSize,
// FixedFontBold and FixedFontItalic, each falling back to the given default and italic to false;
// saveFont writes the same four.
QFont fontSetting(const QString& prefix, const QString& family, double size, bool bold)
{
    using namespace SettingsStore;
    const QString section = QStringLiteral("REPORTS");
    QFont f(GetSetting(section, prefix, family));
    f.setPointSizeF(GetNumber(section, prefix + QStringLiteral("Size"), size));
    f.setBold(GetBool(section, prefix + QStringLiteral("Bold"), bold));
    f.setItalic(GetBool(section, prefix + QStringLiteral("Italic"), false));
    return f;
}
}

bool CompanyDetailsLoad()
{
    try {
        // No open database gives false without a report.
        if (!CompanyDb)
            return false;
        // When the table has no row, the logo is left as it was.
        if (!CompanyDetailsRead(*CompanyDb, CompanyDetails))
            return false;
        LogoShow();
        return true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STA009"));
        return false;
    }
}

void LogoShow()
{
    try {
        QApplication::processEvents();
        MainWindowBase* main = mainWindow();
        if (!main)
            return;
        main->showLogo(System::FileExists(CompanyDetails.LogoPath) ? QPixmap(CompanyDetails.LogoPath) : QPixmap());
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STA012"));
    }
}

void GetUserSettings()
{
    try {
        using namespace SettingsStore;
        const QString section = QStringLiteral("REPORTS");
        // Defaults: Courier New 8 bold for the fixed font, Arial 8 plain for the normal one.
        PrintSettings.FixedFont = fontSetting(QStringLiteral("FixedFont"), QStringLiteral("Courier New"), 8, true);
        PrintSettings.NormalFont = fontSetting(QStringLiteral("NormalFont"), QStringLiteral("Arial"), 8, false);
        // PrintLogo defaults to 0 and PrintBoxes to 1; toInt turns stored text that is not a
        // number into 0.
        PrintSettings.PrintLogo = GetSetting(section, QStringLiteral("PrintLogo"), QStringLiteral("0")).toInt();
        PrintSettings.PrintBoxes = GetSetting(section, QStringLiteral("PrintBoxes"), QStringLiteral("1")).toInt();
        PrintSettings.PrintPaymentHistory = GetBool(section, QStringLiteral("PrintPaymentHistory"), false);
        PrintSettings.PrintOpenItemsOnly = GetBool(section, QStringLiteral("PrintOpenItemsOnly"), false);
        // Read as text, converted with toInt, then narrowed to short; -99 when the key is missing.
        PrintSettings.AgeIng = static_cast<short>(GetSetting(section, QStringLiteral("AgeIng"), QStringLiteral("-99")).toInt());
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT008"));
    }
}

void CompanyDetailsWrite(const CompanyDetailsAsRead* asRead)
{
    // True only between BeginTrans and CommitTrans, so the handler rolls back only a transaction
    // that is still open.
    bool began = false;
    try {
        if (!CompanyDb || !CompanyWorkspace)
            throw AppError(91, QStringLiteral("No company database is open"));
        using namespace SettingsStore;
        const CompanyDetailsRecord& c = CompanyDetails;
        auto rs = CompanyDb->OpenRecordset(QStringLiteral("Company Details"), dbOpenTable);
        CompanyWorkspace->BeginTrans();
        began = true;
        std::optional<ChangeSet> set;
        set.emplace(*CompanyDb, QStringLiteral("Saved company details"), QLatin1String(History::kCompany));
        // An empty table gets a new row, with no version check since there is nothing to compare.
        if (rs->Eof()) {
            rs->AddNew();
        } else {
            // Without asRead, the row is written with no check for other users' changes.
            if (asRead)
                CompanyDb->RequireRowVersion(QStringLiteral("Company Details"), 0, asRead->version,
                                             QStringLiteral("The company details"));
            rs->MoveFirst();
            rs->Edit();
        }
        rs->SetField(QStringLiteral("CompanyName"), c.CompanyName);
        rs->SetField(QStringLiteral("CompanyNumber"), c.CompanyNumber);
        rs->SetField(QStringLiteral("SalesTaxRate"), c.SalesTaxRate);
        // Example: the window read 105, other users' invoices moved the number on to 108, and the
        // user left 105: the field is not set and 108 stays. InvoiceWrite calls this without
        // asRead, so there the number is always set.
        if (!asRead || c.NextInvoiceNumber != asRead->nextNumber)
            rs->SetField(QStringLiteral("NextInvoiceNumber"), c.NextInvoiceNumber);
        rs->SetField(QStringLiteral("AddressId"), static_cast<qlonglong>(c.AddressId));
        rs->SetField(QStringLiteral("InvoiceMsgLine1"), c.InvoiceMsgLine1);
        rs->SetField(QStringLiteral("InvoiceMsgLine2"), c.InvoiceMsgLine2);
        rs->SetField(QStringLiteral("InvoiceMsgLine3"), c.InvoiceMsgLine3);
        rs->SetField(QStringLiteral("StatementMsgLine1"), c.StatementMsgLine1);
        rs->SetField(QStringLiteral("StatementMsgLine2"), c.StatementMsgLine2);
        rs->SetField(QStringLiteral("StatementMsgLine3"), c.StatementMsgLine3);
        rs->SetField(QStringLiteral("LogoPath"), c.LogoPath);
        // A failed Update cancels the pending edit before rethrowing; the outer handler then rolls
        // back.
        try {
            rs->Update();
        } catch (...) {
            rs->CancelUpdate();
            throw;
        }
        // The change set is ended before the commit, still inside the transaction.
        set.reset();
        CompanyWorkspace->CommitTrans();
        // Cleared at once, so a failure in the settings write below is rethrown without a rollback
        // of the committed row.
        began = false;
        // The settings part, after the database's commit and never inside a transaction
        // (the settings file has a lock of its own): written once, and only what changed.
        const QString reports = QStringLiteral("REPORTS");
        // Each entry is section, key and value; the margins are passed as text through numberText.
        SaveChanged({{QStringLiteral("SETTINGS"), QStringLiteral("TaxHeading"), c.TaxHeading},
                     {QStringLiteral("INVOICES"), QStringLiteral("InvoiceTitle"), c.InvoiceTitle},
                     {QStringLiteral("INVOICES"), QStringLiteral("CreditTitle"), c.CreditTitle},
                     {reports, QStringLiteral("TopMargin"), numberText(c.TopMargin)},
                     {reports, QStringLiteral("BottomMargin"), numberText(c.BottomMargin)},
                     {reports, QStringLiteral("LeftMargin"), numberText(c.LeftMargin)},
                     {reports, QStringLiteral("RightMargin"), numberText(c.RightMargin)}});
    } catch (...) {
        // Never leave the transaction open: the next save would nest inside it.
        if (began) {
            // A failing rollback is swallowed, so the original error is the one rethrown.
            try {
                CompanyWorkspace->Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

bool SaveCompanyDetails(const CompanyDetailsAsRead* asRead)
{
    try {
        CompanyDetailsWrite(asRead);
        return true;
    } catch (...) {
        // An error that OthersChangeReport handles gives false with no OPT010 report.
        if (OthersChangeReport())
            return false;
        const ErrInfo err = currentError();
        ErrorReport(AppInfo::description() + QStringLiteral(" could not save company details for the following reason: ")
                        + QLatin1Char('\n') + QString::number(err.number) + QStringLiteral(" : ") + err.description,
                    QString(), 0, QStringLiteral("OPT010"));
        return false;
    }
}

namespace {
void saveFont(const QString& prefix, const QFont& f)
{
    using namespace SettingsStore;
    const QString section = QStringLiteral("REPORTS");
    SaveSetting(section, prefix, f.family());
    SaveNumber(section, prefix + QStringLiteral("Size"), f.pointSizeF());
    SaveBool(section, prefix + QStringLiteral("Bold"), f.bold());
    SaveBool(section, prefix + QStringLiteral("Italic"), f.italic());
}
}

void SaveUserSettings()
{
    try {
        using namespace SettingsStore;
        const QString section = QStringLiteral("REPORTS");
        const PrintSettingsRecord& p = PrintSettings;
        saveFont(QStringLiteral("FixedFont"), p.FixedFont);
        SaveSetting(section, QStringLiteral("PrintLogo"), QString::number(p.PrintLogo));
        SaveSetting(section, QStringLiteral("PrintBoxes"), QString::number(p.PrintBoxes));
        saveFont(QStringLiteral("NormalFont"), p.NormalFont);
        SaveSetting(section, QStringLiteral("AgeIng"), QString::number(p.AgeIng));
        SaveBool(section, QStringLiteral("PrintPaymentHistory"), p.PrintPaymentHistory);
        SaveBool(section, QStringLiteral("PrintOpenItemsOnly"), p.PrintOpenItemsOnly);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT015"));
    }
}

void GetCompanyInfo(QWidget* window)
{
    try {
        auto* address = window->findChild<QLabel*>(QStringLiteral("LblBillingAddress"));
        auto* contact = window->findChild<QLabel*>(QStringLiteral("LblBillingContact"));
        // AddressBlocksGet gives empty blocks for a company without an address, so the labels are
        // cleared rather than keeping an earlier address.
        const AddressBlocks blocks = AddressBlocksGet(CompanyDetails.AddressId);
        address->setText(blocks.address);
        contact->setText(blocks.contact);
        window->findChild<QLineEdit*>(QStringLiteral("txtCompanyName"))->setText(CompanyDetails.CompanyName);
        window->findChild<QLineEdit*>(QStringLiteral("TxtCompanyNumber"))->setText(CompanyDetails.CompanyNumber);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT011"));
    }
}

namespace {
QFont realFontPicker(QWidget* owner, const QFont& current, long flags)
{
    // Scalable fonts always; without the fixed-pitch flag, proportional and monospaced fonts are
    // both offered.
    QFontDialog::FontDialogOptions options = QFontDialog::ScalableFonts;
    if (flags & 0x4000)   // fixed-pitch only
        options |= QFontDialog::MonospacedFonts;
    else
        options |= QFontDialog::ProportionalFonts | QFontDialog::MonospacedFonts;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, current, owner, QStringLiteral("Font"), options);
    // Cancelling returns the starting font unchanged.
    return ok ? chosen : current;
}

// Null means realFontPicker is used; setFontPicker replaces it.
FontPicker g_fontPicker = nullptr;
}

void setFontPicker(FontPicker picker)
{
    g_fontPicker = picker;
}

void FontsGet(long flags, QFont& font, QWidget* owner)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Tracks whether the wait cursor is still set, so the handler restores it only when it has not
    // been restored already.
    bool busy = true;
    try {
        QFont start = font;
        // The dialog starts within 8 to 10 points: a 12-point font opens at 10, a 6-point one at
        // 8.
        start.setPointSizeF(qBound(8.0, font.pointSizeF(), 10.0));
        // Busy only while preparing: the dialog itself wants the ordinary pointer.
        QApplication::restoreOverrideCursor();
        busy = false;
        const QFont chosen = (g_fontPicker ? g_fontPicker : realFontPicker)(owner, start, flags);
        // Only family, size, bold and italic are copied. A cancelled dialog returns the start
        // font, so a 12-point font still comes back as 10.
        font.setFamily(chosen.family());
        font.setPointSizeF(qBound(8.0, chosen.pointSizeF(), 10.0));
        font.setBold(chosen.bold());
        font.setItalic(chosen.italic());
    } catch (...) {
        if (busy)
            QApplication::restoreOverrideCursor();
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT016"));
    }
}
