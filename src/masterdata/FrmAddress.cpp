/*
 * Dialog that edits one address in ten single-line boxes, arranged as a contact frame and an
 * address frame. Showing it calls load, which reads AddressId through AddressGet into the boxes
 * while m_loading keeps the filling from counting as a change. Typing sets FieldsChanged. OK saves
 * only when that flag is set, and Cancel, Esc and the close box go through reject, which settles
 * unsaved changes through FormParts::changesSettled. AddressSave sends the version taken at load
 * to AddressWrite and puts the returned key back into AddressId for the opener.
 */
#include "FrmAddress.h"
#include "Address.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "shell/FormParts.h"
#include "shell/Errors.h"
#include "shell/Startup.h"
#include "shell/System.h"
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Object name and label text of one box; box() later finds each box by that name.
struct BoxDef
{
    const char* name;
    const char* label;
};
// Listed in display and tab order, because frame appends them to m_boxes in this order.
const BoxDef kContact[] = {{"txtContactName", "Contact Name:"},
                           {"TxtPhoneNumber", "Phone Number:"},
                           {"txtFaxnumber", "Fax Number:"},
                           {"txtemail", "Email:"}};
const BoxDef kAddress[] = {{"txtAddressLine1", "Address Line1:"}, {"txtAddressLine2", "Address Line2:"},
                           {"txtCity", "City:"},                  {"txtState", "State:"},
                           {"TxtPostcode", "Post/Zip Code:"},     {"TxtCountry", "Country:"}};
constexpr int kMaxLength = 30;
constexpr long kHelpContext = 210;

// Builds one captioned frame with a form row per definition and appends each new box to `boxes`.
// With the contact frame built first, m_boxes holds the four contact boxes followed by the six
// address boxes.
QGroupBox* frame(QWidget* parent, const QString& caption, const BoxDef* defs, int count, QList<QLineEdit*>& boxes)
{
    auto* group = new QGroupBox(caption, parent);
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (int i = 0; i < count; ++i) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(defs[i].name));
        FormParts::entryLimit(edit, kMaxLength);
        auto* label = new QLabel(QString::fromLatin1(defs[i].label), group);
        // The buddy makes the label's mnemonic move the focus to the box, and the box takes the
        // label's text as its accessible name.
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
        form->addRow(label, edit);
        boxes << edit;
    }
    return group;
}
}

FrmAddress::FrmAddress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAddress"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    HelpService::setContext(this, kHelpContext);

    auto* layout = new QVBoxLayout(this);
    // The dialog takes the size its layout needs and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(frame(this, QStringLiteral("Contact"), kContact, 4, m_boxes));
    layout->addWidget(frame(this, QStringLiteral("Address"), kAddress, 6, m_boxes));
    QHBoxLayout* row = FormParts::okCancelHelpRow(this);
    layout->addLayout(row);
    // One label width for both frames, so the boxes line up.
    int labelWidth = 0;
    // Two passes: the first finds the widest label across both frames, the second gives every
    // label that width.
    for (QLabel* l : findChildren<QLabel*>())
        labelWidth = qMax(labelWidth, l->sizeHint().width());
    for (QLabel* l : findChildren<QLabel*>())
        l->setMinimumWidth(labelWidth);
    // Wide enough for a full 30-character entry.
    const int wide = fontMetrics().horizontalAdvance(QString(kMaxLength, QLatin1Char('W'))) * 2 / 3;
    for (QLineEdit* e : m_boxes) {
        e->setMinimumWidth(wide);
        // Every box gets the focus filter that selects its whole text.
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this] {
            // load fills the boxes with m_loading set, so only typing by the user marks the window
            // as changed.
            if (!m_loading)
                FieldsChanged = true;
        });
    }
    // Texts, default button and their place last in the tab order; the layout places them.
    StandardButtonsSetup(this);
    // Chains the boxes in m_boxes order, then hands the focus on to OK after the last box.
    for (int i = 1; i < m_boxes.size(); ++i)
        setTabOrder(m_boxes[i - 1], m_boxes[i]);
    setTabOrder(m_boxes.last(), findChild<QPushButton*>(QStringLiteral("CmdOk")));

    // The buttons are looked up by the object names under which FormParts::okCancelHelpRow created
    // them.
    connect(findChild<QPushButton*>(QStringLiteral("CmdOk")), &QPushButton::clicked, this, &FrmAddress::CmdOk_Click);
    // For a QDialog, close() reaches reject() through the close event, so Cancel gets the same
    // unsaved-changes handling as Esc.
    connect(findChild<QPushButton*>(QStringLiteral("CmdCancel")), &QPushButton::clicked, this, &QWidget::close);
    connect(findChild<QPushButton*>(QStringLiteral("CmdHelp")), &QPushButton::clicked, this, &FrmAddress::CmdHelp_Click);
}

