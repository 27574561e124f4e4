/*
 * Builds a dialog that lists the open company file's backups and puts a chosen one back in the
 * file's place. Row i of the tree always shows m_backups[i], so a tree index picks the backup. For
 * a server address nothing is listed: the label shows a pg_dump example instead, the list is
 * disabled, and Restore stays off. Selecting a row enables Restore. Restore, or a double-click,
 * refuses an unreadable backup, asks for confirmation, closes the dialog and then calls
 * CompanyRestore::restore.
 */
#include "FrmRestoreBackup.h"
#include "CompanyRestore.h"
#include "Errors.h"
#include "FormParts.h"
#include "Startup.h"
#include "database/PgEngine.h"
#include "database/company/CompanyBackups.h"
#include "platform/HelpService.h"
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Tree column numbers, in the same order as the header labels set in the constructor.
enum Column { Taken, Why, Size, Invoices, LastInvoice };
}

QString FrmRestoreBackup::dumpExample(const QString& address)
{
    // The password is taken out before the address is shown in the example command.
    const QString plain = PgConnection::withoutPassword(address);
    // The database name is the last segment of the URL path: a path of "/acme" gives "acme".
    QString name = QUrl(plain).path().section(QLatin1Char('/'), -1);
    // An address without a path would otherwise give an empty file name, ".dump".
    if (name.isEmpty())
        name = QStringLiteral("company");
    // For "acme" this gives pg_dump --format=custom --file=acme.dump followed by the quoted
    // address.
    return QStringLiteral("pg_dump --format=custom --file=%1.dump \"%2\"").arg(name, plain);
}

FrmRestoreBackup::FrmRestoreBackup(const QString& companyPath, QWidget* parent)
    : QDialog(parent), m_companyPath(companyPath)
{
    setObjectName(QStringLiteral("FrmRestoreBackup"));
    setWindowTitle(QStringLiteral("Restore from Backup"));
    HelpService::setContext(this, kHelpContext);
    // This choice decides the whole dialog: a pg_dump explanation, or the list of backup files.
    const bool onServer = PgConnection::isServerName(companyPath);

    auto* layout = new QVBoxLayout(this);
    lblBackups = new QLabel(this);
    lblBackups->setObjectName(QStringLiteral("lblBackups"));
    lblBackups->setWordWrap(true);
    // Selectable, so the pg_dump command in the label can be copied.
    lblBackups->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblBackups);

    lstBackups = new QTreeWidget(this);
    lstBackups->setObjectName(QStringLiteral("lstBackups"));
    lstBackups->setRootIsDecorated(false);
    lstBackups->setUniformRowHeights(true);
    lstBackups->setAllColumnsShowFocus(true);
    lstBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    lstBackups->setHeaderLabels({QStringLiteral("Taken"), QStringLiteral("Why"), QStringLiteral("Size"),
                                 QStringLiteral("Invoices"), QStringLiteral("Last Invoice")});
    lstBackups->setAccessibleName(QStringLiteral("Backups"));
    // With the buddy set, the "&Backups" mnemonic in the label's text moves focus to the list.
    lblBackups->setBuddy(lstBackups);
    layout->addWidget(lstBackups, 1);

    auto* row = new QHBoxLayout;
    row->addStretch();
    CmdRestore = new QPushButton(QStringLiteral("&Restore"), this);
    CmdRestore->setObjectName(QStringLiteral("CmdRestore"));
    // As the default button, Enter restores the current row.
    CmdRestore->setDefault(true);
    auto* CmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    auto* CmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    CmdHelp->setObjectName(QStringLiteral("CmdHelp"));
    for (QPushButton* b : {CmdRestore, CmdCancel, CmdHelp})
        row->addWidget(b);
    layout->addLayout(row);
    setTabOrder(lstBackups, CmdRestore);
    setTabOrder(CmdRestore, CmdCancel);
    setTabOrder(CmdCancel, CmdHelp);

    connect(CmdRestore, &QPushButton::clicked, this, &FrmRestoreBackup::CmdRestore_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CmdHelp, &QPushButton::clicked, this, [this] { HelpKeySend(this); });
    connect(lstBackups, &QTreeWidget::itemSelectionChanged, this, &FrmRestoreBackup::selectionChanged);
    // A double-click goes through the same checks and confirmation as the button.
    connect(lstBackups, &QTreeWidget::itemDoubleClicked, this, &FrmRestoreBackup::CmdRestore_Click);

    if (onServer) {
        lblBackups->setText(QStringLiteral("Backups of a company on a server are made on the server, with pg_dump, "
                                           "not by Tavrel. For example:<br><code>%1</code><br>Press Help to read how "
                                           "to back up and restore a server company.")
                                .arg(dumpExample(companyPath).toHtmlEscaped()));
        lblBackups->setTextFormat(Qt::RichText);
        // m_backups stays empty here, so selectionChanged keeps Restore disabled.
        lstBackups->setEnabled(false);
    } else {
        // Rows are added in the order the list is returned. The "newest first" wording depends on
        // that order.
        m_backups = BackupRestore::list(companyPath);
        const QLocale here;
        for (const BackupRestore::Backup& b : std::as_const(m_backups)) {
            auto* item = new QTreeWidgetItem(lstBackups);
            item->setText(Taken, CompanyRestore::whenText(b.taken));
            item->setText(Why, CompanyBackups::reasonText(b.reason));
            item->setText(Size, here.formattedDataSize(b.size, 1, QLocale::DataSizeTraditionalFormat));
            // Unreadable backups are still listed so they can be seen. CmdRestore_Click refuses
            // them.
            item->setText(Invoices, b.readable ? here.toString(b.invoices) : QStringLiteral("cannot be read"));
            // The last invoice number is left blank when the backup is unreadable or has no
            // invoice.
            item->setText(LastInvoice, b.readable && !b.lastInvoice.isNull() ? QString::number(b.lastInvoice.toLongLong()) : QString());
            for (int c : {Size, Invoices, LastInvoice})
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        lblBackups->setText(m_backups.isEmpty()
                                ? QStringLiteral("No backups of %1 have been taken yet. Tavrel takes one when a company "
                                                 "is opened (once a day), when it is closed after changes and before "
                                                 "large changes.").arg(QDir::toNativeSeparators(companyPath))
                                : QStringLiteral("&Backups of %1, newest first:").arg(QDir::toNativeSeparators(companyPath)));
        if (!m_backups.isEmpty())
            lstBackups->setCurrentItem(lstBackups->topLevelItem(0));
        for (int c = 0; c < lstBackups->columnCount(); ++c)
            lstBackups->resizeColumnToContents(c);
    }
    lstBackups->header()->setStretchLastSection(false);
    // Only Why stretches. The other columns keep their fitted widths.
    lstBackups->header()->setSectionResizeMode(Why, QHeaderView::Stretch);
    // The list is sized for 6 to 14 rows: no backups gives 6 rows, and 20 backups gives 14.
    const int rows = std::clamp(int(m_backups.size()), 6, 14);
    // Each row is counted as the font height plus 6 pixels, under the header's height.
    lstBackups->setMinimumHeight(lstBackups->header()->sizeHint().height() + rows * (fontMetrics().height() + 6));
    lstBackups->setMinimumWidth(fontMetrics().averageCharWidth() * 90);
    // This also sets the button when no selection signal fired, as on a server or with no backups:
    // the index is -1 there, so Restore is disabled.
    selectionChanged();
    lstBackups->setFocus();
}

