/*
 * A modal window that creates or edits one customer. CustomerNew or CustomerPick loads
 * CurrentCustomer, CustomerFieldsFill copies it into the boxes and labels, and exec shows the
 * window. The payment-term and address buttons change CurrentCustomer directly, but the text boxes
 * are read back only by CustomerValidate, which runs when CustomerSave writes through
 * CustomersTable inside a workspace transaction. FieldsChanged marks unsaved edits and decides
 * whether closing must settle them; DataChanged is set when the window has written to the
 * database. Picking a term and editing an address go through the callables pickPaymentTerm and
 * editAddress, which the constructor sets.
 */
#include "frmCustomers.h"
#include "FrmPick.h"
#include "Address.h"
#include "Customers.h"
#include "FrmAddress.h"
#include "database/DbError.h"
#include "database/company/CompanyDatabase.h"
#include "platform/Formats.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/ValueLabels.h"
#include "shell/FrmHistory.h"
#include "shell/FormParts.h"
#include "shell/Errors.h"
#include "shell/Startup.h"
#include "shell/System.h"
#include "shell/ValidationRoutines.h"
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <tuple>

using FormParts::WaitCursor;

namespace {
constexpr long kHelpContext = 240;

// Creates a length-limited line edit and puts its caption in column 0 of the given row. The caller
// places the edit itself, because spans and widths differ from row to row. The caption also
// becomes the edit's accessible name.
QLineEdit* entry(QWidget* parent, QGridLayout* grid, int row, const char* name, const char* caption, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    FormParts::entryLimit(edit, maxLength);
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setBuddy(edit);
    edit->setAccessibleName(label->text());
    grid->addWidget(label, row, 0);
    return edit;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, these buttons never become the dialog's default when they get focus,
    // so Enter is left to the dialog's own default button.
    b->setAutoDefault(false);
    return b;
}

// An address or contact block that keeps its size whatever it shows, so the window does too.
QLabel* blockLabel(QWidget* parent, const char* name, const QString& caption, int lines)
{
    QLabel* l = FormParts::textBlock(parent, name, lines, 30);
    ValueLabels::captionSet(l, caption);
    return l;
}
}

