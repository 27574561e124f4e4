/*
 * A modal dialog that edits one product, held in the shared CurrentProduct record. The constructor
 * builds the boxes and opens the Products table. ProductNew or ProductPick then fills the boxes
 * and runs exec, so both return only once the window has closed. OK validates the boxes into
 * CurrentProduct and writes it inside one workspace transaction. Cancel, Esc and the close box all
 * reach reject, which settles unsaved changes first. FieldsChanged tracks edits made in the
 * window, and m_filling keeps the window's own filling of the boxes from counting as an edit.
 * DataChanged tells the opener whether to refill its list.
 */
#include "FrmProducts.h"
#include "CompanyDetails.h"
#include "Products.h"
#include "database/DbError.h"
#include "database/company/CompanyDatabase.h"
#include "platform/Formats.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "shell/FrmHistory.h"
#include "shell/FormParts.h"
#include "shell/Errors.h"
#include "shell/Startup.h"
#include "shell/System.h"
#include "shell/ValidationRoutines.h"
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using FormParts::WaitCursor;

namespace {
constexpr long kHelpContext = 230;

// Makes a length-limited box and its buddy label, and puts only the label in column 0 of the row;
// the caller places the box itself, because the name box spans two columns and the others take
// one.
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
}

FrmProducts::FrmProducts(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmProducts"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    HelpService::setContext(this, kHelpContext);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("FraProducts"));
    auto* grid = new QGridLayout(frame);
    txtProductName = entry(frame, grid, 0, "txtProductName", "Name:", 50);
    grid->addWidget(txtProductName, 0, 1, 1, 2);
    txtProductRef = entry(frame, grid, 1, "txtProductRef", "Reference:", 12);
    grid->addWidget(txtProductRef, 1, 1);
    auto* cmdDefault = new QPushButton(QStringLiteral("&Default"), frame);
    cmdDefault->setObjectName(QStringLiteral("CmdDefault"));
    // Keeps this button from becoming the dialog's default when it takes the focus.
    cmdDefault->setAutoDefault(false);
    grid->addWidget(cmdDefault, 1, 2);
    TxtUnitPrice = entry(frame, grid, 2, "TxtUnitPrice", "Price:", 13);
    TxtUnitPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TxtUnitPrice->setToolTip(QStringLiteral("Price "));
    grid->addWidget(TxtUnitPrice, 2, 1);
    ChkTaxable = new QCheckBox(QStringLiteral("Charge &Tax?"), frame);
    ChkTaxable->setObjectName(QStringLiteral("ChkTaxable"));
    ChkTaxable->setLayoutDirection(Qt::RightToLeft);   // caption left of the box
    grid->addWidget(ChkTaxable, 2, 2, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    // Room for a full-length name; the reference and price boxes share that width.
    txtProductName->setMinimumWidth(fontMetrics().horizontalAdvance(QString(36, QLatin1Char('M'))));

    auto* layout = new QVBoxLayout(this);
    // The dialog's size follows the layout's size hint, so the user cannot resize it; this matches
    // the fixed-size window hint set above.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(frame);
    QHBoxLayout* row = FormParts::okCancelHelpRow(this);
    QPushButton* cmdHistory = FrmHistory::addButton(row, this);
    layout->addLayout(row);

    // The focus-in filter selects the text. textChanged also fires when ProductFieldsFill sets the
    // boxes, and m_filling keeps those changes out of FieldsChanged.
    for (QLineEdit* e : {txtProductName, txtProductRef, TxtUnitPrice}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_filling)
                FieldsChanged = true;
        });
    }
    ChkTaxable->installEventFilter(this);
    connect(ChkTaxable, &QCheckBox::toggled, this, &FrmProducts::ChkTaxable_Click);
    connect(cmdDefault, &QPushButton::clicked, this, &FrmProducts::CmdDefault_Click);

    setTabOrder(txtProductName, txtProductRef);
    setTabOrder(txtProductRef, cmdDefault);
    setTabOrder(cmdDefault, TxtUnitPrice);
    setTabOrder(TxtUnitPrice, ChkTaxable);
    setTabOrder(ChkTaxable, cmdHistory);
    connect(cmdHistory, &QPushButton::clicked, this, &FrmProducts::CmdHistory_Click);

    // Load.
    try {
        setWindowTitle(QStringLiteral("Products/Services"));
        const QString tax = CompanyDetails.TaxHeading.isEmpty() ? QStringLiteral("GST") : CompanyDetails.TaxHeading;
        ChkTaxable->setText(QStringLiteral("Charge ") + tax + QLatin1Char('?'));
        LabelsBackColorSet(this);
        // When the open fails, the error is reported and the window is still built, with
        // ProductsTable left empty; ProductSave then throws before it starts a transaction.
        if (!CompanyDb)
            throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
        ProductsTable = CompanyDb->OpenRecordset(QStringLiteral("Products"), dbOpenTable);
        StandardButtonsSetup(this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD005"));
    }

    // These buttons come from okCancelHelpRow and are found by name. They are connected outside
    // the try, so they still work when loading failed.
    connect(findChild<QPushButton*>(QStringLiteral("CmdOk")), &QPushButton::clicked, this, &FrmProducts::CmdOk_Click);
    // close() reaches reject() through the dialog's close event, so Cancel asks about unsaved
    // changes just as Esc does.
    connect(findChild<QPushButton*>(QStringLiteral("CmdCancel")), &QPushButton::clicked, this, &QWidget::close);
    connect(findChild<QPushButton*>(QStringLiteral("CmdHelp")), &QPushButton::clicked, this, &FrmProducts::CmdHelp_Click);
}

