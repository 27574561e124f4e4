/*
 * Tabbed dialog for the company's details, invoice and statement texts, tax, print margins, fonts
 * and the user's backup folder. Showing it calls load, which reads CompanyDetails, the user's
 * PrintSettings and the chosen backup root into the boxes while m_loading is set. Typing in most
 * boxes, and the address, logo, font and folder buttons, set m_changed. OK runs
 * CompanyDetailsCommit: it validates the tax rate, the next invoice number and the backup folder,
 * copies the boxes into CompanyDetails, and saves them against the version read at load
 * (m_asRead). If that save is refused, it puts the record back. Only after a successful save does
 * it store the print settings and the backup folder. Cancel and the close box go through reject.
 */
#include "FrmOptions.h"
#include "FrmPick.h"
#include "Address.h"
#include "CompanyDetails.h"
#include "FrmAddress.h"
#include "database/company/CompanyBackups.h"
#include "platform/DialogService.h"
#include "platform/Formats.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/ValueLabels.h"
#include "shell/FormParts.h"
#include "shell/Errors.h"
#include "shell/Startup.h"
#include "shell/System.h"
#include "shell/ValidationRoutines.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {
constexpr long kHelpContext = 220;

// The buddy gives the label's mnemonic to the box, and the box takes the label's text as its
// accessible name.
QLabel* buddyLabel(const QString& text, QLineEdit* box, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(box);
    box->setAccessibleName(l->text());
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& tip = QString())
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

// Room for the six lines of an address block; it keeps its size whatever it shows.
QLabel* blockLabel(QWidget* parent, const char* name)
{
    return FormParts::textBlock(parent, name, 6, 30);
}
}

// Every box gets the focus filter that selects its text. Only boxes made with setsChanged true set
// m_changed when typed in. For example, TxtLogo, the two titles, the statement lines and
// TxtTaxName do not.
QLineEdit* FrmOptions::edit(QWidget* parent, const char* name, int maxLength, bool setsChanged)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    FormParts::entryLimit(e, maxLength);
    e->installEventFilter(this);
    if (setsChanged) {
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_loading)
                m_changed = true;
        });
    }
    return e;
}

