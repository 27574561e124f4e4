#pragma once
#include "CompanyDetails.h"
#include <QDialog>
#include <QFont>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// The company details window ("Company Data"): the company's details and the user's
// print settings. OK stores everything; any other way of closing asks when changes were made.
class FrmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit FrmOptions(QWidget* parent = nullptr);

    // Reads the details and settings into the fields (also done each time the window is shown).
    void load();
    // Takes the fields into CompanyDetails and PrintSettings, stores them and closes the
    // window. False (window left open) when the tax rate is invalid or storing failed.
    bool CompanyDetailsCommit();

public slots:
    void reject() override;   // Cancel, Esc and the close box

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit(QWidget* parent, const char* name, int maxLength, bool setsChanged);
    void MarginValidate(QLineEdit* box);
    bool ValidateTaxRate();
    void CmdBilladdress_Click();
    void CmdLogo_Click();
    void CmdBackupFolder_Click();
    // False (told, the box focused) when a backup folder is given that cannot be written.
    bool BackupFolderValidate();
    void CmdSetDefault_Click();
    void CmdFont_Click(bool fixed);
    void CmdHelp_Click();
    void showAddress();

    QTabWidget* m_tabs = nullptr;
    QLineEdit *txtCompanyName, *TxtCompanyNumber, *TxtLogo;
    QLabel *LblBillingAddress, *LblBillingContact;
    QLineEdit *TxtInvoiceTitle, *TxtCreditTitle, *TxtNextInvoiceNumber;
    QLineEdit* TxtInvoiceMsgLine[3];
    QLineEdit* TxtStatementMsgLine[3];
    QLineEdit *TxtTaxName, *TxtTaxRate;
    QLineEdit *TxtTopMargin, *TxtBottomMargin, *TxtLeftMargin, *TxtRightMargin;
    QCheckBox *ChkPrintLogo, *ChkPrintBoxes;
    QLineEdit* TxtBackupFolder;
    QFont m_fixedFont, m_normalFont;   // the window's choices until OK
    bool m_changed = false;
    bool m_loading = false;
    // The rate and address take effect as soon as they are entered; these are the stored
    // ones, which discarding the window's changes brings back.
    double m_storedTaxRate = 0;
    long m_storedAddressId = 0;
    CompanyDetailsAsRead m_asRead;   // the row as the window read it, for the save
};
