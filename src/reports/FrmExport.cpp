/*
 * Asks for the export path, the separator and whether a header record comes first, starting from
 * the values kept in the "EXPORT" settings section. Browse fills the path from a save-file dialog.
 * OK checks the path and the separator, copies them into strFilePath, strSeperator and
 * blnPrintHeaderRecord, saves them back and accepts. A caller runs run() and reads the three
 * fields only when it returns true.
 */
#include "FrmExport.h"
#include "DataExport.h"
#include "platform/DialogService.h"
#include "platform/HelpService.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include "shell/Startup.h"
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The settings section that holds all three remembered values.
const QString kSection = QStringLiteral("EXPORT");
constexpr long kHelpContext = 510;
}

FrmExport::FrmExport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmExport"));
    setWindowTitle(QStringLiteral("Data Export"));
    HelpService::setContext(this, kHelpContext);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    try {
        auto* layout = new QVBoxLayout(this);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* grid = new QGridLayout;
        TxtFilepath = new QLineEdit(this);
        TxtFilepath->setObjectName(QStringLiteral("TxtFilepath"));
        // About 48 'x' characters wide, whatever the font.
        TxtFilepath->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
        FormParts::entryLimit(TxtFilepath, 100);
        auto* browse = new QPushButton(QStringLiteral("Bro&wse"), this);
        browse->setObjectName(QStringLiteral("CmdBrowse"));
        // Browse never becomes the default button when focused, so Enter keeps answering the
        // dialog's default.
        browse->setAutoDefault(false);
        FormParts::captioned(grid, 0, 0, QStringLiteral("Export File Path: "), TxtFilepath);
        grid->addWidget(browse, 0, 2);
        txtSeperator = new QLineEdit(this);
        txtSeperator->setObjectName(QStringLiteral("txtSeperator"));
        // One character at most, matching isUsableSeparator; an empty box means no separator.
        txtSeperator->setMaxLength(1);
        txtSeperator->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("WWW")));
        FormParts::captioned(grid, 1, 0, QStringLiteral("Seperator: "), txtSeperator);
        ChkIncludeHeader = new QCheckBox(QStringLiteral("Include Header Record"), this);
        ChkIncludeHeader->setObjectName(QStringLiteral("ChkIncludeHeader"));
        grid->addWidget(ChkIncludeHeader, 2, 1, 1, 2);
        layout->addLayout(grid);

        QHBoxLayout* row = FormParts::okCancelHelpRow(this);
        layout->addLayout(row);
        StandardButtonsSetup(this);

        // What was used last; a stored separator that cannot be one falls back to a comma.
        TxtFilepath->setText(SettingsStore::GetSetting(kSection, QStringLiteral("FilePath"), QStringLiteral("export.txt")));
        const QString separator = SettingsStore::GetSetting(kSection, QStringLiteral("Seperator"), QStringLiteral(","));
        // Stored settings can hold any text, so the value is checked again before it is shown.
        txtSeperator->setText(DataExport::isUsableSeparator(separator) ? separator : QStringLiteral(","));
        // Only a stored "1" ticks the box; a missing setting leaves it clear.
        ChkIncludeHeader->setChecked(SettingsStore::GetSetting(kSection, QStringLiteral("IncludeHeader")).trimmed()
                                     == QLatin1String("1"));

        connect(browse, &QPushButton::clicked, this, &FrmExport::CmdBrowse_Click);
        connect(findChild<QPushButton*>(QStringLiteral("CmdOk")), &QPushButton::clicked, this, &FrmExport::CmdOk_Click);
        connect(findChild<QPushButton*>(QStringLiteral("CmdCancel")), &QPushButton::clicked, this, &QDialog::reject);
        connect(findChild<QPushButton*>(QStringLiteral("CmdHelp")), &QPushButton::clicked, this,
                [this] { HelpKeySend(this); });
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("EXP006"));
    }
}

bool FrmExport::run()
{
    return exec() == QDialog::Accepted;
}

void FrmExport::CmdBrowse_Click()
{
    try {
        FileDialogRequest r;
        r.title = windowTitle();
        r.folder = ProgramFolder::writableFolder();
        // Only the file name is proposed; the dialog always opens in the writable program folder.
        r.proposedName = QFileInfo(TxtFilepath->text()).fileName();
        r.filter = qtFilterFromPipes(QStringLiteral("(*.txt;*.cvf)|*.txt;*.cvf| All Files (*.*)|*.*"));
        const QString chosen = dialogService().saveFile(this, r);
        // An empty result means the user cancelled, and the box keeps its text.
        if (!chosen.isEmpty())
            TxtFilepath->setText(chosen);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("EXP003"));
    }
}

void FrmExport::CmdOk_Click()
{
    try {
        if (TxtFilepath->text().trimmed().isEmpty()) {
            ErrorReport(QStringLiteral("You must enter an export file path"));
            TxtFilepath->setFocus();
            return;
        }
        // The box is limited to one character, but a double quote typed or pasted in is still
        // caught here.
        if (!DataExport::isUsableSeparator(txtSeperator->text())) {
            ErrorReport(QStringLiteral("The separator can't be a double quote"));
            txtSeperator->setFocus();
            txtSeperator->selectAll();
            return;
        }
        strFilePath = TxtFilepath->text().trimmed();
        // The separator is not trimmed, so a single space stays a usable separator.
        strSeperator = txtSeperator->text();
        blnPrintHeaderRecord = ChkIncludeHeader->isChecked();
        SettingsStore::SaveSetting(kSection, QStringLiteral("FilePath"), strFilePath);
        SettingsStore::SaveSetting(kSection, QStringLiteral("Seperator"), strSeperator);
        // Stored as "1" or "0", which is the form the constructor reads back.
        SettingsStore::SaveSetting(kSection, QStringLiteral("IncludeHeader"), blnPrintHeaderRecord ? QStringLiteral("1") : QStringLiteral("0"));
        accept();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("EXP005"));
    }
}