FrmOptions::FrmOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmOptions"));
    setWindowTitle(QStringLiteral("Company Data"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    HelpService::setContext(this, kHelpContext);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    // Width of 32 'x' characters, used as the minimum width of the company name and the backup
    // folder.
    const int wideField = fontMetrics().horizontalAdvance(QString(32, QLatin1Char('x')));

    // Company Details
    auto* company = new QWidget;
    {
        txtCompanyName = edit(company, "txtCompanyName", 50, true);
        TxtCompanyNumber = edit(company, "TxtCompanyNumber", 50, true);
        // Typing here does not mark the window changed. CmdLogo_Click sets m_changed itself when a
        // file is picked.
        TxtLogo = edit(company, "TxtLogo", 100, false);
        txtCompanyName->setMinimumWidth(wideField);
        auto* CmdLogo = button(company, "CmdLogo", QStringLiteral("Bro&wse"));
        auto* form = new QFormLayout;
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->addRow(buddyLabel(QStringLiteral("Company Name:"), txtCompanyName, company), txtCompanyName);
        form->addRow(buddyLabel(QStringLiteral("Company Number:"), TxtCompanyNumber, company), TxtCompanyNumber);
        auto* logoRow = new QHBoxLayout;
        logoRow->addWidget(TxtLogo, 1);
        logoRow->addWidget(CmdLogo);
        form->addRow(buddyLabel(QStringLiteral("Company Logo:"), TxtLogo, company), logoRow);

        auto* CmdBilladdress = button(company, "CmdBilladdress", QStringLiteral("&Address"));
        LblBillingAddress = blockLabel(company, "LblBillingAddress");
        LblBillingContact = blockLabel(company, "LblBillingContact");
        ValueLabels::captionSet(LblBillingAddress, QStringLiteral("Address"));
        ValueLabels::captionSet(LblBillingContact, QStringLiteral("Contact"));
        auto* blocks = new QHBoxLayout;
        auto* buttonColumn = new QVBoxLayout;
        buttonColumn->addWidget(CmdBilladdress);
        buttonColumn->addStretch();
        blocks->addLayout(buttonColumn);
        blocks->addWidget(LblBillingAddress, 1);
        blocks->addWidget(LblBillingContact, 1);

        auto* v = new QVBoxLayout(company);
        v->addLayout(form);
        v->addLayout(blocks);
        v->addStretch();
        connect(CmdLogo, &QPushButton::clicked, this, &FrmOptions::CmdLogo_Click);
        connect(CmdBilladdress, &QPushButton::clicked, this, &FrmOptions::CmdBilladdress_Click);
    }

    // Invoices
    auto* invoices = new QWidget;
    {
        TxtInvoiceTitle = edit(invoices, "TxtInvoiceTitle", 15, false);
        TxtCreditTitle = edit(invoices, "TxtCreditTitle", 15, false);
        TxtNextInvoiceNumber = edit(invoices, "TxtNextInvoiceNumber", 6, true);
        TxtNextInvoiceNumber->setAccessibleName(QStringLiteral("My Next Invoice Number is:"));
        // Ten digits of room, although entryLimit allows six characters.
        TxtNextInvoiceNumber->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
        // The button carries the field's caption. Clicking it fills the field with one more than
        // the highest stored invoice number.
        auto* CmdSetDefault = button(invoices, "CmdSetDefault", QStringLiteral("My &Next Invoice Number is:"),
                                     QStringLiteral("Default Next Invoice Number"));
        auto* CmdPaymentTerms = button(invoices, "CmdPaymentTerms", QStringLiteral("Setup &Payment Terms"),
                                       QStringLiteral("Setup Payment Terms for Invoices"));
        auto* grid = new QGridLayout;
        grid->addWidget(buddyLabel(QStringLiteral("Invoice Title:"), TxtInvoiceTitle, invoices), 0, 0);
        grid->addWidget(TxtInvoiceTitle, 0, 1);
        grid->addWidget(buddyLabel(QStringLiteral("Credit Note Title:"), TxtCreditTitle, invoices), 1, 0);
        grid->addWidget(TxtCreditTitle, 1, 1);
        grid->addWidget(CmdSetDefault, 2, 0);
        grid->addWidget(TxtNextInvoiceNumber, 2, 1, Qt::AlignLeft);
        grid->addWidget(CmdPaymentTerms, 2, 2);
        grid->setColumnStretch(3, 1);

        auto* v = new QVBoxLayout(invoices);
        v->addLayout(grid);
        for (int i = 0; i < 3; ++i) {
            TxtInvoiceMsgLine[i] =
                edit(invoices, QStringLiteral("TxtInvoiceMsgLine%1").arg(i + 1).toLatin1().constData(), 50, true);
        }
        v->addSpacing(6);
        // Only the first line is the label's buddy. The loop below names each line separately for
        // accessibility.
        v->addWidget(buddyLabel(QStringLiteral("My Invoice Message is:"), TxtInvoiceMsgLine[0], invoices));
        for (int i = 0; i < 3; ++i) {
            TxtInvoiceMsgLine[i]->setAccessibleName(QStringLiteral("My Invoice Message is: line %1").arg(i + 1));
            v->addWidget(TxtInvoiceMsgLine[i]);
        }
        v->addStretch();
        connect(CmdSetDefault, &QPushButton::clicked, this, &FrmOptions::CmdSetDefault_Click);
        connect(CmdPaymentTerms, &QPushButton::clicked, this, [] {
            try {
                // Any exception from the pick window is reported as OPT005 and leaves this dialog
                // open.
                DefaultPick().PickItems(8, true);
            } catch (...) {
                ErrorReport(QString(), QString(), 0, QStringLiteral("OPT005"));
            }
        });
    }

    // Statements
    auto* statements = new QWidget;
    {
        auto* v = new QVBoxLayout(statements);
        for (int i = 0; i < 3; ++i) {
            TxtStatementMsgLine[i] =
                edit(statements, QStringLiteral("TxtStatementMsgLine%1").arg(i + 1).toLatin1().constData(), 50, false);
        }
        v->addWidget(buddyLabel(QStringLiteral("My Statement Message is:"), TxtStatementMsgLine[0], statements));
        for (int i = 0; i < 3; ++i) {
            TxtStatementMsgLine[i]->setAccessibleName(QStringLiteral("My Statement Message is: line %1").arg(i + 1));
            v->addWidget(TxtStatementMsgLine[i]);
        }
        v->addStretch();
    }

    // Tax
    auto* tax = new QWidget;
    {
        TxtTaxName = edit(tax, "TxtTaxName", 4, false);
        TxtTaxRate = edit(tax, "TxtTaxRate", 6, true);
        const int narrow = fontMetrics().horizontalAdvance(QStringLiteral("000000000"));
        TxtTaxName->setMaximumWidth(narrow);
        TxtTaxRate->setMaximumWidth(narrow);
        auto* form = new QFormLayout;
        form->addRow(buddyLabel(QStringLiteral("Tax Type"), TxtTaxName, tax), TxtTaxName);
        form->addRow(buddyLabel(QStringLiteral("Tax Rate%:"), TxtTaxRate, tax), TxtTaxRate);
        auto* v = new QVBoxLayout(tax);
        v->addLayout(form);
        v->addStretch();
    }

    // Reports
    auto* reports = new QWidget;
    {
        auto* margins = new QGroupBox(QStringLiteral("Invoice && Statement Margins"), reports);
        auto* grid = new QGridLayout(margins);
        const int narrow = fontMetrics().horizontalAdvance(QStringLiteral("000000"));
        // Each entry holds the address of the member pointer it fills, so a single loop can
        // create, store and lay out all four margin boxes.
        struct M
        {
            QLineEdit** box;
            const char* name;
            const char* label;
        };
        const M ms[] = {{&TxtTopMargin, "TxtTopMargin", "Top Margin:"},
                        {&TxtBottomMargin, "TxtBottomMargin", "Bottom Margin:"},
                        {&TxtLeftMargin, "TxtLeftMargin", "Left Margin:"},
                        {&TxtRightMargin, "TxtRightMargin", "Right Margin:"}};
        int row = 0;
        for (const M& m : ms) {
            QLineEdit* e = edit(margins, m.name, 4, true);
            e->setMaximumWidth(narrow * 2);
            *m.box = e;
            grid->addWidget(buddyLabel(QString::fromLatin1(m.label), e, margins), row, 0);
            grid->addWidget(e, row, 1);
            grid->addWidget(new QLabel(QStringLiteral("cm"), margins), row, 2);
            // Runs on every change outside load. Typing "12" is replaced with "10" at once. That
            // setText fires again with "10", which is in range, so the loop stops.
            connect(e, &QLineEdit::textChanged, this, [this, e] {
                if (!m_loading)
                    MarginValidate(e);
            });
            ++row;
        }
        grid->setColumnStretch(3, 1);

        auto* fonts = new QGroupBox(QStringLiteral("Report Fonts && Graphics"), reports);
        auto* fv = new QGridLayout(fonts);
        auto* CmdFixedFont = button(fonts, "CmdFixedFont", QStringLiteral("&Fixed Font"),
                                    QStringLiteral("This font is used when printing columns of number."));
        auto* CmdNormalFont = button(fonts, "CmdNormalFont", QStringLiteral("&Normal Font"),
                                     QStringLiteral("This font is used when printing text in reports."));
        ChkPrintLogo = new QCheckBox(QStringLiteral("Print Logo"), fonts);
        ChkPrintLogo->setObjectName(QStringLiteral("ChkPrintLogo"));
        ChkPrintBoxes = new QCheckBox(QStringLiteral("Print Boxes"), fonts);
        ChkPrintBoxes->setObjectName(QStringLiteral("ChkPrintBoxes"));
        fv->addWidget(CmdFixedFont, 0, 0);
        fv->addWidget(CmdNormalFont, 1, 0);
        fv->addWidget(ChkPrintLogo, 2, 0);
        fv->addWidget(ChkPrintBoxes, 3, 0);
        fv->setRowStretch(4, 1);
        // Both font buttons share CmdFont_Click, and the flag chooses which font and which dialog
        // flags are used.
        connect(CmdFixedFont, &QPushButton::clicked, this, [this] { CmdFont_Click(true); });
        connect(CmdNormalFont, &QPushButton::clicked, this, [this] { CmdFont_Click(false); });

        auto* h = new QHBoxLayout(reports);
        h->addWidget(margins, 1);
        h->addWidget(fonts, 1);
    }

    // Backups (the user's, kept in the program's settings, not in the company)
    auto* backups = new QWidget;
    {
        TxtBackupFolder = edit(backups, "TxtBackupFolder", 255, true);
        TxtBackupFolder->setMinimumWidth(wideField);
        auto* CmdBackupFolder = button(backups, "CmdBackupFolder", QStringLiteral("Bro&wse"));
        auto* form = new QFormLayout;
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        auto* folderRow = new QHBoxLayout;
        folderRow->addWidget(TxtBackupFolder, 1);
        folderRow->addWidget(CmdBackupFolder);
        form->addRow(buddyLabel(QStringLiteral("Backup Folder:"), TxtBackupFolder, backups), folderRow);
        auto* note = new QLabel(QStringLiteral("Tavrel backs up a company file when it is opened (once a day), when it is "
                                               "closed after changes and before large changes. Leave the box empty to "
                                               "keep the backups in %1, or choose a folder on another disk or a synced "
                                               "folder.")
                                    .arg(QDir::toNativeSeparators(CompanyBackups::defaultRoot())),
                                backups);
        note->setObjectName(QStringLiteral("LblBackupNote"));
        note->setWordWrap(true);
        auto* v = new QVBoxLayout(backups);
        v->addLayout(form);
        v->addWidget(note);
        v->addStretch();
        connect(CmdBackupFolder, &QPushButton::clicked, this, &FrmOptions::CmdBackupFolder_Click);
    }

    // The company page is added first, so it is index 0, the tab that load selects.
    m_tabs->addTab(company, QStringLiteral("Co&mpany Details"));
    m_tabs->addTab(invoices, QStringLiteral("&Invoices"));
    m_tabs->addTab(statements, QStringLiteral("&Statements"));
    m_tabs->addTab(tax, QStringLiteral("&Tax"));
    m_tabs->addTab(reports, QStringLiteral("&Reports"));
    m_tabs->addTab(backups, QStringLiteral("&Backups"));

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_tabs);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // The buttons are created with empty captions. StandardButtonsSetup finds them by these names
    // and gives them their texts.
    for (const char* name : {"CmdOk", "CmdCancel", "CmdHelp"})
        row->addWidget(button(this, name, QString()));
    layout->addLayout(row);
    StandardButtonsSetup(this);

    // The bool that CompanyDetailsCommit returns is unused here. On success it closes the dialog
    // itself through accept.
    connect(findChild<QPushButton*>(QStringLiteral("CmdOk")), &QPushButton::clicked, this,
            &FrmOptions::CompanyDetailsCommit);
    connect(findChild<QPushButton*>(QStringLiteral("CmdCancel")), &QPushButton::clicked, this, &QWidget::close);
    connect(findChild<QPushButton*>(QStringLiteral("CmdHelp")), &QPushButton::clicked, this, &FrmOptions::CmdHelp_Click);
}

