/*
 * Window for taking a customer's payment and spreading it over that customer's invoices.
 * CustomerPick opens the customer and runs the dialog modally. CustomerLoad clears the form and
 * has InvoicesLoad read the invoices into the shared StatementRecords vector. A fixed grid of
 * kRows lines shows a window onto those records, starting at TopRow and moved by the scrollbar or
 * arrow keys. Each amount typed on a line is written into the record behind it, and
 * AllocationTotalsUpdate recomputes the allocated and unallocated totals and enables posting.
 * PaymentsPost validates, checks the balance, writes and closes. m_loaded is false while records
 * are being reread or the grid refilled, and the record-writing handlers test it; a timer rereads
 * the list when others change invoices or payments.
 */
#include "FrmPayments.h"
#include "AccountBalance.h"
#include "FrmStatements.h"
#include "PaymentPosting.h"
#include "StatementRecords.h"
#include "database/DbError.h"
#include "database/company/CompanyChanges.h"
#include "shell/DamagedCompany.h"
#include "masterdata/Customers.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "platform/Formats.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "shell/FormParts.h"
#include "shell/Errors.h"
#include "shell/Startup.h"
#include "shell/System.h"
#include "shell/MainWindowBase.h"
#include <QHash>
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
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

using FormParts::WaitCursor;
using FormParts::captioned;
using FormParts::valueLabel;

namespace {
// The help context registered for the whole window in the constructor.
constexpr long kHelpContext = 310;
// Text the balance and allocation labels are reset to by PaymentFormClear.
const QString kZero = QStringLiteral("$0.00");
// Name of the dynamic property holding each grid cell's line number, 0 to kRows-1; rowOf reads it
// back to map a clicked widget to its line.
const char* const kIndex = "index";

// Rows of StatementRecords that hold invoices (it keeps one empty row when there are none).
int listed(int recordCount) { return std::min<int>(recordCount, int(StatementRecords.size())); }
}