FrmProducts::~FrmProducts() = default;

void FrmProducts::ProductNew()
{
    try {
        setWindowTitle(QStringLiteral("Product - New Product"));
        EditMode = Mode::New;
        ProductInitialize();
        ProductShow();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD012"));
    }
}

void FrmProducts::ProductPick(long productId)
{
    try {
        // Cleared first, so an id that is not found leaves the opener's flag false. -99 is the id
        // a pick list holds when nothing was picked.
        DataChanged = false;
        if (productId != -99 && ProductGet(productId)) {
            EditMode = Mode::Existing;
            ProductShow();
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD011"));
    }
}

void FrmProducts::ProductShow()
{
    // When filling fails, the error has been reported and the window is not shown at all.
    if (ProductFieldsFill())
        exec();
}

bool FrmProducts::ProductFieldsFill()
{
    try {
        m_filling = true;
        // Reads from a copy: setChecked below runs ChkTaxable_Click, which writes to
        // CurrentProduct.
        const ProductRecord p = CurrentProduct;
        txtProductRef->setText(p.ProductRef);
        txtProductName->setText(p.ProductName);
        TxtUnitPrice->setText(Formats::standard(p.UnitPrice));
        ChkTaxable->setChecked(p.Taxable);
        m_filling = false;
        // Both flags start clear once the boxes match the record.
        FieldsChanged = false;
        DataChanged = false;
    } catch (...) {
        m_filling = false;
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD010"));
        return false;
    }
    return true;
}

void FrmProducts::showEvent(QShowEvent* event)
{
    // Only for a show made by the program, such as exec, and not for one the window system sends.
    // It centres the dialog on the opener's top-level window.
    if (!event->spontaneous()) {
        if (parentWidget())
            move(parentWidget()->window()->geometry().center() - rect().center());
        txtProductName->setFocus();
    }
    QDialog::showEvent(event);
}

bool FrmProducts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ChkTaxable) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter ticks the box rather than pressing OK.
                ChkTaxable->toggle();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed the cursor.
        auto* edit = static_cast<QLineEdit*>(watched);
        // Deferred to the event loop, so the selection is made after the mouse press that gave the
        // focus has placed the cursor.
        QTimer::singleShot(0, edit, [edit] { System::TextSelectAll(edit); });
    }
    return QDialog::eventFilter(watched, event);
}

void FrmProducts::ChkTaxable_Click()
{
    try {
        // The tick is copied to the record at once, while the text boxes are copied only by
        // ProductValidate.
        CurrentProduct.Taxable = ChkTaxable->isChecked();
        if (!m_filling)
            FieldsChanged = true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD001"));
    }
}

void FrmProducts::CmdDefault_Click()
{
    try {
        const QString proposal = ProductDefaultRef(txtProductName->text(), CurrentProduct.ProductId);
        // An empty proposal leaves the reference box as it is.
        if (!proposal.isEmpty())
            txtProductRef->setText(proposal);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD003"));
    }
}

bool FrmProducts::ProductValidate()
{
    try {
        // Kept as typed: unlike customer references, product references keep their case.
        const QString ref = txtProductRef->text().trimmed();
        if (ref.isEmpty()) {
            UserInfo(QStringLiteral("You must enter a unique Product Reference"));
            txtProductRef->setFocus();
            return false;
        }
        // Checks run in this order: reference, name, uniqueness, then price. A later failure
        // leaves the reference and name already copied into CurrentProduct.
        CurrentProduct.ProductRef = ref;
        if (txtProductName->text().trimmed().isEmpty()) {
            UserInfo(QStringLiteral("You must enter a Product Name"));
            txtProductName->setFocus();
            return false;
        }
        // The name is checked trimmed but stored as typed.
        CurrentProduct.ProductName = txtProductName->text();
        bool unchecked = false;
        // True means another product holds this reference. unchecked means the check itself could
        // not be made.
        if (ProductRefTaken(ref, CurrentProduct.ProductId, &unchecked)) {
            ErrorReport(QStringLiteral("Product Reference must be a unique value"));
            txtProductRef->setFocus();
            return false;
        }
        if (unchecked) {
            txtProductRef->setFocus();   // the failure has been reported; an unchecked reference is not saved
            return false;
        }
        double price = 0;
        if (!ValidationRoutines::NumericValidate(TxtUnitPrice, false, &price)) {
            TxtUnitPrice->setFocus();
            return false;
        }
        // The price reaches the record only when it parses.
        CurrentProduct.UnitPrice = price;
        return true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD006"));
        return false;
    }
}