void FrmOptions::load()
{
    try {
        m_loading = true;
        CompanyDetailsLoad();
        GetCompanyInfo(this);
        GetUserSettings();
        m_tabs->setCurrentIndex(0);
        FormFontApply(this);
        const CompanyDetailsRecord& c = CompanyDetails;
        // ValidateTaxRate and CmdBilladdress_Click write into CompanyDetails before OK, so the
        // values as loaded are kept for reject's discard path to put back.
        m_storedTaxRate = c.SalesTaxRate;
        m_storedAddressId = c.AddressId;
        // The version and the next invoice number as read. SaveCompanyDetails gets them at commit
        // time to compare with the stored row.
        m_asRead = {c.Version, c.NextInvoiceNumber};
        TxtNextInvoiceNumber->setText(Formats::plain(c.NextInvoiceNumber));
        TxtTaxRate->setText(Formats::plain(c.SalesTaxRate));
        TxtTaxName->setText(c.TaxHeading);
        TxtBackupFolder->setText(QDir::toNativeSeparators(CompanyBackups::chosenRoot()));
        TxtInvoiceMsgLine[0]->setText(c.InvoiceMsgLine1);
        TxtInvoiceMsgLine[1]->setText(c.InvoiceMsgLine2);
        TxtInvoiceMsgLine[2]->setText(c.InvoiceMsgLine3);
        TxtInvoiceTitle->setText(c.InvoiceTitle);
        TxtCreditTitle->setText(c.CreditTitle);
        TxtStatementMsgLine[0]->setText(c.StatementMsgLine1);
        TxtStatementMsgLine[1]->setText(c.StatementMsgLine2);
        TxtStatementMsgLine[2]->setText(c.StatementMsgLine3);
        TxtTopMargin->setText(Formats::plain(c.TopMargin));
        TxtBottomMargin->setText(Formats::plain(c.BottomMargin));
        TxtLeftMargin->setText(Formats::plain(c.LeftMargin));
        TxtRightMargin->setText(Formats::plain(c.RightMargin));
        TxtLogo->setText(c.LogoPath);
        ChkPrintLogo->setChecked(PrintSettings.PrintLogo != 0);
        ChkPrintBoxes->setChecked(PrintSettings.PrintBoxes != 0);
        // The font buttons change only these copies. PrintSettings receives them only after a
        // successful commit.
        m_fixedFont = PrintSettings.FixedFont;
        m_normalFont = PrintSettings.NormalFont;
        // Both flags are reset after every box is filled, so neither the filling nor the margin
        // check it would trigger counts as a change.
        m_loading = false;
        m_changed = false;
    } catch (...) {
        m_loading = false;
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT007"));
    }
}

