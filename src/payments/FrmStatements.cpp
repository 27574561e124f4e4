/*
 * Sets up and runs the modal "Print Statements" dialog: the constructor builds the controls and
 * wires them to the shared PrintSettings, StatementPrint picks the customer and calls load before
 * exec, and OK or Preview read the dates, find the customers and pass them to the registered
 * printer. Option clicks write into PrintSettings at once, so OK saves them, Preview uses them
 * unsaved, and reject reads the stored ones back.
 */
#include "FrmStatements.h"
#include "StatementRun.h"
#include "platform/Formats.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/Customers.h"
#include "platform/HelpService.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include "shell/Startup.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// One printer shared by the whole program, empty until printerSet fills it.
FrmStatements::Printer& registeredPrinter()
{
    static FrmStatements::Printer printer;
    return printer;
}
}

void FrmStatements::printerSet(Printer printer) { registeredPrinter() = std::move(printer); }

// The printer is copied in here, so a later printerSet reaches only dialogs built after it.
FrmStatements::FrmStatements(QWidget* parent) : QDialog(parent), printStatements(registeredPrinter())
{
    setObjectName(QStringLiteral("FrmStatements"));
    setWindowTitle(QStringLiteral("Print Statements"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(ImageList::icon(QStringLiteral("REPORTS")));
    HelpService::setContext(this, 600);   // the printing page

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* kind = new QGroupBox(QStringLiteral("Statement"), this);
    auto* kindLayout = new QGridLayout(kind);
    OptOpenItem = new QRadioButton(QStringLiteral("Open-Item &Statement"), kind);
    OptOpenItem->setObjectName(QStringLiteral("OptOpenItem"));
    OptBalanceForward = new QRadioButton(QStringLiteral("&Balance Forward"), kind);
    OptBalanceForward->setObjectName(QStringLiteral("OptBalanceForward"));
    TxtAsAt = new QLineEdit(kind);
    TxtAsAt->setObjectName(QStringLiteral("TxtAsAt"));
    TxtFrom = new QLineEdit(kind);
    TxtFrom->setObjectName(QStringLiteral("TxtFrom"));
    for (QLineEdit* box : {TxtAsAt, TxtFrom})
        FormParts::entryLimit(box, 12);
    kindLayout->addWidget(OptOpenItem, 0, 0, 1, 2);
    kindLayout->addWidget(OptBalanceForward, 1, 0, 1, 2);
    FormParts::captioned(kindLayout, 2, 0, QStringLiteral("As a&t:"), TxtAsAt);
    FormParts::captioned(kindLayout, 3, 0, QStringLiteral("&From:"), TxtFrom);
    layout->addWidget(kind);
    // From is editable only while Balance Forward is checked; load disables it directly, since
    // checking Open-Item on first show does not toggle Balance Forward.
    connect(OptBalanceForward, &QRadioButton::toggled, TxtFrom, &QWidget::setEnabled);
    ChkPrintOpenItems = new QCheckBox(QStringLiteral("Print Open &Items Only"), this);
    ChkPrintOpenItems->setObjectName(QStringLiteral("ChkPrintOpenItems"));
    ChkPrintPaymentHistory = new QCheckBox(QStringLiteral("Print &Payment History"), this);
    ChkPrintPaymentHistory->setObjectName(QStringLiteral("ChkPrintPaymentHistory"));
    layout->addWidget(ChkPrintOpenItems);
    layout->addWidget(ChkPrintPaymentHistory);

    auto* ageing = new QGroupBox(QStringLiteral("Ageing"), this);
    auto* ageingLayout = new QVBoxLayout(ageing);
    const std::pair<int, const char*> options[] = {{0, "All Invoices"},
                                                   {7, "Invoices over 7 days"},
                                                   {30, "Invoices over 30 days"},
                                                   {60, "Invoices over 60 days"}};
    for (const auto& [days, caption] : options) {
        auto* o = new QRadioButton(QString::fromLatin1(caption), ageing);
        o->setObjectName(QStringLiteral("OptAgeing%1").arg(days));
        ageingLayout->addWidget(o);
        OptAgeing.emplace_back(days, o);
        // A click stores the option's day count at once, 0 for "All Invoices", with nothing saved
        // until OK.
        connect(o, &QRadioButton::clicked, this, [days] { PrintSettings.AgeIng = short(days); });
    }
    layout->addWidget(ageing);

    connect(ChkPrintOpenItems, &QCheckBox::clicked, this, [](bool on) { PrintSettings.PrintOpenItemsOnly = on; });
    connect(ChkPrintPaymentHistory, &QCheckBox::clicked, this, [](bool on) { PrintSettings.PrintPaymentHistory = on; });

    auto* preview = new QPushButton(QStringLiteral("Pre&view"), this);
    preview->setObjectName(QStringLiteral("CmdPreview"));
    // Keeps Preview from becoming the default button when it takes the focus, so Enter in a box
    // does not start a preview.
    preview->setAutoDefault(false);
    QHBoxLayout* row = FormParts::okCancelHelpRow(this);
    row->insertWidget(0, preview);
    layout->addLayout(row);
    StandardButtonsSetup(this);
    setTabOrder(OptOpenItem, OptBalanceForward);
    setTabOrder(OptBalanceForward, TxtAsAt);
    setTabOrder(TxtAsAt, TxtFrom);
    setTabOrder(TxtFrom, ChkPrintOpenItems);
    setTabOrder(ChkPrintOpenItems, ChkPrintPaymentHistory);
    // Tab reaches only the top ageing option, then goes on to Preview and OK.
    setTabOrder(ChkPrintPaymentHistory, OptAgeing.front().second);
    setTabOrder(OptAgeing.front().second, preview);
    setTabOrder(preview, findChild<QPushButton*>(QStringLiteral("CmdOk")));

    connect(preview, &QPushButton::clicked, this, &FrmStatements::CmdPreview_Click);
    connect(findChild<QPushButton*>(QStringLiteral("CmdOk")), &QPushButton::clicked, this, &FrmStatements::CmdOk_Click);
    connect(findChild<QPushButton*>(QStringLiteral("CmdCancel")), &QPushButton::clicked, this, &QDialog::reject);
    connect(findChild<QPushButton*>(QStringLiteral("CmdHelp")), &QPushButton::clicked, this,
            &FrmStatements::CmdHelp_Click);
}

void FrmStatements::StatementPrint(long CustomerId)
{
    try {
        m_customerId = CustomerId;
        // -99 stands for every customer, so no customer is read and the title names all customers.
        if (CustomerId == -99) {
            setWindowTitle(QStringLiteral("Print Statements - All Customers"));
        } else {
            CustomerGet(CustomerId);
            setWindowTitle(QStringLiteral("Print Statement - ") + CurrentCustomer.CustomerName);
        }
        load();
        exec();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STM004"));
    }
}

void FrmStatements::load()
{
    try {
        // The options shown are the stored ones: whatever was clicked and cancelled is gone.
        GetUserSettings();
        ChkPrintOpenItems->setChecked(PrintSettings.PrintOpenItemsOnly);
        ChkPrintPaymentHistory->setChecked(PrintSettings.PrintPaymentHistory);
        const short stored = PrintSettings.AgeIng;
        // Any stored ageing other than 7, 30 or 60 becomes -99 and checks "All Invoices"; a stored
        // 45, or 0, ends as -99.
        if (stored != 7 && stored != 30 && stored != 60)
            PrintSettings.AgeIng = -99;
        for (const auto& [days, option] : OptAgeing)
            option->setChecked(days == stored || (days == 0 && PrintSettings.AgeIng == -99));
        // Today's open-item statement unless the user asks for another.
        const QDate today = QDate::currentDate();
        // Checking Open-Item also unchecks Balance Forward, since both are radio buttons in one
        // group.
        OptOpenItem->setChecked(true);
        TxtFrom->setEnabled(false);
        TxtAsAt->setText(Formats::entryDate(today));
        // From starts at the first of the month, so 17 March gives 1 March to 17 March.
        TxtFrom->setText(Formats::entryDate(QDate(today.year(), today.month(), 1)));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STM006"));
    }
}

bool FrmStatements::choiceRead(StatementChoice& choice)
{
    const auto wrong = [](QLineEdit* box, const QString& message) {
        ErrorReport(message);
        box->setFocus();
        box->selectAll();
        return false;
    };
    StatementChoice c;
    // Only two kinds exist: Balance Forward when checked, otherwise Open-Item.
    c.kind = OptBalanceForward->isChecked() ? StatementChoice::BalanceForward : StatementChoice::OpenItem;
    c.asAt = Formats::parseDate(TxtAsAt->text());
    if (!c.asAt.isValid())
        return wrong(TxtAsAt, QStringLiteral("Invalid Date Format"));
    // Open-Item leaves From unread and unchecked; for Balance Forward, From 15 March with As at 1
    // March is refused.
    if (c.kind == StatementChoice::BalanceForward) {
        c.from = Formats::parseDate(TxtFrom->text());
        if (!c.from.isValid())
            return wrong(TxtFrom, QStringLiteral("Invalid Date Format"));
        if (c.from > c.asAt)
            return wrong(TxtFrom, QStringLiteral("The first date is after the last date."));
    }
    // The caller's choice is changed only when every check has passed.
    choice = c;
    return true;
}

std::vector<long> FrmStatements::customersToPrint(const StatementChoice& choice)
{
    // A single customer is printed without checking whether the account balances.
    if (m_customerId != -99)
        return {m_customerId};
    try {
        // A choice for today asks for the unbalanced customers under the open-items and ageing
        // options; any other date asks for those owing as at that choice.
        std::vector<long> customers = choice.isToday()
            ? UnbalancedCustomers(PrintSettings.PrintOpenItemsOnly, PrintSettings.AgeIng)
            : CustomersOwingAsAt(choice, PrintSettings.AgeIng);
        if (customers.empty())
            ErrorReport(QStringLiteral("No stataments to print"));
        return customers;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STM005"));
        return {};
    }
}

bool FrmStatements::print(bool preview)
{
    StatementChoice choice;
    if (!choiceRead(choice))
        return false;
    // The wait cursor lasts through both finding the customers and printing.
    FormParts::WaitCursor wait;
    const std::vector<long> customers = customersToPrint(choice);
    // Nothing is printed when no customer was found or no printer is registered, yet the result is
    // still true.
    if (!customers.empty() && printStatements)
        printStatements(this, customers, preview, choice);
    return true;
}

void FrmStatements::CmdOk_Click()
{
    try {
        // Settings are saved before the dates are checked, so a refused date keeps the dialog open
        // with the options already stored.
        SaveUserSettings();
        // A date that is none keeps the dialog open to be put right.
        if (print(false))
            accept();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STM003"));
    }
}

void FrmStatements::CmdPreview_Click()
{
    try {
        // The preview shows the options as clicked; only OK keeps them.
        print(true);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STM003"));
    }
}

// Rereading the stored settings drops every option clicked since the dialog opened, including any
// used by a preview.
void FrmStatements::reject()
{
    GetUserSettings();
    QDialog::reject();
}

void FrmStatements::CmdHelp_Click()
{
    try {
        HelpKeySend(this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STM006"));
    }
}