frmCustomers::frmCustomers(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCustomers"));
    // Only a title, system menu and close button, with no minimise or maximise buttons. Together
    // with the fixed-size layout below, this means the window cannot be resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    HelpService::setContext(this, kHelpContext);

    // A list of its own, so the customer list behind this window stays as it is.
    pickPaymentTerm = [this](long& id, QString& text) {
        FrmPick terms(this);
        terms.PickItems(8, true);
        // ItemId -99 means nothing was picked. The false result makes CmdPterms_Click keep the
        // current term.
        if (terms.ItemId == -99)
            return false;
        id = terms.ItemId;
        text = terms.ItemText;
        return true;
    };
    // Returns whatever address id the address window ends with. The click handlers store that id
    // even when it equals the old one.
    editAddress = [this](long addressId, const QString& caption) {
        FrmAddress address(this);
        address.AddressId = addressId;
        address.setWindowTitle(caption);
        address.exec();
        return address.AddressId;
    };

    // Name, reference, payment term and amounts.
    auto* frame1 = new QGroupBox(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame1);
    txtCustomerName = entry(frame1, grid, 0, "txtCustomerName", "Customer Name:", 50);
    grid->addWidget(txtCustomerName, 0, 1, 1, 3);
    txtCustomerRef = entry(frame1, grid, 1, "txtCustomerRef", "Customer Reference:", 12);
    grid->addWidget(txtCustomerRef, 1, 1);
    auto* cmdDefault = button(frame1, "CmdDefault", QStringLiteral("&Default"));
    grid->addWidget(cmdDefault, 1, 2, Qt::AlignLeft);
    auto* cmdPterms = button(frame1, "CmdPterms", QStringLiteral("&Payment Terms:"));
    grid->addWidget(cmdPterms, 2, 0);
    LblPterm = new QLabel(frame1);
    LblPterm->setObjectName(QStringLiteral("LblPterm"));
    ValueLabels::captionSet(LblPterm, QStringLiteral("Payment Terms"));
    LblPterm->setFrameShape(QFrame::Panel);
    LblPterm->setFrameShadow(QFrame::Sunken);
    grid->addWidget(LblPterm, 2, 1, 1, 3);
    txtCreditLimit = entry(frame1, grid, 3, "txtCreditLimit", "Credit Limit:", 12);
    txtCreditLimit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(txtCreditLimit, 3, 1);
    txtDiscount = entry(frame1, grid, 4, "txtDiscount", "Discount%:", 5);
    txtDiscount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(txtDiscount, 4, 1);
    grid->setColumnStretch(3, 1);
    // Room for a full-length reference and amount; the name box spans the frame.
    const int boxWidth = fontMetrics().horizontalAdvance(QString(14, QLatin1Char('M')));
    for (QLineEdit* e : {txtCustomerRef, txtCreditLimit, txtDiscount})
        e->setFixedWidth(boxWidth);

    // The two address blocks side by side.
    auto* frame3 = new QGroupBox(this);
    frame3->setObjectName(QStringLiteral("Frame3"));
    auto* blocks = new QHBoxLayout(frame3);
    auto* cmdBilladdress = button(frame3, "CmdBilladdress", QStringLiteral("&Billing Address"));
    LblBillingAddress = blockLabel(frame3, "LblBillingAddress", QStringLiteral("Billing Address"), 6);
    LblBillingContact = blockLabel(frame3, "LblBillingContact", QStringLiteral("Billing Contact"), 4);
    auto* cmdShipAddress = button(frame3, "CmdShipAddress", QStringLiteral("&Shipping Address"));
    lblShippingAddress = blockLabel(frame3, "lblShippingAddress", QStringLiteral("Shipping Address"), 6);
    LblShippingContact = blockLabel(frame3, "LblShippingContact", QStringLiteral("Shipping Contact"), 4);
    // Each column gets stretch 1, so the billing and shipping blocks share the frame's width
    // equally.
    for (auto [b, address, contact] : {std::tuple{cmdBilladdress, LblBillingAddress, LblBillingContact},
                                      std::tuple{cmdShipAddress, lblShippingAddress, LblShippingContact}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(b, 0, Qt::AlignLeft);
        column->addWidget(address);
        column->addWidget(contact);
        blocks->addLayout(column, 1);
    }

    auto* layout = new QVBoxLayout(this);
    // SetFixedSize makes the dialog exactly as large as its layout asks, so it grows or shrinks
    // with its contents and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(frame1);
    layout->addWidget(frame3);
    QHBoxLayout* row = FormParts::okCancelHelpRow(this);
    QPushButton* cmdHistory = FrmHistory::addButton(row, this);
    layout->addLayout(row);

    // Each box marks FieldsChanged on any text change except while CustomerFieldsFill is loading
    // it. Each box also gets this window's event filter, which selects all of its text on focus.
    for (QLineEdit* e : {txtCustomerName, txtCustomerRef, txtCreditLimit, txtDiscount}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_filling)
                FieldsChanged = true;
        });
    }
    // Letters typed or pasted into the reference become capitals.
    connect(txtCustomerRef, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = txtCustomerRef->cursorPosition();
            txtCustomerRef->setText(upper);
            txtCustomerRef->setCursorPosition(pos);
        }
    });
    connect(cmdDefault, &QPushButton::clicked, this, &frmCustomers::CmdDefault_Click);
    connect(cmdPterms, &QPushButton::clicked, this, &frmCustomers::CmdPterms_Click);
    connect(cmdBilladdress, &QPushButton::clicked, this, &frmCustomers::CmdBilladdress_Click);
    connect(cmdShipAddress, &QPushButton::clicked, this, &frmCustomers::CmdShipAddress_Click);
    connect(cmdHistory, &QPushButton::clicked, this, &frmCustomers::CmdHistory_Click);

    // Load.
    try {
        LabelsBackColorSet(this);
        // Every customer is opened as a dynaset, which CustomerSave writes through. If opening
        // fails, CustomersTable stays unset and CustomerSave later refuses with a NotOpen error.
        CustomersTable = CompanyDatabase::openDb().OpenRecordset(QStringLiteral("SELECT * FROM Customers "), dbOpenDynaset);
        StandardButtonsSetup(this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS010"));
    }

    // The OK, Cancel and Help buttons are found by object name rather than kept from the row built
    // above.
    auto* ok = findChild<QPushButton*>(QStringLiteral("CmdOk"));
    auto* cancel = findChild<QPushButton*>(QStringLiteral("CmdCancel"));
    auto* help = findChild<QPushButton*>(QStringLiteral("CmdHelp"));
    connect(ok, &QPushButton::clicked, this, &frmCustomers::CmdOk_Click);
    // For a QDialog, close ends in reject(), as do Esc and the title-bar close button, so every
    // way out goes through the unsaved-changes handling in reject.
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(help, &QPushButton::clicked, this, &frmCustomers::CmdHelp_Click);

    // The tab order follows this list; setTabOrder chains each widget to the one after it.
    QWidget* order[] = {txtCustomerName, txtCustomerRef, cmdDefault,     cmdPterms, txtCreditLimit, txtDiscount,
                        cmdBilladdress,  cmdShipAddress, cmdHistory,     ok,        cancel,         help};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

frmCustomers::~frmCustomers() = default;

void frmCustomers::CustomerNew()
{
    try {
        setWindowTitle(QStringLiteral("Customer - New Customer"));
        EditMode = Mode::New;
        // CurrentCustomer is emptied, so the boxes start blank and the first save adds a row
        // rather than editing one.
        CustomerInitialize();
        CustomerFieldsFill();
        exec();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS015"));
    }
}

void frmCustomers::CustomerPick(long CustomerId)
{
    try {
        // When the customer cannot be loaded, the window is never shown.
        if (!CustomerGet(CustomerId))
            return;
        DataChanged = false;
        EditMode = Mode::Existing;
        setWindowTitle(QStringLiteral("Customer - ") + CurrentCustomer.CustomerName);
        CustomerFieldsFill();
        exec();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS002"));
    }
}

void frmCustomers::AddressShow(long addressId, QLabel* address, QLabel* contact)
{
    const AddressBlocks blocks = AddressBlocksGet(addressId);
    address->setText(blocks.address);
    contact->setText(blocks.contact);
}

void frmCustomers::CustomerFieldsFill()
{
    // While m_filling is set, the textChanged handlers leave FieldsChanged alone. It is cleared
    // after the try block, so a failed fill does not leave it set.
    m_filling = true;
    try {
        const CustomerRecord c = CurrentCustomer;
        txtCustomerRef->setText(c.CustomerRef);
        txtCustomerName->setText(c.CustomerName);
        txtCreditLimit->setText(Formats::standard(c.CreditLimit));
        txtDiscount->setText(Formats::plain(c.Discount));
        // The label shows the payment term's text, looked up in PaymentTerms by the customer's
        // PtermId.
        LblPterm->setText(System::FieldLookup(QStringLiteral("PaymentTerms"), QStringLiteral("PaymentTerm"),
                                              QStringLiteral("PtermID"), qlonglong(c.PtermId))
                              .toString());
        AddressShow(c.BillingAddressId, LblBillingAddress, LblBillingContact);
        AddressShow(c.ShippingAddressId, lblShippingAddress, LblShippingContact);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS001"));
    }
    m_filling = false;
    // Both flags are cleared after filling, so a freshly loaded window counts as unchanged.
    DataChanged = false;
    FieldsChanged = false;
}

void frmCustomers::showEvent(QShowEvent* event)
{
    // This runs only for shows that the program asks for, not for ones the window system sends,
    // such as restoring from minimised. The window is centred on its screen and the focus goes to
    // the name box.
    if (!event->spontaneous()) {
        if (QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        txtCustomerName->setFocus();
    }
    QDialog::showEvent(event);
}

bool frmCustomers::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed the cursor.
        auto* edit = static_cast<QLineEdit*>(watched);
        QTimer::singleShot(0, edit, [edit] { System::TextSelectAll(edit); });
    }
    return QDialog::eventFilter(watched, event);
}

