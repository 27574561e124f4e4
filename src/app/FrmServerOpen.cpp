/*
 * Shows a fixed-size dialog that asks for the host, port, database and user of a company on a
 * server, and checks the entries before it closes with Accepted. The constructor builds the boxes
 * and fills in defaults. It wires OK to CmdOk_Click, Cancel to reject and Help to the help page
 * for kHelpContext. Once the dialog is accepted, address() turns the four boxes into one server
 * address through ServerAddress::build.
 */
#include "FrmServerOpen.h"
#include "ServerAddress.h"
#include "platform/HelpService.h"
#include "platform/LoginName.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include "shell/Startup.h"
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FrmServerOpen::FrmServerOpen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmServerOpen"));
    setWindowTitle(QStringLiteral("Open Company on Server"));
    // Only a title bar, system menu and close button are asked for, with no maximise or minimise,
    // and the dialog is marked as fixed-size.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    HelpService::setContext(this, kHelpContext);
    try {
        auto* layout = new QVBoxLayout(this);
        // The layout keeps the dialog at its size hint, so the user cannot resize it.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* grid = new QGridLayout;
        // Each box gets a length limit through FormParts::entryLimit and is made wide enough for
        // about 32 average characters.
        auto entry = [this](const char* name, int limit) {
            auto* box = new QLineEdit(this);
            box->setObjectName(QString::fromLatin1(name));
            FormParts::entryLimit(box, limit);
            box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 32);
            return box;
        };
        txtHost = entry("txtHost", 255);
        txtHost->setText(QStringLiteral("localhost"));
        txtPort = entry("txtPort", 5);
        // The length limit of 5 and the validator together allow only whole numbers from 1 to
        // 65535.
        txtPort->setValidator(new QIntValidator(1, 65535, txtPort));
        txtPort->setText(QStringLiteral("5432"));
        txtDatabase = entry("txtDatabase", 63);
        txtUser = entry("txtUser", 63);
        // The user box starts with the current login name, so it usually needs no typing.
        txtUser->setText(loginName());
        FormParts::captioned(grid, 0, 0, QStringLiteral("&Host:"), txtHost);
        FormParts::captioned(grid, 1, 0, QStringLiteral("&Port:"), txtPort);
        FormParts::captioned(grid, 2, 0, QStringLiteral("&Database:"), txtDatabase);
        FormParts::captioned(grid, 3, 0, QStringLiteral("&User:"), txtUser);
        // The spoken names are the captions as read, without the mnemonic's ampersand.
        for (QLabel* caption : findChildren<QLabel*>())
            if (caption->buddy())
                caption->buddy()->setAccessibleName(caption->text().remove(QLatin1Char('&')));
        layout->addLayout(grid);
        layout->addLayout(FormParts::okCancelHelpRow(this));
        StandardButtonsSetup(this);
        // Tab moves from host to port, then database, then user, then the OK button.
        setTabOrder(txtHost, txtPort);
        setTabOrder(txtPort, txtDatabase);
        setTabOrder(txtDatabase, txtUser);
        setTabOrder(txtUser, findChild<QPushButton*>(QStringLiteral("CmdOk")));

        connect(findChild<QPushButton*>(QStringLiteral("CmdOk")), &QPushButton::clicked, this,
                &FrmServerOpen::CmdOk_Click);
        connect(findChild<QPushButton*>(QStringLiteral("CmdCancel")), &QPushButton::clicked, this,
                &FrmServerOpen::reject);
        connect(findChild<QPushButton*>(QStringLiteral("CmdHelp")), &QPushButton::clicked, this,
                [this] { HelpKeySend(this); });
        // Host, port and user already have values, so the cursor starts in the one box that is
        // always empty.
        txtDatabase->setFocus();
    } catch (...) {
        // Any exception while the dialog is being built is reported under the code "SRV001", and
        // the dialog stays as far as it got.
        ErrorReport(QString(), QString(), 0, QStringLiteral("SRV001"));
    }
}

QString FrmServerOpen::address() const
{
    // The text is passed untrimmed, because build trims each part itself.
    return ServerAddress::build(txtHost->text(), txtPort->text(), txtDatabase->text(), txtUser->text());
}

void FrmServerOpen::CmdOk_Click()
{
    // Nothing is tried before the boxes name a database and a usable port.
    QLineEdit* wrong = nullptr;
    QString why;
    // The database is the only box that must be filled; a name made only of spaces counts as
    // empty.
    if (txtDatabase->text().trimmed().isEmpty()) {
        wrong = txtDatabase;
        why = QStringLiteral("Enter the name of the database the company is in.");
    } else if (!txtPort->text().trimmed().isEmpty() && !txtPort->hasAcceptableInput()) {
        wrong = txtPort;
        why = QStringLiteral("The port is a number from 1 to 65535; leave it empty for the server's usual one.");
    }
    if (wrong) {
        // The message goes out with this dialog's help context, and the offending box then gets
        // focus with its text selected for retyping.
        UserInfo(why, QString(), kHelpContext);
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    // The dialog closes with Accepted only when both checks pass.
    accept();
}
