#include "FrmStatements.h"
#include "StatementRun.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/Customers.h"
#include "platform/HelpService.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include "shell/Startup.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
FrmStatements::Printer& registeredPrinter()
{
    static FrmStatements::Printer printer;
    return printer;
}
}

void FrmStatements::printerSet(Printer printer) { registeredPrinter() = std::move(printer); }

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
        connect(o, &QRadioButton::clicked, this, [days] { PrintSettings.AgeIng = short(days); });
    }
    layout->addWidget(ageing);

    connect(ChkPrintOpenItems, &QCheckBox::clicked, this, [](bool on) { PrintSettings.PrintOpenItemsOnly = on; });
    connect(ChkPrintPaymentHistory, &QCheckBox::clicked, this, [](bool on) { PrintSettings.PrintPaymentHistory = on; });

    auto* preview = new QPushButton(QStringLiteral("Pre&view"), this);
    preview->setObjectName(QStringLiteral("CmdPreview"));
    preview->setAutoDefault(false);
    QHBoxLayout* row = FormParts::okCancelHelpRow(this);
    row->insertWidget(0, preview);
    layout->addLayout(row);
    StandardButtonsSetup(this);
    setTabOrder(ChkPrintOpenItems, ChkPrintPaymentHistory);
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
        if (stored != 7 && stored != 30 && stored != 60)
            PrintSettings.AgeIng = -99;
        for (const auto& [days, option] : OptAgeing)
            option->setChecked(days == stored || (days == 0 && PrintSettings.AgeIng == -99));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STM006"));
    }
}

std::vector<long> FrmStatements::customersToPrint()
{
    if (m_customerId != -99)
        return {m_customerId};
    try {
        std::vector<long> customers = UnbalancedCustomers(PrintSettings.PrintOpenItemsOnly, PrintSettings.AgeIng);
        if (customers.empty())
            ErrorReport(QStringLiteral("No stataments to print"));
        return customers;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STM005"));
        return {};
    }
}

void FrmStatements::print(bool preview)
{
    FormParts::WaitCursor wait;
    const std::vector<long> customers = customersToPrint();
    if (!customers.empty() && printStatements)
        printStatements(this, customers, preview);
}

void FrmStatements::CmdOk_Click()
{
    try {
        SaveUserSettings();
        print(false);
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
