/*
 * Modal dialog for entering a new invoice or editing a stored one: a customer panel, header boxes,
 * a line grid and totals. InvoiceNew or InvoicePick fills the window and then runs exec(). Opening
 * goes through InvoiceWindowClear, then InvoiceShow, then CustomerGet and CustomerShow. Edits call
 * ChangedSet and TotalsRecalc, which work on the shared CurrentInvoice, CurrentCustomer and
 * InvoiceLines records. EditMode (None, New, Opened) and m_readOnly decide what can be edited,
 * saved and printed. InvoiceSave validates the window, writes it through InvoiceWrite and reopens
 * the stored result, and closeEvent asks about unsaved changes before the dialog ends.
 */
#include "FrmInvoices.h"
#include "Invoice.h"
#include "InvoiceLineGrid.h"
#include "InvoiceStore.h"
#include "database/DbError.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/Customers.h"
#include "masterdata/FrmPick.h"
#include "masterdata/Products.h"
#include "payments/AccountBalance.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "platform/Formats.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/Money.h"
#include "shell/FrmHistory.h"
#include "shell/FormParts.h"
#include "shell/Openers.h"
#include "shell/Errors.h"
#include "shell/Startup.h"
#include "shell/System.h"
#include "shell/ValidationRoutines.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using FormParts::WaitCursor;
using FormParts::captioned;
using FormParts::valueLabel;

namespace {
// Help topic tied to this window in the constructor and used by helpAsked.
constexpr long kHelpContext = 400;
// Text that every money label shows after the window is cleared.
const QString kZero = QStringLiteral("$0.00");


// The editor's own look-up list, so a look-up never disturbs the invoice list behind it.
FrmPick& editorPickList()
{
    // The list is made on first use only, and later look-ups reuse the same list.
    if (!PickList)
        PickList = new FrmPick;   // lives as long as the program, like the one made at start-up
    return *PickList;
}

// Returns the ItemId the list holds after PickItems; callers treat -99 as nothing picked.
long lookUp(int itemType)
{
    FrmPick& list = editorPickList();
    list.PickItems(itemType, true);
    return list.ItemId;
}

}

