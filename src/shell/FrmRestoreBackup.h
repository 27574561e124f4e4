#pragma once
#include "database/company/BackupRestore.h"
#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTreeWidget;

// File > Restore from Backup: the open company's backups, newest first, with when and why
// each was taken, its size, its invoices and the last invoice number. Restore puts the
// chosen one in the company file's place (CompanyRestore::restore). For a company on a
// server it lists nothing and says how the server backs it up.
class FrmRestoreBackup : public QDialog
{
    Q_OBJECT
public:
    static constexpr long kHelpContext = 480;
    // Reads the backups of the company file `companyPath`, or explains for a server address.
    explicit FrmRestoreBackup(const QString& companyPath, QWidget* parent = nullptr);

    // The shell's command for a pg_dump of a server company, without its password.
    static QString dumpExample(const QString& address);

private:
    void CmdRestore_Click();
    void selectionChanged();

    QString m_companyPath;
    QList<BackupRestore::Backup> m_backups;
    QLabel* lblBackups = nullptr;
    QTreeWidget* lstBackups = nullptr;
    QPushButton* CmdRestore = nullptr;
};