QLineEdit* FrmAddress::box(const char* name)
{
    // Returns a null pointer when no child has this object name.
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

void FrmAddress::load()
{
    try {
        m_loading = true;
        // With AddressId 0, nothing is read, so the boxes show an empty address, which is how a
        // new address starts.
        AddressInitialize();
        if (AddressId != 0)
            AddressGet(AddressId);
        const AddressRecord& a = CurrentAddress;
        // Kept so that AddressSave can pass to AddressWrite the version the boxes were filled
        // from.
        m_version = a.Version;
        box("txtContactName")->setText(a.ContactName);
        box("TxtPhoneNumber")->setText(a.PhoneNumber);
        box("txtFaxnumber")->setText(a.FaxNumber);
        box("txtemail")->setText(a.Email);
        box("txtAddressLine1")->setText(a.AddressLine1);
        box("txtAddressLine2")->setText(a.AddressLine2);
        box("txtCity")->setText(a.City);
        box("txtState")->setText(a.State);
        box("TxtPostcode")->setText(a.Postcode);
        box("TxtCountry")->setText(a.Country);
        // Both flags are reset only after every box is filled; the setText calls above would
        // otherwise have set FieldsChanged.
        m_loading = false;
        FieldsChanged = false;
    } catch (...) {
        // Lets later typing count again. FieldsChanged keeps the value it had.
        m_loading = false;
        ErrorReport(QString(), QString(), 0, QStringLiteral("ADR003"));
    }
}

void FrmAddress::showEvent(QShowEvent* event)
{
    // Only a show asked for by the program (exec or show) reloads. A show that the window system
    // sends, such as a restore, keeps what was typed.
    if (!event->spontaneous()) {
        load();
        // Moves the dialog so that its centre lies on the centre of the opener's window.
        if (parentWidget())
            move(parentWidget()->window()->geometry().center() - rect().center());
        m_boxes.first()->setFocus();
    }
    QDialog::showEvent(event);
}

bool FrmAddress::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed the cursor.
        auto* edit = static_cast<QLineEdit*>(watched);
        QTimer::singleShot(0, edit, [edit] { System::TextSelectAll(edit); });
    }
    // Passing the event on means the focus change itself still takes place.
    return QDialog::eventFilter(watched, event);
}

bool FrmAddress::AddressSave()
{
    try {
        // Built from the boxes alone, not from CurrentAddress, so that only what is on screen is
        // written.
        AddressRecord a;
        a.AddressId = AddressId;
        a.Version = m_version;
        a.AddressLine1 = box("txtAddressLine1")->text();
        a.AddressLine2 = box("txtAddressLine2")->text();
        a.City = box("txtCity")->text();
        a.State = box("txtState")->text();
        a.Country = box("TxtCountry")->text();
        a.ContactName = box("txtContactName")->text();
        a.Postcode = box("TxtPostcode")->text();
        a.PhoneNumber = box("TxtPhoneNumber")->text();
        a.FaxNumber = box("txtFaxnumber")->text();
        a.Email = box("txtemail")->text();
        // For a new address this is the new key. A second save then updates that row instead of
        // adding another, and the opener reads the key back.
        AddressId = AddressWrite(a);
        DataChanged = true;
        return true;
    } catch (...) {
        // OthersChangeReport gets the first chance to report the failure; only when it returns
        // false is the general error ADR005 shown.
        if (!OthersChangeReport())
            ErrorReport(QString(), QString(), 0, QStringLiteral("ADR005"));
        return false;
    }
}

void FrmAddress::CmdOk_Click()
{
    try {
        // With nothing typed, OK closes without writing, and DataChanged keeps its value.
        if (FieldsChanged) {
            // A failed save has been reported; the window stays with what was typed.
            if (!AddressSave())
                return;
            FieldsChanged = false;
        }
        accept();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("ADR002"));
    }
}

void FrmAddress::CmdHelp_Click()
{
    try {
        HelpKeySend(this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("ADR001"));
    }
}

void FrmAddress::reject()
{
    try {
        // The save callback clears FieldsChanged only after a successful save and returns false
        // when the save fails. The discard callback drops the changes by clearing the flag.
        const bool close = FormParts::changesSettled(
            FieldsChanged,
            [this] {
                if (!AddressSave())
                    return false;
                FieldsChanged = false;
                return true;
            },
            [this] { FieldsChanged = false; });
        // The dialog is closed only when changesSettled returns true.
        if (close)
            QDialog::reject();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("ADR007"));
    }
}