void frmCustomers::CmdDefault_Click()
{
    try {
        // The proposal uses the name as currently typed, not the saved one. The customer's own id
        // keeps its current reference from clashing, and an empty proposal leaves the box
        // unchanged.
        const QString proposal = CustomerDefaultRef(txtCustomerName->text(), CurrentCustomer.CustomerId);
        if (!proposal.isEmpty())
            txtCustomerRef->setText(proposal);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS006"));
    }
}

void frmCustomers::CmdPterms_Click()
{
    try {
        long id = -99;
        QString text;
        // A result of -99 is ignored like a cancel. FieldsChanged is set only when the id or the
        // text differs from what is already held and shown.
        if (pickPaymentTerm && pickPaymentTerm(id, text) && id != -99) {
            if (id != CurrentCustomer.PtermId || text != LblPterm->text())
                FieldsChanged = true;
            CurrentCustomer.PtermId = id;
            LblPterm->setText(text);
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS008"));
    }
}

void frmCustomers::CmdBilladdress_Click()
{
    try {
        // The shown text is compared before and after, because the address window can change the
        // contents of an address while keeping its id.
        const QString before = LblBillingAddress->text() + LblBillingContact->text();
        const long id = editAddress(CurrentCustomer.BillingAddressId,
                                    txtCustomerName->text().trimmed() + QStringLiteral(" - Billing Address"));
        if (id != CurrentCustomer.BillingAddressId)
            FieldsChanged = true;
        CurrentCustomer.BillingAddressId = id;
        AddressShow(id, LblBillingAddress, LblBillingContact);
        if (LblBillingAddress->text() + LblBillingContact->text() != before)
            FieldsChanged = true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS005"));
    }
}

void frmCustomers::CmdShipAddress_Click()
{
    try {
        // The same comparison as for the billing address, applied to the shipping blocks.
        const QString before = lblShippingAddress->text() + LblShippingContact->text();
        const long id = editAddress(CurrentCustomer.ShippingAddressId,
                                    txtCustomerName->text().trimmed() + QStringLiteral(" - Shipping Address"));
        if (id != CurrentCustomer.ShippingAddressId)
            FieldsChanged = true;
        CurrentCustomer.ShippingAddressId = id;
        AddressShow(id, lblShippingAddress, LblShippingContact);
        if (lblShippingAddress->text() + LblShippingContact->text() != before)
            FieldsChanged = true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS009"));
    }
}

bool frmCustomers::CustomerValidate()
{
    try {
        // An empty result from CustomerRefClean is refused before any other check.
        const QString ref = CustomerRefClean(txtCustomerRef->text());
        if (ref.isEmpty()) {
            UserInfo(QStringLiteral("You must enter a unique Customer Reference"));
            txtCustomerRef->setFocus();
            return false;
        }
        // CurrentCustomer takes each value as its check passes, so a failed validation can leave
        // earlier fields already copied in.
        CurrentCustomer.CustomerRef = ref;
        if (txtCustomerName->text().trimmed().isEmpty()) {
            UserInfo(QStringLiteral("You must enter a Customer Name"));
            txtCustomerName->setFocus();
            return false;
        }
        CurrentCustomer.CustomerName = txtCustomerName->text();
        bool unchecked = false;
        // unchecked becomes true when the clash count itself failed. In that case CustomerRefTaken
        // returns false and the next check stops the save.
        if (CustomerRefTaken(ref, CurrentCustomer.CustomerId, &unchecked)) {
            ErrorReport(QStringLiteral("Customer Reference must be a unique value"));
            txtCustomerRef->setFocus();
            return false;
        }
        if (unchecked) {
            txtCustomerRef->setFocus();   // the failure has been reported; an unchecked reference is not saved
            return false;
        }
        // Both amounts are checked, so the user sees every fault at once.
        bool valid = true;
        if (ValidationRoutines::PercentValidate(txtDiscount)) {
            CurrentCustomer.Discount = Formats::parseNumber(txtDiscount->text(), nullptr);
        } else {
            txtDiscount->setFocus();
            valid = false;
        }
        if (double limit = 0; ValidationRoutines::NumericValidate(txtCreditLimit, false, &limit)) {
            CurrentCustomer.CreditLimit = limit;
        } else {
            txtCreditLimit->setFocus();
            valid = false;
        }
        return valid;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS013"));
        return false;
    }
}

bool frmCustomers::CustomerSave()
{
    // WaitCursor is a local object, so the wait cursor covers validation and the write and ends on
    // every return.
    WaitCursor wait;
    if (!CustomerValidate())
        return false;
    // began records whether a transaction is open that the cleanup below must roll back.
    bool began = false;
    try {
        if (!CustomersTable || !CompanyWorkspace)
            throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
        CompanyWorkspace->BeginTrans();
        began = true;
        DataChanged = true;
        const long key = CustomerWrite(*CustomersTable, CurrentCustomer, EditMode == Mode::Existing);
        CompanyWorkspace->CommitTrans();
        began = false;
        FieldsChanged = false;
        // A second save of the same window edits this row instead of adding another.
        CurrentCustomer.CustomerId = key;
        EditMode = Mode::Existing;
        return true;
    } catch (const DbError& e) {
        // A vanished row gets its own message. For any other DbError, OthersChangeReport is asked
        // first, and only when it returns false are the error's number and text reported as
        // CUS012.
        if (e.number() == DbErr::RecordDeleted) {
            ErrorReport(QStringLiteral("This customer no longer exists, so your changes were not saved."),
                        QStringLiteral("CustomerSave"));
        } else if (!OthersChangeReport()) {
            ErrorReport(QString::number(e.number()) + QLatin1Char(' ') + e.description(),
                        QStringLiteral("CustomerSave"), 0, QStringLiteral("CUS012"));
        }
    } catch (...) {
        const ErrInfo err = currentError();
        ErrorReport(QString::number(err.number) + QLatin1Char(' ') + err.description, QStringLiteral("CustomerSave"),
                    0, QStringLiteral("CUS012"));
    }
    // Cleanup after any failure cancels a pending edit or add on the table first, then rolls back
    // the transaction, so nothing from this attempt is kept.
    try {
        if (CustomersTable && CustomersTable->editing())
            CustomersTable->CancelUpdate();
        if (began)
            CompanyWorkspace->Rollback();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS012"));
    }
    return false;
}

bool frmCustomers::CustomerDelete(long CustomerId)
{
    try {
        const long invoices = CustomerInvoiceCount(CustomerId);
        // Without the count, deleting could leave invoices pointing at a missing customer. The
        // failure has already been reported, so this just returns false.
        if (invoices < 0)
            return false;   // already reported: without the count, deleting could orphan invoices
        if (invoices > 0) {
            UserInfo(QStringLiteral("You can't delete customers who have invoices"));
            DataChanged = false;
            return false;
        }
        // As it stands before the question: a change made while it is asked refuses the delete.
        if (!CustomerGet(CustomerId))
            return false;
        const CustomerRecord asked = CurrentCustomer;
        if (ConfirmAsk(QStringLiteral("Are you sure you want to delete this customer ?")) != Msg::Yes)
            return false;
        CustomerRowDelete(CustomerId, asked.Version, asked.CustomerRef);
        DataChanged = true;
        return true;
    } catch (...) {
        // Any failure, from the invoice count to the delete, is first offered to
        // OthersChangeReport. CUS016 is reported only when that returns false.
        if (OthersChangeReport())
            return false;
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS016"));
        return false;
    }
}

void frmCustomers::CmdOk_Click()
{
    try {
        // The window closes only after a successful save. On failure it stays open with the boxes
        // as typed.
        if (CustomerSave()) {
            DataChanged = true;
            accept();
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS007"));
    }
}

void frmCustomers::CmdHistory_Click()
{
    // A customer id of 0 is treated like a new customer here.
    if (EditMode != Mode::Existing || CurrentCustomer.CustomerId == 0) {
        UserInfo(QStringLiteral("A new customer has no history yet."), QStringLiteral("History"));
        return;
    }
    // When showRecord returns false, nothing is reloaded and DataChanged is left as it was.
    if (!FrmHistory::showRecord(this, QStringLiteral("Customers"), CurrentCustomer.CustomerId,
                                QStringLiteral("Customer ") + CurrentCustomer.CustomerRef.trimmed()))
        return;
    // An undo may have changed this customer, or taken it away.
    if (CustomerGet(CurrentCustomer.CustomerId))
        CustomerFieldsFill();
    else
        done(QDialog::Rejected);
    // DataChanged is set whether the customer was reloaded or the window was closed because it no
    // longer exists.
    DataChanged = true;
}

void frmCustomers::CmdHelp_Click()
{
    HelpKeySend(this);
}

void frmCustomers::reject()
{
    try {
        // One application override cursor is undone before any question about unsaved changes can
        // appear.
        QApplication::restoreOverrideCursor();
        // changesSettled receives the unsaved-edits flag, a save action and a discard action. The
        // dialog closes only when it returns true; the discard action clears both flags.
        const bool close = FormParts::changesSettled(FieldsChanged, [this] { return CustomerSave(); },
                                                     [this] {
                                                         DataChanged = false;
                                                         FieldsChanged = false;
                                                     });
        if (close)
            QDialog::reject();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS011"));
    }
}
