#pragma once
#include "database/company/CompanyDatabase.h"
#include "shell/MainWindowBase.h"
#include <QPixmap>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

// The main window: menus, toolbar, status bar and the company logo; it owns which
// company database is open.
class frmMain : public MainWindowBase
{
    Q_OBJECT
public:
    // commandLine: the program's arguments as one text ("-de" shows the developer menu,
    // anything else may name a company database to open, by its absolute path or, for a
    // company on a server, by its address).
    explicit frmMain(const QString& commandLine, QWidget* parent = nullptr);
    ~frmMain() override;

    QString DatabasePath;
    long MaxWidth = 0;
    long MaxHeight = 0;

    bool OpenCompanyDatabase(const QString& DBPath, bool silent = false);
    void SetLastFourDocs();
    bool CheckForDatabase();

    // Toolbar dispatch by button key.
    void ButtonClick(const QString& key);
    // Shows the logo below the toolbar, or hides the logo area for a null picture.
    void showLogo(const QPixmap& picture) override;
    // Shows the open company's name (caption and working area) as it now stands.
    void CompanyNameShow() override;
    // The company was closed because its file showed damage.
    void CompanyClosed() override;
    const QString& commandLine() const { return m_commandLine; }

public slots:
    void MnuFileOpen_Click();
    void MnuServerOpen_Click();
    void MnuNewCompanyDatabase_Click();
    void MnuDB_Click(int index);
    void mnuCompanyDetails_Click();
    void mnuCustomers_Click();
    void mnuProducts_Click();
    void mnuInvoices_Click();
    void mnuPayments_Click();
    void mnuReports_Click();
    void mnuImport_Click();
    void MnuDeleteInvoices_Click();
    // The company's backups, one of which can be put in the company file's place.
    void mnuRestoreBackup_Click();
    // Who has the company open now (several users of a company on a server).
    void mnuWhoIsWorking_Click();
    void mnuHistory_Click();
    void mnuExit_Click();
    void mnuHelpContents_Click();
    void mnuwebsite_Click();
    void mnuHelpAbout_Click();
    void MnuTeststatement_Click();
    void MnuTestInvoice_Click();
    void mnuDeleteRegSettings_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void Load();
    void MenusEnable(bool enabled);
    bool IsCompanyDatabaseFile(const QString& path);
    // Opens the company at a server's address, asking for the user's password as long as the
    // server wants one; no database (db null) when the user cancelled that. Throws DbError.
    CompanyDatabase::Opened openOnServer(const QString& address);
    void setCaptionOpen(bool atStartUp);
    // After a failed open: when no company is open any more, show the no-database state.
    void noDatabaseUnlessOpen();
    void notCodedYet();
    // Where the open and new file dialogs start: the open company's folder, else the
    // user's documents.
    QString dialogFolder() const;
    QAction* menuAction(const char* name) const;

    QString m_commandLine;
    QToolBar* TbToolbar = nullptr;
    QLabel* PicLogo = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_fileBar1 = nullptr;
    QAction* m_fileBar2 = nullptr;
    QAction* MnuDB[4] = {nullptr, nullptr, nullptr, nullptr};
    bool m_endWithoutSaving = false;
    bool m_captionAtStartUp = false;   // the caption names the main menu
};