void FrmRestoreBackup::selectionChanged()
{
    const int at = lstBackups->indexOfTopLevelItem(lstBackups->currentItem());
    // A current item can exist without being selected, for instance after a ctrl-click. Restore
    // needs both.
    CmdRestore->setEnabled(at >= 0 && at < m_backups.size() && lstBackups->currentItem()->isSelected());
}

void FrmRestoreBackup::CmdRestore_Click()
{
    // indexOfTopLevelItem gives -1 when there is no current item, and the check below then
    // returns.
    const int at = lstBackups->indexOfTopLevelItem(lstBackups->currentItem());
    if (at < 0 || at >= m_backups.size())
        return;
    const BackupRestore::Backup chosen = m_backups.at(at);
    if (!chosen.readable) {
        ErrorReport(QStringLiteral("The backup taken %1 cannot be read, so it cannot be restored. Choose another.")
                        .arg(CompanyRestore::whenText(chosen.taken)));
        return;
    }
    const QString question =
        QStringLiteral("Put the backup taken %1 (%2: %3) in the place of %4?\n\nThe company as it is now is backed up "
                       "first, so this can be undone by restoring that backup.")
            .arg(CompanyRestore::whenText(chosen.taken), CompanyBackups::reasonText(chosen.reason),
                 CompanyRestore::invoicesText(chosen), QDir::toNativeSeparators(m_companyPath));
    // The restore goes on only when UserAsk returns 6.
    if (UserAsk(question, kHelpContext, 256) != 6)
        return;
    // Closed first: the restore closes every window on the company.
    accept();
    CompanyRestore::restore(chosen);
}