void FrmOptions::showEvent(QShowEvent* event)
{
    // Only a show asked for by the program reloads, so what was typed survives a restore by the
    // window system.
    if (!event->spontaneous()) {
        load();
        if (parentWidget())
            move(parentWidget()->window()->geometry().center() - rect().center());
        txtCompanyName->setFocus();
    }
    QDialog::showEvent(event);
}

bool FrmOptions::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed the cursor.
        QTimer::singleShot(0, box, [box] { System::TextSelectAll(box); });
    } else if (box == TxtTaxRate && event->type() == QEvent::FocusOut) {
        // Not when a message box or another window merely takes the activation.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Moving to a message box or a popup does not count as leaving the field, and a hidden
        // dialog is not checked.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
            // Once the focus has settled, so that the field can take it back.
            QTimer::singleShot(0, this, [this] {
                // OK checks the rate itself; Cancel and Help need no valid rate.
                const QWidget* to = QApplication::focusWidget();
                // The comparison against this also excludes the buttons on the tab pages, such as
                // CmdLogo, whose parent is a page. Moving to one of those still checks the rate.
                if (!isVisible() || to == TxtTaxRate || (to && to->objectName().startsWith(QLatin1String("Cmd"))
                                                          && to->parentWidget() == this))
                    return;
                ValidateTaxRate();
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmOptions::MarginValidate(QLineEdit* box)
{
    try {
        bool ok = false;
        const double value = Formats::parseNumber(box->text(), &ok);
        QString replacement;
        // Text that does not parse, and negative values, become 0, and values above 10 become 10.
        // A value from 0 to 10 returns without a message.
        if (!ok || value < 0)
            replacement = QStringLiteral("0");
        else if (value > 10)
            replacement = QStringLiteral("10");
        else
            return;
        box->setText(replacement);
        UserInfo(QStringLiteral("Value must be between 0 and 10"));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT014"));
    }
}

bool FrmOptions::ValidateTaxRate()
{
    try {
        if (ValidationRoutines::PercentValidate(TxtTaxRate)) {
            // A valid rate goes straight into CompanyDetails, before OK. That is why load keeps
            // m_storedTaxRate.
            CompanyDetails.SalesTaxRate = Formats::parseNumber(TxtTaxRate->text(), nullptr);
            return true;
        }
        // The box's parent is its tab page, so this brings the Tax tab forward before the box
        // takes the focus.
        m_tabs->setCurrentWidget(TxtTaxRate->parentWidget());
        TxtTaxRate->setFocus();
        return false;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT017"));
        return false;
    }
}

void FrmOptions::showAddress()
{
    // Shown from the address id held in memory, which CmdBilladdress_Click may have just changed.
    const AddressBlocks blocks = AddressBlocksGet(CompanyDetails.AddressId);
    LblBillingAddress->setText(blocks.address);
    LblBillingContact->setText(blocks.contact);
}

void FrmOptions::CmdBilladdress_Click()
{
    try {
        FrmAddress address(this);
        address.AddressId = CompanyDetails.AddressId;
        address.setWindowTitle(txtCompanyName->text().trimmed() + QStringLiteral(" - Address"));
        // Modal. Whether the address dialog saved or was cancelled, its AddressId is read back
        // afterwards, and a newly created row comes back as its new key.
        address.exec();
        // FrmAddress has already stored the address row itself; only this link waits for OK, and
        // reject's discard path puts it back.
        CompanyDetails.AddressId = address.AddressId;
        showAddress();
        // Set even when the address dialog was cancelled.
        m_changed = true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT001"));
    }
}

void FrmOptions::CmdLogo_Click()
{
    try {
        FileDialogRequest r;
        r.title = QStringLiteral("Company Logo");
        r.filter = qtFilterFromPipes(QStringLiteral("Logo (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif"));
        const QString chosen = dialogService().openFile(this, r);
        if (!chosen.isEmpty()) {
            TxtLogo->setText(chosen);
            m_changed = true;
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT003"));
    }
}

void FrmOptions::CmdBackupFolder_Click()
{
    try {
        FileDialogRequest r;
        r.title = QStringLiteral("Backup Folder");
        // An empty box starts the folder dialog at CompanyBackups::rootFolder().
        r.folder = TxtBackupFolder->text().trimmed().isEmpty() ? CompanyBackups::rootFolder() : TxtBackupFolder->text().trimmed();
        const QString chosen = dialogService().chooseFolder(this, r);
        if (!chosen.isEmpty()) {
            TxtBackupFolder->setText(QDir::toNativeSeparators(chosen));
            m_changed = true;
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT020"));
    }
}

bool FrmOptions::BackupFolderValidate()
{
    // Backslashes are turned into '/' first so that QFileInfo reads a typed Windows path the same
    // way.
    const QString folder = QDir::fromNativeSeparators(TxtBackupFolder->text().trimmed());
    // An empty box is accepted: backups then stay in the default folder.
    if (folder.isEmpty())
        return true;
    const QFileInfo info(folder);
    // A relative entry such as "backups" is refused even when such a folder exists, and so is a
    // folder that cannot be written.
    if (info.isAbsolute() && info.isDir() && info.isWritable())
        return true;
    UserInfo(QStringLiteral("Backups cannot be written to %1. Choose a folder that exists and can be written, or "
                            "leave the box empty to keep them in %2.")
                 .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(CompanyBackups::defaultRoot())));
    m_tabs->setCurrentWidget(TxtBackupFolder->parentWidget());
    TxtBackupFolder->setFocus();
    return false;
}

void FrmOptions::CmdSetDefault_Click()
{
    try {
        const QVariant next = System::SingleValueGet(QStringLiteral("SELECT Max(invoicenumber) + 1 FROM invoices;"));
        // Max over an empty invoices table is NULL, and NULL + 1 stays NULL, so with no invoices
        // the field is left as it is.
        if (next.isNull() || next.toString().isEmpty())
            return;
        bool ok = false;
        const double value = next.toDouble(&ok);
        // For example, a highest invoice number of 1041 puts "1042" in the box. Because that box
        // sets m_changed, this marks the window changed.
        if (ok && value != -99)
            TxtNextInvoiceNumber->setText(Formats::plain(value));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT006"));
    }
}

void FrmOptions::CmdFont_Click(bool fixed)
{
    try {
        // Passes the member copy of the chosen font to FontsGet.
        FontsGet(fixed ? kFixedFontFlags : kNormalFontFlags, fixed ? m_fixedFont : m_normalFont, this);
        // Set whenever FontsGet returns without throwing.
        m_changed = true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QString::fromLatin1(fixed ? "OPT002" : "OPT004"));
    }
}

void FrmOptions::CmdHelp_Click()
{
    HelpKeySend(this);
}

bool FrmOptions::CompanyDetailsCommit()
{
    try {
        // A rate typed and confirmed with Enter never left its field.
        if (TxtTaxRate->text() != Formats::plain(CompanyDetails.SalesTaxRate) && !ValidateTaxRate())
            return false;
        // An emptied field keeps the number; any other text must be a whole number that an
        // invoice can carry.
        bool ok = false;
        const double next = Formats::parseNumber(TxtNextInvoiceNumber->text(), &ok);
        // "42" passes, while "12.5" (not whole), "0" and "3000000000" (above the qint32 limit) are
        // refused. An empty box skips the check and keeps the stored number.
        if (!TxtNextInvoiceNumber->text().trimmed().isEmpty()
            && (!ok || next < 1 || next > std::numeric_limits<qint32>::max() || next != std::floor(next))) {
            UserInfo(QStringLiteral("The next invoice number must be a whole number from 1 to 2,147,483,647"));
            m_tabs->setCurrentWidget(TxtNextInvoiceNumber->parentWidget());
            TxtNextInvoiceNumber->setFocus();
            return false;
        }
        // All three checks run before the record is copied below, so a refused box leaves `before`
        // as the state to restore.
        if (!BackupFolderValidate())
            return false;
        CompanyDetailsRecord& c = CompanyDetails;
        // Kept to put back when the save is refused: memory stays as the company stands.
        const CompanyDetailsRecord before = c;
        // Only a number that was parsed replaces the stored next invoice number.
        if (ok)
            c.NextInvoiceNumber = next;
        c.CompanyName = txtCompanyName->text();
        c.CompanyNumber = TxtCompanyNumber->text();
        c.InvoiceMsgLine1 = TxtInvoiceMsgLine[0]->text();
        c.InvoiceMsgLine2 = TxtInvoiceMsgLine[1]->text();
        c.InvoiceMsgLine3 = TxtInvoiceMsgLine[2]->text();
        c.StatementMsgLine1 = TxtStatementMsgLine[0]->text();
        c.StatementMsgLine2 = TxtStatementMsgLine[1]->text();
        c.StatementMsgLine3 = TxtStatementMsgLine[2]->text();
        c.InvoiceTitle = TxtInvoiceTitle->text();
        c.CreditTitle = TxtCreditTitle->text();
        c.TaxHeading = TxtTaxName->text();
        c.LogoPath = TxtLogo->text();
        LogoShow();
        // The margins have already been kept between 0 and 10 by MarginValidate while typing.
        c.TopMargin = Formats::parseNumber(TxtTopMargin->text(), nullptr);
        c.BottomMargin = Formats::parseNumber(TxtBottomMargin->text(), nullptr);
        c.LeftMargin = Formats::parseNumber(TxtLeftMargin->text(), nullptr);
        c.RightMargin = Formats::parseNumber(TxtRightMargin->text(), nullptr);
        if (!SaveCompanyDetails(&m_asRead)) {
            // Also puts back the tax rate and address id as they stood when `before` was taken.
            // The window stays open with what was typed.
            c = before;
            return false;
        }
        CompanyNameShow();
        // Reached only after the company save succeeded, so a refused save leaves the print
        // settings and the backup folder unchanged.
        PrintSettings.PrintLogo = ChkPrintLogo->isChecked() ? 1 : 0;
        PrintSettings.PrintBoxes = ChkPrintBoxes->isChecked() ? 1 : 0;
        PrintSettings.FixedFont = m_fixedFont;
        PrintSettings.NormalFont = m_normalFont;
        SaveUserSettings();
        // Stored with '/' separators. An empty box leaves no folder chosen.
        CompanyBackups::setChosenRoot(QDir::fromNativeSeparators(TxtBackupFolder->text().trimmed()));
        m_changed = false;
        accept();
        return true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT018"));
        return false;
    }
}

void FrmOptions::reject()
{
    try {
        // Storing the details closes the window itself.
        const bool close = FormParts::changesSettled(
            m_changed,
            [this] {
                // When the commit refuses, the window stays open with the typed values.
                CompanyDetailsCommit();
                return false;
            },
            [this] {
                // Puts back the two values written into CompanyDetails before OK, so that
                // discarding leaves memory as it was loaded.
                CompanyDetails.SalesTaxRate = m_storedTaxRate;
                CompanyDetails.AddressId = m_storedAddressId;
                m_changed = false;
            });
        if (close)
            QDialog::reject();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("OPT009"));
    }
}