// The menus are built before the client area because the grid is handed MnuLineActions, and
// FieldLengthsSet and InvoiceWindowClear need the grid, toolbar and menus already there. Any
// failure is reported as INV007 and leaves the window partly built.
FrmInvoices::FrmInvoices(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInvoices"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    HelpService::setContext(this, kHelpContext);

    // The pick functions are members so callers can check they are set; a missing one yields -99.
    pickCustomer = [] { return lookUp(4); };
    pickProduct = [] { return lookUp(5); };

    try {
        buildMenus();
        // Each toolbar button passes its key to ButtonClick.
        TbToolBar = FormParts::workToolbar(this, 1, [this](const QString& key) { ButtonClick(key); });

        buildClientArea();

        SbStatusBar = FormParts::workStatusBar(this);

        FormParts::workWindowLayout(this, findChild<QMenuBar*>(), TbToolBar, ClientArea, SbStatusBar);

        LabelsBackColorSet(this);
        FieldLengthsSet();
        InvoiceWindowClear();

        FormParts::takeMainWindowPlace(this);
        // Filtering the whole application lets eventFilter see key and focus events of every
        // widget in this window; the destructor removes the filter again.
        qApp->installEventFilter(this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV007"));
    }
}

FrmInvoices::~FrmInvoices() { qApp->removeEventFilter(this); }

void FrmInvoices::buildMenus()
{
    auto* menuBar = new QMenuBar(this);
    using FormParts::menuItem;
    MnuFile = menuBar->addMenu(QStringLiteral("&File"));
    MnuFile->setObjectName(QStringLiteral("MnuFile"));
    MnuSave = menuItem(MnuFile, "MnuSave", "&Save Invoice", QKeySequence(Qt::CTRL | Qt::Key_S));
    MnuFile->addSeparator();
    MnuPrint = menuItem(MnuFile, "MnuPrint", "&Print Invoice", QKeySequence(Qt::CTRL | Qt::Key_P));
    MnuPrintPreview = menuItem(MnuFile, "MnuPrintPreview", "Print Pre&view");
    MnuPickaProduct = menuItem(MnuFile, "MnuPickaProduct", "Pick a Pro&duct", QKeySequence(Qt::CTRL | Qt::Key_D));
    MnuPickaCustomer = menuItem(MnuFile, "MnuPickaCustomer", "Pick a Cu&stomer", QKeySequence(Qt::CTRL | Qt::Key_U));
    MnuHistory = menuItem(MnuFile, "MnuHistory", "Histor&y", QKeySequence(Qt::CTRL | Qt::Key_H));
    MnuFile->addSeparator();
    MnuHelp = menuItem(MnuFile, "MnuHelp", "&Help");
    MnuFile->addSeparator();
    MnuClose = menuItem(MnuFile, "MnuClose", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_E));

    MnuLineActions = menuBar->addMenu(QStringLiteral("&Lines"));
    MnuLineActions->setObjectName(QStringLiteral("MnuLineActions"));
    MnuDeleteThisLine = menuItem(MnuLineActions, "MnuDeleteThisLine", "&Delete Current Line",
                             QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    MnuInsertNewLineHere = menuItem(MnuLineActions, "MnuInsertNewLineHere", "&Insert New line ",
                                QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    MnuClearThisLine = menuItem(MnuLineActions, "MnuClearThisLine", "&Clear Current line");

    connect(MnuSave, &QAction::triggered, this, [this] { InvoiceSave(); });
    connect(MnuPrint, &QAction::triggered, this, &FrmInvoices::Print);
    connect(MnuPrintPreview, &QAction::triggered, this, &FrmInvoices::PrintPreview);
    // The preview is there whenever printing is.
    connect(MnuPrint, &QAction::changed, MnuPrintPreview, [this] { MnuPrintPreview->setEnabled(MnuPrint->isEnabled()); });
    connect(MnuPickaProduct, &QAction::triggered, this, &FrmInvoices::ProductPick);
    connect(MnuPickaCustomer, &QAction::triggered, this, &FrmInvoices::InvoiceCustomerPick);
    connect(MnuHistory, &QAction::triggered, this, &FrmInvoices::HistoryShow);
    connect(MnuHelp, &QAction::triggered, this, &FrmInvoices::helpAsked);
    connect(MnuClose, &QAction::triggered, this, &QWidget::close);
    // Delete and clear act on the grid's current line, and insert works where the grid puts it.
    connect(MnuDeleteThisLine, &QAction::triggered, this, [this] { m_grid->LineDelete(m_grid->CurrentLine()); });
    connect(MnuInsertNewLineHere, &QAction::triggered, this, [this] { m_grid->LineInsert(); });
    connect(MnuClearThisLine, &QAction::triggered, this, [this] { m_grid->LineClear(m_grid->CurrentLine()); });
}

// Stacks four panels: customer, invoice header, lines and totals. Only the lines panel gets
// stretch, so resizing grows the grid alone.
void FrmInvoices::buildClientArea()
{
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    auto* area = new QVBoxLayout(ClientArea);
    area->setContentsMargins(6, 4, 6, 4);
    area->setSpacing(4);

    QFrame* fraCustomer = FormParts::panel(ClientArea, "fraCustomer");
    {
        auto* g = new QGridLayout(fraCustomer);
        g->setContentsMargins(6, 4, 6, 4);
        g->setVerticalSpacing(3);
        LblCustomerRef = valueLabel(fraCustomer, "LblCustomerRef", false);
        LblCustomerName = valueLabel(fraCustomer, "LblCustomerName", false);
        LblPaymentTerms = valueLabel(fraCustomer, "LblPaymentTerms", false);
        LblAccountBalance = valueLabel(fraCustomer, "LblAccountBalance", true);
        LblCreditLimit = valueLabel(fraCustomer, "LblCreditLimit", true);
        captioned(g, 0, 0, QStringLiteral("Cust Ref:"), LblCustomerRef);
        captioned(g, 0, 2, QStringLiteral("Customer  Name:"), LblCustomerName, 3);
        captioned(g, 1, 0, QStringLiteral("Terms:"), LblPaymentTerms);
        captioned(g, 1, 2, QStringLiteral("Account Balance:"), LblAccountBalance);
        captioned(g, 1, 4, QStringLiteral("Credit Limit:"), LblCreditLimit);
        g->setColumnStretch(1, 2);
        g->setColumnStretch(3, 2);
        g->setColumnStretch(5, 2);
    }

    QFrame* fraInvoice = FormParts::panel(ClientArea, "fraInvoice");
    {
        auto* g = new QGridLayout(fraInvoice);
        g->setContentsMargins(6, 4, 6, 4);
        g->setVerticalSpacing(3);
        TxtInvoiceNumber = new QLineEdit(fraInvoice);
        TxtInvoiceNumber->setObjectName(QStringLiteral("TxtInvoiceNumber"));
        TxtInvoiceDate = new QLineEdit(fraInvoice);
        TxtInvoiceDate->setObjectName(QStringLiteral("TxtInvoiceDate"));
        txtDiscount = new QLineEdit(fraInvoice);
        txtDiscount->setObjectName(QStringLiteral("txtDiscount"));
        FormParts::entryLimit(txtDiscount, 6);
        txtDiscount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ChkCalcTax = new QCheckBox(QStringLiteral("Calc tax?"), fraInvoice);
        ChkCalcTax->setObjectName(QStringLiteral("ChkCalcTax"));
        LblAmountPaid = valueLabel(fraInvoice, "LblAmountPaid", true);
        LblAmountDue = valueLabel(fraInvoice, "LblAmountDue", true);
        captioned(g, 0, 0, QStringLiteral("Invoice Number:"), TxtInvoiceNumber);
        captioned(g, 0, 2, QStringLiteral("Invoice Date:"), TxtInvoiceDate);
        captioned(g, 0, 4, QStringLiteral("Discount%"), txtDiscount);
        g->addWidget(ChkCalcTax, 1, 0, 1, 2);
        captioned(g, 1, 2, QStringLiteral("Amount Paid:"), LblAmountPaid);
        captioned(g, 1, 4, QStringLiteral("Amount Due:"), LblAmountDue);
        g->setColumnStretch(1, 2);
        g->setColumnStretch(3, 2);
        g->setColumnStretch(5, 2);
    }

    QFrame* fraLines = FormParts::panel(ClientArea, "fraLines");
    {
        auto* v = new QVBoxLayout(fraLines);
        v->setContentsMargins(4, 4, 4, 4);
        m_grid = new InvoiceLineGrid(fraLines);
        m_grid->setObjectName(QStringLiteral("LineGrid"));
        // The grid uses the Lines menu as its own line menu.
        m_grid->setLineMenu(MnuLineActions);
        v->addWidget(m_grid);
    }

    QFrame* FrmTotals = FormParts::panel(ClientArea, "FrmTotals");
    {
        auto* g = new QGridLayout(FrmTotals);
        g->setContentsMargins(6, 4, 6, 4);
        LblSubTotal = valueLabel(FrmTotals, "LblSubTotal", true);
        LblTotaltax = valueLabel(FrmTotals, "LblTotaltax", true);
        LblInvoiceTotal = valueLabel(FrmTotals, "LblInvoiceTotal", true);
        captioned(g, 0, 0, QStringLiteral("Sub Total:"), LblSubTotal);
        // captioned returns the caption label, which is kept so its text can become the company's
        // tax heading.
        LblTax = captioned(g, 0, 2, QStringLiteral("Tax:"), LblTotaltax);
        LblTax->setObjectName(QStringLiteral("LblTax"));
        captioned(g, 0, 4, QStringLiteral("Invoice Total:"), LblInvoiceTotal);
        for (int c : {1, 3, 5})
            g->setColumnStretch(c, 1);
    }

    area->addWidget(fraCustomer);
    area->addWidget(fraInvoice);
    area->addWidget(fraLines, 1);
    area->addWidget(FrmTotals);

    // The tax name of the company heads the tax column and the tax total.
    const QString taxName = CompanyDetails.TaxHeading;
    LblTax->setText(taxName + QLatin1Char(':'));
    m_grid->setTaxName(taxName);

    // textEdited fires only on typing, not on setText, so filling the boxes from a record does not
    // mark the invoice changed.
    connect(TxtInvoiceNumber, &QLineEdit::textEdited, this, &FrmInvoices::TxtInvoiceNumber_Change);
    connect(TxtInvoiceDate, &QLineEdit::textEdited, this, [this] { ChangedSet(true); });
    connect(txtDiscount, &QLineEdit::textEdited, this, &FrmInvoices::txtDiscount_Change);
    // clicked fires only on a user click, not on setChecked; InvoiceNew therefore calls
    // ChkCalcTax_Click itself.
    connect(ChkCalcTax, &QCheckBox::clicked, this, &FrmInvoices::ChkCalcTax_Click);
    connect(m_grid, &InvoiceLineGrid::textCellChanged, this, [this] { ChangedSet(true); });
    connect(m_grid, &InvoiceLineGrid::amountCellChanged, this, [this] {
        ChangedSet(true);
        // Totals are recomputed only while an invoice is new or opened, not while the window is
        // cleared.
        if (EditMode != Mode::None)
            TotalsRecalc();
    });
    connect(m_grid, &InvoiceLineGrid::lineInserted, this, [this] { ChangedSet(true); });
    connect(m_grid, &InvoiceLineGrid::lineDeleted, this, [this] {
        ChangedSet(true);
        // A deleted line always changes the totals, so they are recomputed at once.
        TotalsRecalc();
    });
    connect(m_grid, &InvoiceLineGrid::rowButtonClicked, this, &FrmInvoices::rowButtonClicked);
    connect(m_grid, &InvoiceLineGrid::currentLineChanged, this, [this](int row, int count) {
        FormParts::statusPanelSet(SbStatusBar, "ROWS", QStringLiteral("Line %1 of %2").arg(row + 1).arg(count));
    });
    // The three header boxes get this window as their own filter as well, so their focus events
    // reach eventFilter with the box as `watched`.
    for (QLineEdit* box : {TxtInvoiceNumber, TxtInvoiceDate, txtDiscount})
        box->installEventFilter(this);

    setTabOrder(TxtInvoiceNumber, TxtInvoiceDate);
    setTabOrder(TxtInvoiceDate, txtDiscount);
    setTabOrder(txtDiscount, ChkCalcTax);
    // Tabbing leaves the header at the grid's text edit box.
    setTabOrder(ChkCalcTax, m_grid->editBox(InvoiceLineGrid::Text));
}

// Text and taxable limits come from the column sizes of "Invoice Details". A text size of 0 or
// less leaves the grid's text length unlimited, and a taxable flag with no size gets 1.
void FrmInvoices::FieldLengthsSet()
{
    try {
        Database& db = CompanyDatabase::openDb();
        const int line = db.FieldSize(QStringLiteral("Invoice Details"), QStringLiteral("InvoiceLine"));
        if (line > 0)
            m_grid->setTextMaxLength(line);
        // A yes/no column has no declared size; its flag is one letter.
        const int taxable = db.FieldSize(QStringLiteral("Invoice Details"), QStringLiteral("taxable"));
        m_grid->setTaxableMaxLength(taxable > 0 ? taxable : 1);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV031"));
    }
    // Room for every invoice number in use: ten digits.
    FormParts::entryLimit(TxtInvoiceNumber, 10);
}

// Returns the window to Mode::None: empty grid, cleared labels, zero amounts, save, print and pick
// disabled, and the client area hidden until a new or opened invoice shows it.
void FrmInvoices::InvoiceWindowClear()
{
    try {
        EditMode = Mode::None;
        {
            // Blocking the grid's signals keeps its reset from reaching ChangedSet and
            // TotalsRecalc through the connections made in buildClientArea.
            const QSignalBlocker block(m_grid);
            m_grid->reset();
            m_grid->setLineTotal(0, kZero, 0);
        }
        m_filling = true;
        txtDiscount->setText(QStringLiteral("0"));
        m_filling = false;
        for (QLabel* l : {LblCustomerName, LblCustomerRef, LblCreditLimit, LblPaymentTerms})
            l->clear();
        for (QLabel* l : {LblAccountBalance, LblTotaltax, LblSubTotal, LblInvoiceTotal, LblAmountPaid, LblAmountDue}) {
            l->setText(kZero);
            AmountColourSet(l);
        }
        // toolButton may find no action for a key, so each result is checked before use.
        if (QAction* save = FormParts::toolButton(TbToolBar, "SAVE"))
            save->setEnabled(false);
        MnuSave->setEnabled(false);
        for (QAction* a : {MnuPrint, FormParts::toolButton(TbToolBar, "INV_PRINT"), MnuPickaCustomer, FormParts::toolButton(TbToolBar, "CUST_PICK")}) {
            if (a)
                a->setEnabled(false);
        }
        LineEditingEnable(false);
        ClientArea->hide();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV026"));
    }
}

// Enables or disables the Lines menu, its menu-bar entry, the three line commands and product
// picking together.
void FrmInvoices::LineEditingEnable(bool enabled)
{
    try {
        MnuLineActions->setEnabled(enabled);
        MnuLineActions->menuAction()->setEnabled(enabled);
        for (QAction* a : {MnuDeleteThisLine, MnuInsertNewLineHere, MnuClearThisLine})
            a->setEnabled(enabled);
        MnuPickaProduct->setEnabled(enabled);
        if (QAction* a = FormParts::toolButton(TbToolBar, "PROD_PICK"))
            a->setEnabled(enabled);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV040"));
    }
}

// Marks the invoice changed or saved. Saving is enabled only while changed. Printing is enabled
// only for an opened invoice with no unsaved changes, so a new invoice cannot be printed before
// its first save.
void FrmInvoices::ChangedSet(bool changed)
{
    try {
        // Nothing can change an invoice that has payments against it.
        if (changed && m_readOnly)
            return;
        MnuSave->setEnabled(changed);
        if (QAction* a = FormParts::toolButton(TbToolBar, "SAVE"))
            a->setEnabled(changed);
        const bool printable = !changed && EditMode == Mode::Opened;
        MnuPrint->setEnabled(printable);
        if (QAction* a = FormParts::toolButton(TbToolBar, "INV_PRINT"))
            a->setEnabled(printable);
        if (EditMode == Mode::Opened)
            FormParts::statusPanelSet(SbStatusBar, "ACTION", changed ? QStringLiteral("CHANGED") : QStringLiteral("OPENED"));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV036"));
    }
}

// Amount still owed: the grand total less payments, each passed through Money::cents before
// subtracting.
double FrmInvoices::amountDue() const
{
    return Money::cents(CurrentInvoice.GrandTotal) - Money::cents(CurrentInvoice.TotalPayments);
}

// Stores whether the caption carries the &C accelerator, so later calls of the no-argument form
// keep it. InvoiceNew passes true and InvoiceShow passes false.
void FrmInvoices::taxCaptionSet(bool accelerator)
{
    m_taxAccelerator = accelerator;
    taxCaptionSet();
}

// The caption names the rate that applies: the one the invoice carries while it is charged,
// else the company's current rate, which ticking the box charges.
void FrmInvoices::taxCaptionSet()
{
    // For example, an unticked invoice (rate 0) in a company charging 8 shows "at 8%".
    const double rate = CurrentInvoice.TaxRate > 0 ? CurrentInvoice.TaxRate : CompanyDetails.SalesTaxRate;
    ChkCalcTax->setText((m_taxAccelerator ? QStringLiteral("&Calculate ") : QStringLiteral("Calculate "))
                        + CompanyDetails.TaxHeading + QStringLiteral(" at ") + Formats::plain(rate) + QLatin1Char('%'));
}

// Fills the window for a new invoice and then runs the dialog modally. The wait cursor lives only
// in the inner block, so it is gone before exec() starts.
void FrmInvoices::InvoiceNew()
{
    try {
        {
            WaitCursor wait;
            setWindowTitle(QStringLiteral("Invoice -  New Invoice"));
            InvoiceInitialize();
            InvoiceWindowClear();
            MnuPickaCustomer->setEnabled(true);
            if (QAction* a = FormParts::toolButton(TbToolBar, "CUST_PICK"))
                a->setEnabled(true);
            LineEditingEnable(true);
            // -99 marks "no customer yet"; InvoiceValidate refuses to save while the invoice still
            // holds it.
            CurrentInvoice.CustomerId = -99;
            CurrentCustomer.CustomerId = -99;
            EditMode = Mode::New;

            m_filling = true;
            CurrentInvoice.InvoiceNumber = InvoiceNextNumber();
            // The offered number is remembered so takesNextNumber can tell whether the user kept
            // it.
            m_offeredNumber = CurrentInvoice.InvoiceNumber;
            TxtInvoiceNumber->setText(Formats::plain(CurrentInvoice.InvoiceNumber));
            CurrentInvoice.Discount = 0;
            txtDiscount->setText(QStringLiteral("0"));
            CurrentInvoice.InvoiceDate = QDate::currentDate();
            TxtInvoiceDate->setText(Formats::entryDate(CurrentInvoice.InvoiceDate));
            CurrentInvoice.TaxRate = CompanyDetails.SalesTaxRate;
            taxCaptionSet(true);
            m_filling = false;

            m_grid->LineGoTo(0);
            CustomerInitialize();
            // setChecked does not emit clicked, so the handler is called directly to set TaxRate
            // and recompute totals.
            ChkCalcTax->setChecked(true);
            ChkCalcTax_Click();
            ClientArea->show();
            // Filling the header counts as a change: a new invoice is unsaved until saved.
            ChangedSet(true);
            MnuPrint->setEnabled(false);
            if (QAction* a = FormParts::toolButton(TbToolBar, "INV_PRINT"))
                a->setEnabled(false);
        }
        TxtInvoiceNumber->setFocus();
        exec();
    } catch (...) {
        // Cleared here too, since an exception may have left it set while the header was being
        // filled.
        m_filling = false;
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV028"));
    }
}

// -99 means nothing was picked, so the dialog is not shown at all.
void FrmInvoices::InvoicePick(long InvoiceId)
{
    try {
        if (InvoiceId == -99)
            return;
        {
            WaitCursor wait;
            // The cursor block ends before exec(), so the wait cursor does not stay on for the
            // whole modal session.
            InvoiceOpen(InvoiceId);
        }
        exec();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV030"));
    }
}

// Only a stored invoice (Mode::Opened) has history to show. When showRecord returns false the
// window is left as it is; otherwise the invoice is reloaded.
void FrmInvoices::HistoryShow()
{
    if (EditMode != Mode::Opened) {
        UserInfo(QStringLiteral("A new invoice has no history yet."), QStringLiteral("History"));
        return;
    }
    const long id = CurrentInvoice.InvoiceId;
    if (!FrmHistory::showRecord(this, QStringLiteral("Invoices"), id,
                                QStringLiteral("Invoice ") + Formats::plain(CurrentInvoice.InvoiceNumber).trimmed()))
        return;
    // An undo may have changed this invoice, or taken it away: show it as it is now.
    InvoiceWindowClear();
    // If the invoice is gone, InvoiceShow returns false and the window stays cleared.
    if (InvoiceShow(id) && CustomerGet(CurrentInvoice.CustomerId))
        CustomerShow();
}

// Reloads the window from the database for InvoiceId. Failures are reported as INV041, and it
// returns true in every case.
bool FrmInvoices::InvoiceOpen(long InvoiceId)
{
    try {
        InvoiceWindowClear();
        if (InvoiceShow(InvoiceId) && CustomerGet(CurrentInvoice.CustomerId))
            CustomerShow();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV041"));
    }
    return true;
}

// InvoiceGet loads CurrentInvoice and InvoiceLines; the header boxes, then the grid rows, are
// filled from them. The invoice is then put in Mode::Opened with nothing changed.
bool FrmInvoices::InvoiceShow(long InvoiceId)
{
    try {
        WaitCursor wait;
        if (!InvoiceGet(InvoiceId))
            return false;
        // An issued invoice keeps the rate it was issued with, also after the company's rate
        // changes; only clearing and ticking the box again charges the current rate.
        ChkCalcTax->setChecked(CurrentInvoice.TaxRate > 0);
        taxCaptionSet(false);

        m_filling = true;
        TxtInvoiceNumber->setText(Formats::plain(CurrentInvoice.InvoiceNumber));
        txtDiscount->setText(Formats::plain(CurrentInvoice.Discount));
        TxtInvoiceDate->setText(Formats::entryDate(CurrentInvoice.InvoiceDate));
        m_filling = false;
        LblAmountPaid->setText(Formats::currency(CurrentInvoice.TotalPayments));
        LblAmountDue->setText(Formats::currency(amountDue()));
        AmountColourSet(LblAmountDue);

        // Stops at whichever is smaller, the stored line count or the lines actually loaded, and
        // adds grid rows until row i exists.
        for (int i = 0; i < CurrentInvoice.LineCount && i < int(InvoiceLines.size()); ++i) {
            while (m_grid->rowCount() <= i)
                m_grid->RowAdd();
            const InvoiceLineRecord& line = InvoiceLines[size_t(i)];
            m_grid->setCell(i, InvoiceLineGrid::Taxable, line.Taxable ? QStringLiteral("Y") : QStringLiteral("N"));
            m_grid->setCell(i, InvoiceLineGrid::Text, line.InvoiceLine);
            m_grid->setCell(i, InvoiceLineGrid::Quantity, line.Quantity != 0 ? Formats::plain(line.Quantity) : QString());
            m_grid->setCell(i, InvoiceLineGrid::Price, Formats::price(line.UnitPrice));
        }
        m_grid->LineGoTo(0);
        // A passing row check also runs TotalsRecalc, so the totals shown are recomputed from the
        // grid.
        RowsValidate();

        EditMode = Mode::Opened;
        for (QAction* a : {MnuPrint, FormParts::toolButton(TbToolBar, "INV_PRINT"), MnuPickaCustomer, FormParts::toolButton(TbToolBar, "CUST_PICK")}) {
            if (a)
                a->setEnabled(true);
        }
        LineEditingEnable(true);
        ClientArea->show();
        ChangedSet(false);
        return true;
    } catch (...) {
        m_filling = false;
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV020"));
        return false;
    }
}

// Shows the current customer and ties the invoice to it. A new invoice takes the customer's
// discount, applied through txtDiscount_Change because setText does not fire textEdited.
void FrmInvoices::CustomerShow()
{
    try {
        setWindowTitle(QStringLiteral("Invoice - ") + Formats::plain(CurrentInvoice.InvoiceNumber) + QLatin1Char(' ')
                       + CurrentCustomer.CustomerName);
        LblCreditLimit->setText(CurrentCustomer.CreditLimit == 0 ? QStringLiteral("No Credit Limit")
                                                                 : Formats::currency(CurrentCustomer.CreditLimit));
        if (EditMode == Mode::New) {
            CurrentInvoice.Discount = CurrentCustomer.Discount;
            txtDiscount->setText(Formats::plain(CurrentCustomer.Discount));
            txtDiscount_Change();
        }
        CurrentInvoice.CustomerId = CurrentCustomer.CustomerId;
        // Any payment against the invoice, including a negative total, locks the window for
        // editing.
        if (CurrentInvoice.TotalPayments != 0)
            ReadOnlySet();
        LblAccountBalance->setText(Formats::currency(AccountBalanceGet(CurrentCustomer.CustomerId)));
        AmountColourSet(LblAccountBalance);
        LblCustomerRef->setText(CurrentCustomer.CustomerRef);
        LblCustomerName->setText(CurrentCustomer.CustomerName);
        LblPaymentTerms->setText(CurrentCustomer.PaymentTerm);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV008"));
    }
}

// Disables every line edit and every button in the window except those on the toolbar, and sets
// m_readOnly so later ChangedSet(true) calls are ignored.
void FrmInvoices::ReadOnlySet()
{
    LineEditingEnable(false);
    for (QAction* a : {MnuPickaCustomer, FormParts::toolButton(TbToolBar, "CUST_PICK")}) {
        if (a)
            a->setEnabled(false);
    }
    for (QLineEdit* w : findChildren<QLineEdit*>())
        w->setEnabled(false);
    for (QAbstractButton* w : findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QToolBar*>(w->parentWidget()))
            w->setEnabled(false);
    }
    m_grid->setReadOnly(true);
    m_readOnly = true;
}

// Marks the invoice changed only when a customer was picked and could be loaded.
void FrmInvoices::InvoiceCustomerPick()
{
    try {
        const long id = pickCustomer ? pickCustomer() : -99;
        if (id != -99 && CustomerGet(id)) {
            ChangedSet(true);
            CustomerShow();
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV037"));
    }
}

// Puts the picked product's name, price and taxable flag on the current line, then moves the focus
// to the quantity box so the quantity is typed next.
void FrmInvoices::ProductPick()
{
    try {
        const long id = pickProduct ? pickProduct() : -99;
        if (id == -99 || !ProductGet(id))
            return;
        const int row = m_grid->CurrentLine();
        m_grid->setCell(row, InvoiceLineGrid::Text, CurrentProduct.ProductName);
        m_grid->setCell(row, InvoiceLineGrid::Price, Formats::price(CurrentProduct.UnitPrice));
        m_grid->setCell(row, InvoiceLineGrid::Taxable, CurrentProduct.Taxable ? QStringLiteral("Y") : QStringLiteral("N"));
        if (QLineEdit* q = m_grid->editBox(InvoiceLineGrid::Quantity))
            q->setFocus();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV011"));
    }
}

void FrmInvoices::TxtInvoiceNumber_Change()
{
    // Every edit is a change, a number typed over with a letter too: the window must not
    // close without asking and drop what replaced the stored number. A box emptied or half
    // typed is checked when it is left (TxtInvoiceNumber_Leave) or the invoice saved: a
    // message now would take the keys typed next.
    try {
        ChangedSet(true);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV014"));
    }
}

// Runs deferred from eventFilter. Resetting m_numberLeft first lets a later exit schedule the
// check again. The message appears only if the window is shown, the box is enabled, the focus did
// not return to it and the text is not a number.
void FrmInvoices::TxtInvoiceNumber_Leave()
{
    m_numberLeft = false;
    try {
        if (isVisible() && TxtInvoiceNumber->isEnabled() && QApplication::focusWidget() != TxtInvoiceNumber
            && !Formats::isNumber(TxtInvoiceNumber->text()))
            UserInfo(QStringLiteral("Invoice number must be numeric"));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV014"));
    }
}

// Only a valid percentage updates the discount and the totals. Otherwise the focus goes back to
// the box and the totals keep the last valid discount.
void FrmInvoices::txtDiscount_Change()
{
    try {
        ChangedSet(true);
        if (ValidationRoutines::PercentValidate(txtDiscount)) {
            CurrentInvoice.Discount = Formats::parseNumber(txtDiscount->text(), nullptr);
            TotalsRecalc();
        } else {
            txtDiscount->setFocus();
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV013"));
    }
}

// Ticking charges the company's current rate, and unticking sets the rate to 0.
void FrmInvoices::ChkCalcTax_Click()
{
    try {
        ChangedSet(true);
        CurrentInvoice.TaxRate = ChkCalcTax->isChecked() ? CompanyDetails.SalesTaxRate : 0;
        taxCaptionSet();
        if (EditMode != Mode::None)
            TotalsRecalc();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV001"));
    }
}

// Snapshot of every grid row's four text cells in row order, blank rows included, for
// TotalsCompute, RowsCheck and LinesParse.
std::vector<GridLine> FrmInvoices::gridLines() const
{
    std::vector<GridLine> rows;
    rows.reserve(size_t(m_grid->rowCount()));
    for (int i = 0; i < m_grid->rowCount(); ++i)
        rows.push_back(GridLine{m_grid->cell(i, InvoiceLineGrid::Text), m_grid->cell(i, InvoiceLineGrid::Quantity),
                                m_grid->cell(i, InvoiceLineGrid::Price), m_grid->cell(i, InvoiceLineGrid::Taxable)});
    return rows;
}

// Recomputes from the grid and stores the subtotal, tax and grand total in CurrentInvoice for the
// save. A line gets a total only where TotalsCompute produced one.
void FrmInvoices::TotalsRecalc()
{
    try {
        if (!ChkCalcTax->isChecked())
            CurrentInvoice.TaxRate = 0;
        const GridTotals t = TotalsCompute(gridLines(), CurrentInvoice.Discount, CurrentInvoice.TaxRate);
        for (size_t i = 0; i < t.lineTotals.size(); ++i) {
            if (t.lineTotals[i])
                m_grid->setLineTotal(int(i), Formats::currency(*t.lineTotals[i]), *t.lineTotals[i]);
        }
        CurrentInvoice.SubTotal = t.SubTotal;
        CurrentInvoice.TaxTotal = t.TaxTotal;
        CurrentInvoice.GrandTotal = t.GrandTotal;
        LblTotaltax->setText(Formats::currency(t.TaxTotal));
        LblSubTotal->setText(Formats::currency(t.SubTotal));
        LblInvoiceTotal->setText(Formats::currency(t.GrandTotal));
        AmountColourSet(LblInvoiceTotal);
        LblAmountDue->setText(Formats::currency(amountDue()));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV016"));
    }
}

// Checks every row. On success it recomputes the totals; on a fault it shows the fault's message
// and returns false.
bool FrmInvoices::RowsValidate()
{
    try {
        const std::optional<RowFault> fault = RowsCheck(gridLines());
        if (!fault) {
            TotalsRecalc();
            return true;
        }
        UserInfo(fault->message);
        // The edit bar goes to the faulty row, so what is typed next mends it.
        m_grid->LineGoTo(fault->row);
        // A fault in any field other than quantity or text is taken to the price box.
        const InvoiceLineGrid::Cell cell = fault->field == RowFault::Quantity ? InvoiceLineGrid::Quantity
                                           : fault->field == RowFault::Text   ? InvoiceLineGrid::Text
                                                                              : InvoiceLineGrid::Price;
        // The focus moves only when that box can take input, so a read-only grid keeps it where it
        // is.
        if (QLineEdit* box = m_grid->editBox(cell); box && box->isEnabled())
            box->setFocus();
        return false;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV015"));
        return false;
    }
}

// Runs the save checks and returns whether all passed. Each failure shows its own message and puts
// the focus on the box concerned.
bool FrmInvoices::InvoiceValidate()
{
    try {
        bool valid = RowsValidate();
        // The limit is applied to the absolute value, so large credits are refused as well as
        // large invoices.
        if (valid && std::fabs(CurrentInvoice.GrandTotal) > InvoiceTotalLimit) {
            ErrorReport(QStringLiteral("The invoice total must lie between -$99,999,999,999.99 and $99,999,999,999.99"));
            valid = false;
        }
        if (valid && CurrentInvoice.CustomerId == -99) {
            ErrorReport(QStringLiteral("No customer selected"));
            valid = false;
        }
        if (valid && TxtInvoiceDate->text().trimmed().isEmpty()) {
            UserInfo(QStringLiteral("You must enter an Invoice date"));
            TxtInvoiceDate->setFocus();
            valid = false;
        } else if (!Formats::parseDate(TxtInvoiceDate->text()).isValid()) {
            ErrorReport(QStringLiteral("Invoice date is not a valid date format"));
            valid = false;
            TxtInvoiceDate->setFocus();
        }
        if (!ValidationRoutines::PercentValidate(txtDiscount)) {
            valid = false;
            txtDiscount->setFocus();
        }
        // The number is looked up only if it parses; a non-numeric box is reported only when
        // nothing earlier failed.
        const bool numeric = Formats::isNumber(TxtInvoiceNumber->text());
        if (valid && !numeric) {
            UserInfo(QStringLiteral("You must enter a unique invoice number"));
            TxtInvoiceNumber->setFocus();
            valid = false;
        } else if (numeric) {
            // A number that is no number after an earlier fault has already been reported.
            const double number = Formats::parseNumber(TxtInvoiceNumber->text(), nullptr);
            bool unchecked = false;
            // The number offered is taken at the save, from the company as it is then.
            if (!takesNextNumber()
                && InvoiceNumberExists(number, EditMode == Mode::New ? -1 : CurrentInvoice.InvoiceId, &unchecked)) {
                ErrorReport(InvoiceNumberTakenText(TxtInvoiceNumber->text()), QString(), 700);
                valid = false;
            } else if (unchecked) {
                valid = false;   // the failure has been reported; an unchecked number is not saved
            }
        }
        return valid;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV027"));
        return false;
    }
}

// True only for a new invoice whose box still holds the offered number. With 1042 offered and kept
// it is true, and the save takes the next free number. If 1050 is typed instead it is false, and
// that number is checked for duplicates.
bool FrmInvoices::takesNextNumber() const
{
    return EditMode == Mode::New && Formats::isNumber(TxtInvoiceNumber->text())
           && Formats::parseNumber(TxtInvoiceNumber->text(), nullptr) == m_offeredNumber;
}

// Validates, warns about the credit limit, writes the invoice and reopens it as stored. Returns
// false whenever nothing was saved.
bool FrmInvoices::InvoiceSave()
{
    WaitCursor wait;
    try {
        if (!InvoiceValidate())
            return false;
        // The customer's balance without this invoice's stored amount, plus what it now comes to.
        if (CurrentCustomer.CreditLimit > 0) {
            double others = AccountBalanceGet(CurrentInvoice.CustomerId);
            if (EditMode == Mode::Opened) {
                const QVariant stored = System::SingleValueGet(
                    QStringLiteral("SELECT COALESCE(GrandTotal, 0) - COALESCE(TotalPayments, 0) FROM Invoices "
                                   "WHERE InvoiceId = ? AND CustomerId = ?"),
                    {qlonglong(CurrentInvoice.InvoiceId), qlonglong(CurrentInvoice.CustomerId)});
                if (!stored.isNull())
                    others -= System::RoundTo(stored.toDouble(), 2);
            }
            const double owing = others + amountDue();
            if (CurrentCustomer.CreditLimit < owing)
                UserInfo(QStringLiteral("Invoice total exceeds customer credit limit"));
        }
    } catch (...) {
        const ErrInfo err = currentError();
        ErrorReport(AppInfo::description() + QStringLiteral(" can't save current invoice for the following reason: \r")
                        + QString::number(err.number) + QStringLiteral(" : ") + err.description,
                    QString(), 0, QStringLiteral("INV029"));
        return false;
    }

    InvoiceHeaderInput h;
    h.InvoiceNumber = Formats::parseNumber(TxtInvoiceNumber->text(), nullptr);
    h.CustomerId = CurrentInvoice.CustomerId;
    h.InvoiceDate = Formats::parseDate(TxtInvoiceDate->text());
    h.Discount = CurrentInvoice.Discount;
    h.TaxRate = CurrentInvoice.TaxRate;
    h.SubTotal = CurrentInvoice.SubTotal;
    h.TaxTotal = CurrentInvoice.TaxTotal;
    h.TakeNextNumber = takesNextNumber();
    // The version read with the invoice goes with the write to InvoiceWrite.
    h.Version = CurrentInvoice.Version;
    long id = 0;
    try {
        // Id 0 asks for a new row; an opened invoice passes its own id.
        id = InvoiceWrite(EditMode == Mode::New ? 0 : CurrentInvoice.InvoiceId, h, LinesParse(gridLines()));
    } catch (const DbError& e) {
        // DataChanged stays as it was: an invoice saved earlier in this window is still in
        // the database, and the list must show it.
        if (e.number() == DbErr::RecordDeleted) {
            UserInfo(QStringLiteral("This invoice no longer exists, so your changes were not saved."));
            DataChanged = true;   // the list must drop it
            return false;
        }
        // Another user's save came first: the window keeps what was typed.
        if (e.number() == DbErr::DuplicateValue) {
            ErrorReport(InvoiceNumberTakenText(TxtInvoiceNumber->text()), QString(), 700);
            TxtInvoiceNumber->setFocus();
            return false;
        }
        // When OthersChangeReport reports the error itself, nothing more is said.
        if (OthersChangeReport())
            return false;
        ErrorReport(AppInfo::description() + QStringLiteral(" could not save changes to Invoice: ")
                        + Formats::plain(CurrentInvoice.InvoiceNumber).trimmed()
                        + QStringLiteral(" for the following reason: \r") + QString::number(e.number())
                        + QStringLiteral(" : ") + e.description(),
                    QString(), 0, QStringLiteral("INV1"));
        return false;
    } catch (...) {
        const ErrInfo err = currentError();
        ErrorReport(AppInfo::description() + QStringLiteral(" could not save changes to Invoice: ")
                        + Formats::plain(CurrentInvoice.InvoiceNumber).trimmed()
                        + QStringLiteral(" for the following reason: \r") + QString::number(err.number)
                        + QStringLiteral(" : ") + err.description,
                    QString(), 0, QStringLiteral("INV1"));
        return false;
    }
    // Tells the caller its list must refresh. Reopening shows the invoice exactly as stored, with
    // its final number and totals.
    DataChanged = true;
    InvoiceOpen(id);
    EditMode = Mode::Opened;
    ChangedSet(false);
    return true;
}

// Deletes a stored invoice after the user confirms. Returns true only when it was deleted, and
// DataChanged is set to match.
bool FrmInvoices::InvoiceDelete(long InvoiceId)
{
    try {
        // The same refusal is used when payments exist and when InvoiceRowDelete declines the
        // delete.
        const auto refuse = [this] {
            UserInfo(QStringLiteral("You can't delete invoices which have payments against them."));
            DataChanged = false;
            return false;
        };
        if (!InvoiceGet(InvoiceId))
            return false;
        // Any payment counts: a refund or a reversed payment leaves a total of 0 or less,
        // and its rows would be deleted with the invoice.
        if (CurrentInvoice.TotalPayments != 0 || InvoicePaymentsExist(InvoiceId))
            return refuse();
        if (ConfirmAsk(QStringLiteral("Are you sure you want to delete this invoice ?")) != Msg::Yes)
            return false;
        // The number and version read above go with the delete.
        if (!InvoiceRowDelete(InvoiceId, CurrentInvoice.InvoiceNumber, CurrentInvoice.Version))
            return refuse();
        DataChanged = true;
        return true;
    } catch (...) {
        // A change by another user is reported by OthersChangeReport; anything else is reported as
        // INV042.
        if (!OthersChangeReport())
            ErrorReport(QString(), QString(), 0, QStringLiteral("INV042"));
        return false;
    }
}

// A row button click moves the edit bar to that row, but only when the invoice is editable and
// every row passes its check.
void FrmInvoices::rowButtonClicked(int row)
{
    try {
        if (EditMode == Mode::None) {
            UserInfo(QStringLiteral("Use the tool bar or menu above to add or edit an invoice"));
            return;
        }
        // A failed check has put the edit bar and the focus on the faulty row: it stays there.
        if (RowsValidate())
            m_grid->LineGoTo(row);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV002"));
    }
}

void FrmInvoices::Print()
{
    try {
        Openers::open(Openers::kDocumentPrint, this, CurrentInvoice.InvoiceId);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV012"));
    }
}

void FrmInvoices::PrintPreview()
{
    try {
        Openers::open(Openers::kDocumentPreview, this, CurrentInvoice.InvoiceId);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV012"));
    }
}

void FrmInvoices::helpAsked()
{
    HelpKeySend(this);
}

// Dispatches toolbar keys; a key not listed does nothing.
void FrmInvoices::ButtonClick(const QString& key)
{
    try {
        if (key == QLatin1String("SAVE"))
            InvoiceSave();
        else if (key == QLatin1String("INV_PRINT"))
            Print();
        else if (key == QLatin1String("CUST_PICK"))
            InvoiceCustomerPick();
        else if (key == QLatin1String("PROD_PICK"))
            ProductPick();
        else if (key == QLatin1String("CALC"))
            System::CalculatorRun();
        else if (key == QLatin1String("CLOSE"))
            close();
        else if (key == QLatin1String("HELP"))
            helpAsked();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV012"));
    }
}

// Escape and other rejects go through close, so closeEvent can ask about unsaved changes.
void FrmInvoices::reject() { close(); }

void FrmInvoices::closeEvent(QCloseEvent* event)
{
    try {
        // Save being enabled is what counts as unsaved changes. A false result, such as a cancel
        // or a failed save, keeps the window open.
        if (!FormParts::changesSettled(MnuSave->isEnabled(), [this] { return InvoiceSave(); })) {
            event->ignore();
            return;
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("INV009"));
    }
    event->accept();
    // Ends the modal exec() started by InvoiceNew or InvoicePick.
    QDialog::done(QDialog::Rejected);
}

void FrmInvoices::keyPressEvent(QKeyEvent* event)
{
    // Enter must not press the row button that happens to be the dialog's default.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FrmInvoices::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Only events of widgets inside this window are handled here; all others pass straight on.
    if (w && w->window() == this) {
        if (event->type() == QEvent::KeyPress) {
            // The window sees the row keys before any of its boxes.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
                && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
                return m_grid->navigationKey(key);
        } else if (event->type() == QEvent::ShortcutOverride) {
            // Shift+Del and Shift+Ins are the line commands here, not cut and paste.
            const auto* k = static_cast<QKeyEvent*>(event);
            if (k->modifiers() == Qt::ShiftModifier && (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Insert))
                return true;
        } else if (event->type() == QEvent::FocusOut && watched == TxtInvoiceNumber) {
            // Not when a message box, a menu or another window merely takes the activation;
            // and the message only once the focus has settled where the user put it. The
            // window sees each event twice (as the box's filter and the application's).
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // m_numberLeft stops the second copy of the same event from scheduling the check
            // again. The zero-delay timer runs it after the focus change has finished.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_numberLeft
                && !Formats::isNumber(TxtInvoiceNumber->text())) {
                m_numberLeft = true;
                QTimer::singleShot(0, this, &FrmInvoices::TxtInvoiceNumber_Leave);
            }
        } else if (event->type() == QEvent::FocusIn) {
            if (auto* box = qobject_cast<QLineEdit*>(watched);
                box && (box == TxtInvoiceNumber || box == TxtInvoiceDate || box == txtDiscount))
                QTimer::singleShot(0, box, [box] { System::TextSelectAll(box); });
        }
    }
    return QDialog::eventFilter(watched, event);
}