bool FrmProducts::ProductSave()
{
    WaitCursor wait;
    if (!ProductValidate())
        return false;
    // Marks that a transaction is open, so the cleanup below rolls back only one this call began.
    bool began = false;
    try {
        if (!ProductsTable)
            throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
        CompanyWorkspace->BeginTrans();
        began = true;
        // Set before the write, so the opener refills even when the write then fails.
        DataChanged = true;
        // With true the existing row is updated, otherwise a row is added; the key returned is the
        // row's id.
        const long key = ProductWrite(*ProductsTable, CurrentProduct, EditMode == Mode::Existing);
        CompanyWorkspace->CommitTrans();
        began = false;
        FieldsChanged = false;
        // A second save of the same window edits this row instead of adding another.
        CurrentProduct.ProductId = key;
        EditMode = Mode::Existing;
        return true;
    } catch (const DbError& e) {
        // OthersChangeReport first gets the chance to explain the failure; the generic PRD007
        // message appears only when it returns false.
        if (e.number() == DbErr::RecordDeleted)
            ErrorReport(QStringLiteral("This product no longer exists, so your changes were not saved."),
                        QStringLiteral("ProductSave"));
        else if (!OthersChangeReport())
            ErrorReport(QString(), QString(), 0, QStringLiteral("PRD007"));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD007"));
    }
    try {
        // Reached only after a failure, since success returns above. It drops a half-made edit on
        // the table, then rolls back any transaction still open.
        if (ProductsTable && ProductsTable->editing())
            ProductsTable->CancelUpdate();
        if (began)
            CompanyWorkspace->Rollback();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD007"));
    }
    return false;
}

bool FrmProducts::ProductDelete(long productId)
{
    try {
        // As it stands before the question: a change made while it is asked refuses the delete.
        if (!ProductGet(productId))
            return false;
        const ProductRecord asked = CurrentProduct;
        if (ConfirmAsk(QStringLiteral("Are you sure you want to delete this Product ?")) != Msg::Yes)
            return false;
        DataChanged = true;
        // The version and reference taken before the question are what the delete is checked
        // against.
        ProductRowDelete(productId, asked.Version, asked.ProductRef);
        return true;
    } catch (...) {
        if (OthersChangeReport())
            return false;
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD013"));
        return false;
    }
}

void FrmProducts::CmdOk_Click()
{
    try {
        // accept closes with Accepted and bypasses reject, so no unsaved-changes question follows
        // a good save.
        if (ProductSave()) {
            DataChanged = true;
            accept();
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD004"));
    }
}

void FrmProducts::CmdHistory_Click()
{
    // A product id of 0 is treated as not yet saved, just as New mode is.
    if (EditMode != Mode::Existing || CurrentProduct.ProductId == 0) {
        UserInfo(QStringLiteral("A new product has no history yet."), QStringLiteral("History"));
        return;
    }
    // A false result leaves the product and the boxes as they are.
    if (!FrmHistory::showRecord(this, QStringLiteral("Products"), CurrentProduct.ProductId,
                                QStringLiteral("Product ") + CurrentProduct.ProductRef.trimmed()))
        return;
    // An undo may have changed this product, or taken it away.
    DataChanged = true;
    // Re-read in case an undo changed the product. DataChanged is set again, because
    // ProductFieldsFill clears it.
    if (ProductGet(CurrentProduct.ProductId)) {
        ProductFieldsFill();
        DataChanged = true;
    } else {
        // The product is gone. done closes the window directly, without reject's question about
        // changes.
        done(QDialog::Rejected);
    }
}

void FrmProducts::CmdHelp_Click()
{
    HelpKeySend(this);
}

void FrmProducts::reject()
{
    try {
        // When the boxes hold changes, the user may save them (ProductSave), discard them (the
        // second callback clears both flags, so the opener does not refill), or stay; the window
        // closes only when this returns true.
        const bool close = FormParts::changesSettled(FieldsChanged, [this] { return ProductSave(); },
                                                     [this] {
                                                         DataChanged = false;
                                                         FieldsChanged = false;
                                                     });
        if (close)
            QDialog::reject();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRD014"));
    }
}