// Builds menus, toolbar, client area and status bar, then wires the change notices, restores the
// open-items choice and starts with an empty form. The invoice grid stays hidden until
// InvoicesLoad finds invoices to list.
FrmPayments::FrmPayments(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPayments"));
    setWindowTitle(QStringLiteral("Payments"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    HelpService::setContext(this, kHelpContext);
    try {
        buildMenus();
        TbToolBar = FormParts::workToolbar(this, 3, [this](const QString& key) { ButtonClick(key); });

        buildClientArea();
        SbStatusBar = FormParts::workStatusBar(this);
        // Another user's payment or invoice shows within moments; several notices in a row
        // read the invoices once.
        m_othersChanged.setSingleShot(true);
        // Single-shot and restarted by each notice, so a burst of notices that come within 250 ms
        // of each other leads to one refreshForOthers.
        m_othersChanged.setInterval(250);
        connect(&m_othersChanged, &QTimer::timeout, this, &FrmPayments::refreshForOthers);
        // Notices about any other table are ignored.
        connect(&CompanyChanges::instance(), &CompanyChanges::changed, this, [this](const QString& table) {
            if (table == QLatin1String("Invoices") || table == QLatin1String("Payments"))
                m_othersChanged.start();
        });

        FormParts::workWindowLayout(this, findChild<QMenuBar*>(), TbToolBar, ClientArea, SbStatusBar);
        LabelsBackColorSet(this);

        {
            const QSignalBlocker block(ChkOpenItems);
            // Any stored value but "0" ticks the box, and so does the default "1" used when
            // nothing is stored.
            ChkOpenItems->setChecked(
                SettingsStore::GetSetting(QStringLiteral("PAYMENTS"), QStringLiteral("OpenItems"), QStringLiteral("1"))
                != QLatin1String("0"));
        }
        // Starts empty: records and labels are reset, posting and printing are off, and every grid
        // line is hidden.
        PaymentFormClear();
        InitializePostButton(false);
        InitializePrintButton(false);
        RowsHide();
        FraInvoices->hide();

        FormParts::takeMainWindowPlace(this);
        // An application-wide filter lets eventFilter see the key, mouse and focus events of every
        // child box before the box handles them; the destructor removes it again.
        qApp->installEventFilter(this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY013"));
    }
}

FrmPayments::~FrmPayments() { qApp->removeEventFilter(this); }

void FrmPayments::buildMenus()
{
    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    using FormParts::menuItem;
    MnuSave = menuItem(file, "MnuSave", "&Save/Post Payments", QKeySequence(Qt::CTRL | Qt::Key_S));
    MnuPrint = menuItem(file, "MnuPrint", "&Print Statment");
    MnuHelp = menuItem(file, "MnuHelp", "&Help");
    file->addSeparator();
    MnuExit = menuItem(file, "MnuExit", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_E));
    // The Line menu only pops up over a row.
    MnuLine = new QMenu(QStringLiteral("Line"), this);
    MnuLine->setObjectName(QStringLiteral("MnuLine"));
    MnuLineClear = menuItem(MnuLine, "MnuLineClear", "&Clear");

    // The Save item and the Post Payments button both run PaymentsPost, so they share its checks.
    connect(MnuSave, &QAction::triggered, this, &FrmPayments::PaymentsPost);
    connect(MnuPrint, &QAction::triggered, this, &FrmPayments::StatementPrint);
    connect(MnuHelp, &QAction::triggered, this, &FrmPayments::helpAsked);
    // Exit goes through close(), so closeEvent can still ask about unposted entries.
    connect(MnuExit, &QAction::triggered, this, &QWidget::close);
    connect(MnuLineClear, &QAction::triggered, this, &FrmPayments::lineClear);
}

void FrmPayments::buildClientArea()
{
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    auto* area = new QVBoxLayout(ClientArea);
    area->setContentsMargins(6, 4, 6, 4);
    area->setSpacing(4);

    QFrame* customer = FormParts::panel(ClientArea, "FraCustomer");
    {
        auto* g = new QGridLayout(customer);
        g->setContentsMargins(6, 4, 6, 4);
        LblCustomerRef = valueLabel(customer, "LblCustomerRef", false);
        LblCustomerName = valueLabel(customer, "LblCustomerName", false);
        LblBalance = valueLabel(customer, "LblBalance", true);
        ChkOpenItems = new QCheckBox(QStringLiteral("&Show Open Items Only"), customer);
        ChkOpenItems->setObjectName(QStringLiteral("ChkOpenItems"));
        captioned(g, 0, 0, QStringLiteral("Cust Ref:"), LblCustomerRef);
        captioned(g, 0, 2, QStringLiteral("Customer  Name:"), LblCustomerName);
        captioned(g, 1, 0, QStringLiteral("Balance:"), LblBalance);
        g->addWidget(ChkOpenItems, 1, 2, 1, 2, Qt::AlignRight);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 3);
        connect(ChkOpenItems, &QCheckBox::clicked, this, &FrmPayments::ChkOpenItems_Click);
    }

    QFrame* payment = FormParts::panel(ClientArea, "FraPayment");
    {
        auto* g = new QGridLayout(payment);
        g->setContentsMargins(6, 4, 6, 4);
        TxtPaymentDate = new QLineEdit(payment);
        TxtPaymentDate->setObjectName(QStringLiteral("TxtPaymentDate"));
        TxtPaymentType = new QLineEdit(payment);
        TxtPaymentType->setObjectName(QStringLiteral("TxtPaymentType"));
        TxtPaymentType->setMaxLength(25);
        TxtPaymentAmount = new QLineEdit(payment);
        TxtPaymentAmount->setObjectName(QStringLiteral("TxtPaymentAmount"));
        FormParts::entryLimit(TxtPaymentAmount, 12);
        TxtPaymentAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        LblAllocated = valueLabel(payment, "LblAllocated", true);
        LblUnallocated = valueLabel(payment, "LblUnallocated", true);
        CmdAutoFill = new QPushButton(QStringLiteral("&Auto Fill"), payment);
        CmdAutoFill->setObjectName(QStringLiteral("CmdAutoFill"));
        CmdPost = new QPushButton(QStringLiteral("&Post Payments"), payment);
        CmdPost->setObjectName(QStringLiteral("CmdPost"));
        // Neither button is auto-default, so Enter in a box never presses them; keyPressEvent also
        // swallows Enter.
        for (QPushButton* b : {CmdAutoFill, CmdPost})
            b->setAutoDefault(false);
        captioned(g, 0, 0, QStringLiteral("Payment Date:"), TxtPaymentDate);
        captioned(g, 0, 2, QStringLiteral("Payment Type"), TxtPaymentType, 3);
        captioned(g, 1, 0, QStringLiteral("Total Payment :"), TxtPaymentAmount);
        captioned(g, 1, 2, QStringLiteral("Allocated:"), LblAllocated);
        captioned(g, 1, 4, QStringLiteral("Unallocated:"), LblUnallocated);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(CmdAutoFill);
        buttons->addWidget(CmdPost);
        g->addLayout(buttons, 2, 0, 1, 6);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
        g->setColumnStretch(5, 1);
        connect(CmdAutoFill, &QPushButton::clicked, this, &FrmPayments::PaymentsAutoFill);
        connect(CmdPost, &QPushButton::clicked, this, &FrmPayments::PaymentsPost);
        // textChanged fires for typed and code-set text alike, so the totals follow every change
        // of the payment amount. PaymentFormClear blocks it while resetting the amount.
        connect(TxtPaymentAmount, &QLineEdit::textChanged, this, [this] { AllocationTotalsUpdate(); });
    }

    FraInvoices = FormParts::panel(ClientArea, "FraInvoices");
    {
        auto* h = new QHBoxLayout(FraInvoices);
        h->setContentsMargins(4, 4, 4, 4);
        h->setSpacing(2);
        auto* rows = new QWidget(FraInvoices);
        rows->setObjectName(QStringLiteral("PicRows"));
        auto* g = new QGridLayout(rows);
        g->setContentsMargins(0, 0, 0, 0);
        g->setHorizontalSpacing(2);
        g->setVerticalSpacing(1);
        const char* headings[] = {"Line No", "Invoice", "Status", "Invoice date", "Sale Amount", "Unpaid Amount",
                                  "Amount Paid"};
        // Columns 4 to 6 hold amounts and are right-aligned; the line-number column is centred.
        for (int c = 0; c < 7; ++c) {
            auto* l = new QLabel(QString::fromLatin1(headings[c]), rows);
            l->setAlignment((c >= 4 ? Qt::AlignRight : c == 0 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignBottom);
            g->addWidget(l, 0, c);
        }
        // Sizes are given in twips and converted for the screen this window is on.
        const int rowHeight = Twips::toPixelsY(300, this);
        // The kRows grid lines are created once; scrolling only changes what they show.
        for (int n = 0; n < kRows; ++n) {
            Row& r = m_rows[n];
            r.button = new QPushButton(rows);
            r.button->setObjectName(QStringLiteral("CmdRecord"));
            r.button->setToolTip(QStringLiteral("Right click for menu options"));
            r.button->setAutoDefault(false);
            // Click focus keeps the row buttons out of the Tab order, so Tab moves between the
            // amount boxes.
            r.button->setFocusPolicy(Qt::ClickFocus);
            r.button->setFixedHeight(rowHeight);
            r.button->setFixedWidth(Twips::toPixelsX(600, this));
            r.number = valueLabel(rows, "LblInvoiceNumber", false);
            r.number->setToolTip(QStringLiteral("Invoice Number %1").arg(n + 1));
            r.status = valueLabel(rows, "Lblstatus", false);
            r.status->setToolTip(QStringLiteral("Invloce Satus"));
            r.date = valueLabel(rows, "LblInvoiceDate", false);
            r.sale = valueLabel(rows, "LblSalesAmount", true);
            r.unpaid = valueLabel(rows, "LblAmountDue", true);
            r.paid = new QLineEdit(rows);
            r.paid->setObjectName(QStringLiteral("TxtPaid"));
            FormParts::entryLimit(r.paid, 12);
            r.paid->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            r.paid->setAccessibleName(QStringLiteral("Amount Paid, line %1").arg(n + 1));
            QWidget* cells[] = {r.button, r.number, r.status, r.date, r.sale, r.unpaid, r.paid};
            for (int c = 0; c < 7; ++c) {
                // Every cell of line n carries n, so rowOf can tell which line a click or key
                // event belongs to.
                cells[c]->setProperty(kIndex, n);
                cells[c]->setFixedHeight(rowHeight);
                g->addWidget(cells[c], n + 1, c);
            }
            // textEdited fires only for user typing, not for setText or clear, so refilling the
            // grid from code never writes back into the records.
            connect(r.paid, &QLineEdit::textEdited, this, [this, n] { paidEdited(n); });
            connect(r.button, &QPushButton::clicked, this, [this, n] { RowSelect(n); });
        }
        g->setColumnStretch(1, 2);
        g->setColumnStretch(2, 1);
        g->setColumnStretch(3, 2);
        g->setColumnStretch(4, 2);
        g->setColumnStretch(5, 2);
        g->setColumnStretch(6, 2);
        // The stretch row below the last line keeps the lines at the top when the window grows.
        g->setRowStretch(kRows + 1, 1);
        VScroll = new QScrollBar(Qt::Vertical, rows);
        VScroll->setObjectName(QStringLiteral("VScroll"));
        VScroll->setFixedWidth(Twips::toPixelsX(240, this));
        VScroll->setAccessibleName(QStringLiteral("Invoices"));
        // Its room stays when it is hidden, so the columns keep their place.
        QSizePolicy keepRoom = VScroll->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        VScroll->setSizePolicy(keepRoom);
        connect(VScroll, &QScrollBar::valueChanged, this, &FrmPayments::scrolled);
        // The scrollbar spans the kRows lines in column 7.
        g->addWidget(VScroll, 1, 7, kRows, 1);
        h->addWidget(rows, 1);
    }

    area->addWidget(customer);
    area->addWidget(payment);
    area->addWidget(FraInvoices, 1);
    area->addStretch();
}

// Maps columns 0 to 4 to the number, status, date, sale and unpaid labels of line n; any other
// column gives nullptr. n must be 0 to kRows-1.
QLabel* FrmPayments::rowLabel(int n, int column) const
{
    const Row& r = m_rows[n];
    QLabel* labels[] = {r.number, r.status, r.date, r.sale, r.unpaid};
    return column >= 0 && column < 5 ? labels[column] : nullptr;
}

// Returns -1 for null or for a widget without the index property, such as the headings or the
// scrollbar.
int FrmPayments::rowOf(QObject* control) const
{
    const QVariant v = control ? control->property(kIndex) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

// An id of -99 returns at once, and so does a customer that cannot be opened; otherwise exec()
// runs the window modally until closeEvent ends it.
void FrmPayments::CustomerPick(long CustomerId)
{
    try {
        if (CustomerId == -99)
            return;
        if (!CustomerOpen(CustomerId))
            return;
        exec();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY006"));
    }
}

// False when CustomerGet fails or anything throws, which is reported; the wait cursor lasts until
// this returns on every path.
bool FrmPayments::CustomerOpen(long CustomerId)
{
    try {
        WaitCursor wait;
        if (!CustomerGet(CustomerId))
            return false;
        CustomerLoad();
        return true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY005"));
        return false;
    }
}

// Order matters: the form is cleared first, which resets StatementRecords. m_loaded is then
// dropped while InvoicesLoad reads and shows the records. Only after that are the balance and
// allocation totals worked out over the loaded rows.
void FrmPayments::CustomerLoad()
{
    try {
        const QString name = CurrentCustomer.CustomerName.trimmed();
        setWindowTitle(QStringLiteral("Payments - ") + name);
        PaymentFormClear();
        LblCustomerRef->setText(CurrentCustomer.CustomerRef);
        LblCustomerName->setText(CurrentCustomer.CustomerName);
        ClientArea->show();
        m_loaded = false;
        RowsHide();
        InvoicesLoad();
        m_loaded = true;
        // Replaces the balance InvoicesLoad took from the customer's totals with one summed over
        // every invoice, open or closed.
        LblBalance->setText(Formats::currency(AccountBalanceGet(CurrentCustomer.CustomerId)));
        AmountColourSet(LblBalance);
        AllocationTotalsUpdate();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY004"));
    }
}

bool FrmPayments::InvoicesLoad()
{
    try {
        int counter = 0;
        long count = 0;
        // counter becomes the number of listed records, which are only open invoices when the box
        // is ticked; count becomes m_invoiceCount. A false return hides the grid and leaves the
        // form as PaymentFormClear left it.
        if (!StatementRecordsGet(CurrentCustomer.CustomerId, ChkOpenItems->isChecked(), counter, std::nullopt, &count)) {
            FraInvoices->hide();
            return false;
        }
        m_recordCount = counter;
        m_invoiceCount = count;
        // Printing is only switched on here; PaymentFormClear has already switched it off.
        // m_invoiceCount of 0 also disables the window in showEvent.
        if (m_invoiceCount > 0)
            InitializePrintButton(true);
        if (counter != 0) {
            FraInvoices->show();
        } else {
            FormParts::statusPanelSet(SbStatusBar, "STATUS", QStringLiteral("No open invoices found for : ") + CurrentCustomer.CustomerName.trimmed());
            FormParts::statusPanelSet(SbStatusBar, "ROWS", QString());
            FraInvoices->hide();
        }
        {
            // Blocked so resetting the range and value does not run scrolled, which would refill
            // the grid before the fetch below.
            const QSignalBlocker block(VScroll);
            // Only a list longer than the grid scrolls.
            VScroll->setVisible(counter > kRows);
            VScroll->setSingleStep(1);
            VScroll->setPageStep(1);
            // The range ends at counter - kRows, so its last position shows the final kRows
            // records; with counter = kRows + 3 the values run 0 to 3.
            VScroll->setRange(0, std::max(0, counter - kRows));
            VScroll->setValue(0);
        }
        // Fill from the first record and select no line, since any negative line selects none.
        PaymentsFetch(0);
        RowSelect(-99);
        LblBalance->setText(Formats::currency(CurrentCustomer.TotalInvoiced - CurrentCustomer.TotalPaid));
        AmountColourSet(LblBalance);
        return true;
    } catch (...) {
        // The error is read before the grid is hidden and the report is built, so the message
        // carries the failure that was caught.
        const ErrInfo err = currentError();
        FraInvoices->hide();
        ErrorReport(AppInfo::description() + QStringLiteral(" could not load payments for: ")
                        + CurrentCustomer.CustomerName + QStringLiteral(" for the following reason: \r")
                        + QString::number(err.number) + QStringLiteral(" : ") + err.description,
                    QString(), 0, QStringLiteral("PAY014"));
        return false;
    }
}

void FrmPayments::PaymentFormClear()
{
    try {
        for (Row& r : m_rows)
            r.paid->clear();
        {
            const QSignalBlocker block(VScroll);
            VScroll->hide();
        }
        TxtPaymentDate->setText(Formats::entryDate(QDate::currentDate()));
        {
            const QSignalBlocker block(TxtPaymentAmount);
            TxtPaymentAmount->setText(QStringLiteral("0"));
        }
        for (QLabel* l : {LblBalance, LblAllocated, LblUnallocated}) {
            l->setText(kZero);
            AmountColourSet(l);
        }
        InitializePostButton(false);
        InitializePrintButton(false);
        // One empty record is kept in the vector. m_recordCount, not the vector's size, bounds
        // every use through listed(), which is 0 here.
        StatementRecords.assign(1, StatementRecord{});
        m_recordCount = 0;
        // Cleared with the rows; AllocationTotalsUpdate sets it again from the amounts entered.
        AdjustmentEntered = false;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY015"));
    }
}

void FrmPayments::refreshForOthers()
{
    // Does nothing before a customer is loaded or while the client area is hidden, as after
    // posting.
    if (!m_loaded || !ClientArea->isVisible())
        return;
    try {
        // The invoices read again; what the user allocated and where the list stood stay.
        QHash<long, double> allocated;
        for (int r = 0; r < listed(m_recordCount); ++r)
            if (StatementRecords[size_t(r)].AmountPaid != 0)
                allocated.insert(StatementRecords[size_t(r)].InvoiceId, StatementRecords[size_t(r)].AmountPaid);
        const int top = VScroll->value();
        m_loaded = false;
        InvoicesLoad();
        m_loaded = true;
        for (int r = 0; r < listed(m_recordCount); ++r)
            StatementRecords[size_t(r)].AmountPaid = allocated.value(StatementRecords[size_t(r)].InvoiceId);
        {
            const QSignalBlocker block(VScroll);
            // The old position is kept but clamped: if the list shrank below it, the view moves to
            // the last page.
            VScroll->setValue(std::min(top, VScroll->maximum()));
        }
        // Refilled again because InvoicesLoad filled from record 0 before the amounts were put
        // back.
        PaymentsFetch(VScroll->value());
        AllocationTotalsUpdate();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY004"));
    }
}

// Line n shows record first + n; lines past the listed records are cleared and hidden. A negative
// first only resets TopRow and leaves the grid untouched.
void FrmPayments::PaymentsFetch(int first)
{
    try {
        if (first < 0) {
            TopRow = 0;
            return;
        }
        TopRow = first;
        int r = first;
        for (int n = 0; n < kRows; ++n) {
            if (r >= listed(m_recordCount)) {
                RowClear(n);
                continue;
            }
            const StatementRecord& s = StatementRecords[size_t(r)];
            Row& row = m_rows[n];
            // The button shows the 1-based record number, so the numbering continues while
            // scrolling.
            row.button->setText(QString::number(r + 1));
            row.button->setProperty("InvoiceId", qlonglong(s.InvoiceId));
            row.number->setText(QString::number(s.InvoiceNumber, 'f', 0));
            row.date->setText(Formats::shortDate(s.InvoiceDate));
            row.sale->setText(Formats::currency(s.GrandTotal));
            AmountColourSet(row.sale);
            row.unpaid->setText(Formats::currency(s.GrandTotal - s.TotalPayments));
            AmountColourSet(row.unpaid);
            // A zero allocation shows as an empty box rather than a currency amount.
            row.paid->setText(s.AmountPaid == 0 ? QString() : Formats::currency(s.AmountPaid));
            // Open whenever the remainder is not zero, an overpaid, negative remainder included.
            row.status->setText(s.GrandTotal - s.TotalPayments != 0 ? QStringLiteral("Open") : QStringLiteral("Closed"));
            RowShow(n, true);
            ++r;
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY028"));
    }
}

void FrmPayments::RowShow(int n, bool shown)
{
    Row& r = m_rows[n];
    for (QWidget* w : {static_cast<QWidget*>(r.button), static_cast<QWidget*>(r.number),
                       static_cast<QWidget*>(r.status), static_cast<QWidget*>(r.date), static_cast<QWidget*>(r.sale),
                       static_cast<QWidget*>(r.unpaid), static_cast<QWidget*>(r.paid)})
        w->setVisible(shown);
}

// Unlike the text labels, the amount labels are reset to "0" rather than emptied; the whole line
// is then hidden.
void FrmPayments::RowClear(int n)
{
    try {
        Row& r = m_rows[n];
        r.number->clear();
        r.status->clear();
        r.date->clear();
        r.sale->setText(QStringLiteral("0"));
        r.unpaid->setText(QStringLiteral("0"));
        r.paid->clear();
        r.button->setText(QString());
        RowShow(n, false);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY029"));
    }
}

void FrmPayments::RowsHide()
{
    try {
        // Clears every grid line, from the last to the first.
        for (int n = kRows - 1; n >= 0; --n)
            RowClear(n);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY026"));
    }
}

// Bolds only line n's button; a negative n, as callers pass with -99, bolds none and is still
// stored in m_currentRow. The ROWS panel shows the line's record number out of the listed count,
// or the total when nothing is selected. It is updated only while the grid is shown.
void FrmPayments::RowSelect(int n)
{
    try {
        for (int i = 0; i < kRows; ++i) {
            QFont f = m_rows[i].button->font();
            f.setBold(i == n);
            m_rows[i].button->setFont(f);
        }
        m_currentRow = n;
        if (!FraInvoices->isHidden()) {
            if (n >= 0)
                FormParts::statusPanelSet(SbStatusBar, "ROWS", QStringLiteral("Line ") + m_rows[n].button->text() + QStringLiteral(" of ")
                                      + QString::number(m_recordCount));
            else
                FormParts::statusPanelSet(SbStatusBar, "ROWS", QStringLiteral("Total Lines: ") + QString::number(m_recordCount));
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY001"));
    }
}

void FrmPayments::paidEdited(int n)
{
    try {
        if (!m_loaded)
            return;
        const int index = TopRow + n;
        if (index < 0 || index >= listed(m_recordCount))
            return;
        // Parsed on every keystroke, so the record and the totals always follow the box.
        StatementRecords[size_t(index)].AmountPaid = PlainAmount(m_rows[n].paid->text());
        AllocationTotalsUpdate();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY018"));
    }
}

// clear() does not emit textEdited, so paidEdited is called directly to zero the record and
// recompute the totals.
void FrmPayments::lineClear()
{
    // After scrolling or loading, m_currentRow is -99 and the Clear item does nothing.
    if (m_currentRow < 0 || m_currentRow >= kRows)
        return;
    m_rows[m_currentRow].paid->clear();
    paidEdited(m_currentRow);
}

double FrmPayments::AllocationTotalsUpdate()
{
    try {
        // While m_loaded is false, the totals are computed over no rows, so only the typed payment
        // total counts.
        static const std::vector<StatementRecord> none;
        const std::vector<StatementRecord> rows =
            m_loaded ? std::vector<StatementRecord>(StatementRecords.begin(), StatementRecords.begin() + listed(m_recordCount))
                     : none;
        const Allocation a = AllocationCompute(TxtPaymentAmount->text(), rows);
        // Kept for PaymentValidate, which passes it on to PaymentCheck.
        AdjustmentEntered = a.adjustment;
        LblAllocated->setText(Formats::currency(a.allocated));
        LblUnallocated->setText(Formats::currency(a.unallocated));
        AmountColourSet(LblUnallocated);
        // Posting is enabled only when AllocationCompute reports the entries as postable.
        InitializePostButton(a.postable);
        return a.allocated;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY022"));
        return 0;
    }
}

void FrmPayments::PaymentsAutoFill()
{
    try {
        // Works on a copy of the listed records and copies it back over the same positions; the
        // spare empty record is never passed.
        std::vector<StatementRecord> rows(StatementRecords.begin(), StatementRecords.begin() + listed(m_recordCount));
        AutoFill(rows);
        std::copy(rows.begin(), rows.end(), StatementRecords.begin());
        // The payment total is set from the balance label only when Formats::isNumber accepts its
        // text; the textChanged connection then recomputes the totals as well.
        if (Formats::isNumber(LblBalance->text()))
            TxtPaymentAmount->setText(LblBalance->text());
        m_loaded = false;
        PaymentsFetch(TopRow);
        m_loaded = true;
        AllocationTotalsUpdate();
    } catch (...) {
        // Restored in the handler too, so a failure while refilling does not leave the record
        // handlers ignoring the records.
        m_loaded = true;
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY022"));
    }
}

void FrmPayments::scrolled(int value)
{
    try {
        // The selection is dropped, since the grid lines now show other records.
        RowSelect(-99);
        m_loaded = false;
        PaymentsFetch(value);
        m_loaded = true;
    } catch (...) {
        m_loaded = true;
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY019"));
    }
}

void FrmPayments::InitializePrintButton(bool enabled)
{
    try {
        MnuPrint->setEnabled(enabled);
        // A toolbar without this button is skipped.
        if (QAction* a = FormParts::toolButton(TbToolBar, "PAY_PRINT"))
            a->setEnabled(enabled);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY024"));
    }
}

void FrmPayments::InitializePostButton(bool enabled)
{
    try {
        CmdPost->setEnabled(enabled);
        MnuSave->setEnabled(enabled);
        // A toolbar without this button is skipped.
        if (QAction* a = FormParts::toolButton(TbToolBar, "PAY_SAVE"))
            a->setEnabled(enabled);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY025"));
    }
}

void FrmPayments::ChkOpenItems_Click()
{
    try {
        // The choice is saved at once. Once a customer is loaded, the whole customer is reloaded,
        // and CustomerLoad begins with PaymentFormClear, so any amounts typed so far are lost.
        SettingsStore::SaveSetting(QStringLiteral("PAYMENTS"), QStringLiteral("OpenItems"),
                                   ChkOpenItems->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        if (m_loaded)
            CustomerLoad();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY007"));
    }
}

bool FrmPayments::PaymentValidate()
{
    try {
        QStringList cells;
        for (const Row& r : m_rows)
            cells << r.paid->text();
        // Checks the text of the kRows visible boxes, not the records, along with the payment
        // fields. A fault names the field to focus and, for a cell, the grid line it is on.
        const std::optional<PaymentFault> fault = PaymentCheck(TxtPaymentAmount->text(), TxtPaymentType->text(),
                                                               TxtPaymentDate->text(), AdjustmentEntered, cells);
        if (!fault)
            return true;
        // An amount fault keeps this default focus.
        QLineEdit* focus = TxtPaymentAmount;
        switch (fault->field) {
        case PaymentFault::Amount:
            break;
        case PaymentFault::Type:
            focus = TxtPaymentType;
            break;
        case PaymentFault::Date:
            focus = TxtPaymentDate;
            break;
        case PaymentFault::Cell:
            // The faulty line is selected so the status bar and the bold button point at it.
            RowSelect(fault->row);
            focus = m_rows[fault->row].paid;
            break;
        }
        UserInfo(fault->message, QString(), fault->helpContext);
        focus->setFocus();
        return false;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY002"));
        return false;
    }
}

void FrmPayments::PaymentsPost()
{
    // The wait cursor lasts until this returns. Steps run in order: validate, recompute the
    // allocated total, require it to balance with the payment total, then write. A failure before
    // the write leaves every entry as typed.
    WaitCursor wait;
    if (!PaymentValidate())
        return;
    const double allocated = AllocationTotalsUpdate();
    if (!PaymentsBalance(TxtPaymentAmount->text(), allocated)) {
        ErrorReport(QStringLiteral("Payments don't balance with payment amount"));
        return;
    }
    // Parsed only after PaymentValidate has checked the date text.
    const QDate date = Formats::parseDate(TxtPaymentDate->text());
    try {
        // Only the listed records are written, not the spare empty one.
        PaymentsPostWrite(TxtPaymentType->text(), date,
                          std::vector<StatementRecord>(StatementRecords.begin(),
                                                       StatementRecords.begin() + listed(m_recordCount)));
    } catch (...) {
        // Another user's payment or change came first: nothing was posted, and the entries stay.
        if (OthersChangeReport())
            return;
        const ErrInfo err = currentError();
        ErrorReport(AppInfo::description() + QStringLiteral(" could not post payments for the following reason: \r")
                        + QString::number(err.number) + QStringLiteral(" : ") + err.description,
                    QString(), 0, QStringLiteral("PAY003"));
        return;
    }
    // The message stays in view on the main window once this one has closed.
    const QString posted = Formats::longDate(date) + QStringLiteral(" Posted: ") + Formats::currency(allocated);
    FormParts::statusPanelSet(SbStatusBar, "STATUS", posted);
    if (MainWindowBase* main = mainWindow()) {
        if (auto* status = main->findChild<QLabel*>(QStringLiteral("STATUS")))
            status->setText(posted);
    }
    // The form is cleared before closing, so closeEvent finds nothing entered and closes without
    // asking.
    PaymentWindowClose();
}

void FrmPayments::PaymentWindowClose()
{
    try {
        ClientArea->hide();
        FormParts::statusPanelSet(SbStatusBar, "ACTION", QStringLiteral("READY"));
        FormParts::statusPanelSet(SbStatusBar, "ROWS", QString());
        FormParts::statusPanelSet(SbStatusBar, "STATUS", QStringLiteral("Press F1 for help"));
        // Dropped before the form is cleared, so AllocationTotalsUpdate, here and in closeEvent,
        // counts no rows.
        m_loaded = false;
        PaymentFormClear();
        close();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY023"));
    }
}

void FrmPayments::StatementPrint()
{
    try {
        // A statement is read into the same shared rows and customer this window works
        // on: they are put back afterwards, so an allocation typed next still lands on
        // the invoice shown in its row.
        struct Kept
        {
            std::vector<StatementRecord> rows = StatementRecords;
            CustomerRecord customer = CurrentCustomer;
            ~Kept()
            {
                StatementRecords = rows;
                CurrentCustomer = customer;
            }
        } kept;
        // Kept's destructor puts both back on a normal return and also when an exception leaves
        // this try, before the handler runs.
        FrmStatements statements(this);
        statements.StatementPrint(kept.customer.CustomerId);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY024"));
    }
}

void FrmPayments::helpAsked()
{
    HelpKeySend(this);
}

void FrmPayments::ButtonClick(const QString& key)
{
    try {
        // Keys not listed here are ignored.
        if (key == QLatin1String("PAY_SAVE"))
            PaymentsPost();
        else if (key == QLatin1String("PAY_PRINT"))
            StatementPrint();
        else if (key == QLatin1String("CALC"))
            System::CalculatorRun();
        else if (key == QLatin1String("CLOSE"))
            close();
        else if (key == QLatin1String("HELP"))
            helpAsked();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY017"));
    }
}

void FrmPayments::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The body runs only on the first show.
    if (m_activated)
        return;
    m_activated = true;
    try {
        RowSelect(0);
        // A loaded customer without any invoice gets a window whose controls are disabled, plus a
        // message saying why.
        if (m_loaded && m_invoiceCount == 0) {
            ControlsDisable(this);
            const QString name = CurrentCustomer.CustomerName;
            // Shown once the window is on screen, so the message has something to sit over.
            QTimer::singleShot(0, this, [name] {
                UserInfo(QStringLiteral("You must enter invoices for customer: ") + name
                             + QStringLiteral(" before you can enter payments."),
                         QString(), 300);
            });
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY008"));
    }
}

// Esc and the close box go through close(), so closeEvent's question applies to them too.
void FrmPayments::reject() { close(); }

void FrmPayments::closeEvent(QCloseEvent* event)
{
    try {
        // Saves the open-items choice, then asks before dropping entered figures. If the close
        // goes ahead, the main window takes this window's geometry and is shown again.
        SettingsStore::SaveSetting(QStringLiteral("PAYMENTS"), QStringLiteral("OpenItems"),
                                   ChkOpenItems->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        const double allocated = AllocationTotalsUpdate();
        bool ok = false;
        const double amount = Formats::parseNumber(TxtPaymentAmount->text(), &ok);
        // A refund is as much an entry as a payment: any amount other than nothing asks.
        // Nothing can be posted to a damaged file: what was typed goes without asking.
        if (!DamagedCompany::closing() && (allocated != 0 || (ok && amount != 0))) {
            if (UserAsk(QStringLiteral("You have entered payment information without posting it.\rDo you want to "
                                       "loose the information entered?"))
                != Msg::Yes) {
                event->ignore();
                return;
            }
        }
        if (MainWindowBase* main = mainWindow()) {
            main->setGeometry(geometry());
            main->show();
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PAY016"));
    }
    // Also reached after an error in the block above, so a failure never blocks closing.
    event->accept();
    // Ends the exec() that CustomerPick started.
    QDialog::done(QDialog::Rejected);
}

void FrmPayments::keyPressEvent(QKeyEvent* event)
{
    // Enter must not press a row button or Post by accident.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Other keys get the normal dialog handling, Esc included.
    QDialog::keyPressEvent(event);
}

bool FrmPayments::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is application-wide, so events for widgets of other windows are passed straight
    // on.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The window sees the scrolling keys before any of its boxes.
        auto* k = static_cast<QKeyEvent*>(event);
        // Keys with modifiers, and any key when the list fits the grid, are left to the focused
        // box.
        if (k->modifiers() != Qt::NoModifier || VScroll->isHidden())
            break;
        // Up and Down move one record, and PageUp and PageDown jump to the first and last
        // positions. Each change of value runs scrolled to refill the grid. These keys are
        // consumed even at the ends of the range.
        switch (k->key()) {
        case Qt::Key_Up:
            if (VScroll->value() > VScroll->minimum())
                VScroll->setValue(VScroll->value() - 1);
            return true;
        case Qt::Key_Down:
            if (VScroll->value() < VScroll->maximum())
                VScroll->setValue(VScroll->value() + 1);
            return true;
        case Qt::Key_PageUp:
            VScroll->setValue(VScroll->minimum());
            return true;
        case Qt::Key_PageDown:
            VScroll->setValue(VScroll->maximum());
            return true;
        default:
            break;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        const int n = rowOf(watched);
        if (n < 0)
            break;
        auto* m = static_cast<QMouseEvent*>(event);
        // A right click on a line's button or amount box selects that line and opens the Line
        // menu; the press is consumed.
        if (m->button() == Qt::RightButton && (watched == m_rows[n].button || watched == m_rows[n].paid)) {
            RowSelect(n);
            MnuLine->popup(m->globalPosition().toPoint());
            return true;
        }
        // A left click on the invoice number selects the line, and the press still goes on.
        if (m->button() == Qt::LeftButton && watched == m_rows[n].number)
            RowSelect(n);
        break;
    }
    case QEvent::FocusIn:
        // Selecting all is deferred until the focus event has been handled; the box is the timer's
        // context, so the call is dropped if the box is destroyed first.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, [box] { System::TextSelectAll(box); });
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
