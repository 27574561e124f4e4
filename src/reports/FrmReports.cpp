/*
 * Lets the user pick a report from a list, asks for a date range, writes the report to a text file
 * in the program folder and shows the same text in a read-only view that takes the choice panel's
 * place. The constructor sets callable members for the date range dialog, the customer pick,
 * statements, the text editor and the export dialog, and the rest of the code goes through these
 * rather than opening those dialogs itself. ReportType (a report id held as a decimal string),
 * SortOrder, SelectedCustomerId, ReportFile, ShownQuery, ShownRows and AgedRows are state shared
 * between methods: the spool methods set them, and print, preview, export and a sort change read
 * them. Report type, sort order and check boxes are read from settings at load and on each report
 * change, and are saved under the current report's section when the window closes. Exit works in
 * two steps: from the report view it goes back to the choice panel, and only from there does it
 * close the window.
 */
#include "FrmReports.h"
#include "DataExport.h"
#include "DateRange.h"
#include "FrmDateRange.h"
#include "FrmExport.h"
#include "AgedReport.h"
#include "ReportFormat.h"
#include "ReportPrint.h"
#include "ReportTextView.h"
#include "database/Recordset.h"
#include "database/RowScan.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/Customers.h"
#include "masterdata/FrmPick.h"
#include "payments/FrmStatements.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "platform/Formats.h"
#include "platform/HelpService.h"
#include "platform/Processes.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include "shell/MainWindowBase.h"
#include "shell/Startup.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr long kHelpContext = 500;
// The reports in list order, with their report ids.
const std::pair<int, const char*> kCatalogue[] = {{ReportQuery::Invoices, "Invoice Wizard"},
                                                  {ReportQuery::Payments, "Payment Wizard"},
                                                  {ReportQuery::Statements, "Statement Wizard"},
                                                  {ReportQuery::AgedReceivables, "Aged Receivables"}};

// Finds a report id's row by scanning kCatalogue in order. An id that is not listed gives row 0,
// the invoice report; AgedReceivables gives row 3.
int catalogueRow(int type)
{
    for (int row = 0; row < int(std::size(kCatalogue)); ++row) {
        if (kCatalogue[row].first == type)
            return row;
    }
    return 0;
}

// The editor could not be started, or ended in failure (also after the window has closed).
void notepadFailed(long number, const QString& why)
{
    ErrorReport(AppInfo::description() + QStringLiteral(" can't open notepad for the following reason : \r")
                    + QString::number(number) + QLatin1Char(' ') + why,
                QString(), 0, QStringLiteral("RPT012"));
}

// Both the asynchronous failure callback and OpenWithNotepad's false-return path report this same
// number, so the user sees the same error either way.
constexpr long kNoEditor = 53;

QString noEditor(const QString& file) { return QStringLiteral("No text editor could be started for ") + file; }
}

FrmReports::FrmReports(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmReports"));
    // The date range and export dialogs it opens share its help page unless they have their own.
    HelpService::setContext(this, kHelpContext);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(ImageList::icon(QStringLiteral("REPORTS")));

    // The dialog is modal and lives on the stack. The dates it picks are read afterwards from the
    // statics FrmDateRange::DateFrom and DateTo, which is why a later ReportSpool(false) reuses
    // the last range.
    askDateRange = [](FrmReports& w) {
        FrmDateRange d(&w);
        return d.GetDateRange(&w, w.ReportType.toLong(), QString(), 0, 0);
    };
    // Returns the shared pick list's ItemId after the pick. ReportCustomerSelect treats -99 as no
    // customer chosen.
    pickCustomer = [] {
        FrmPick& list = DefaultPick();
        list.PickItems(4, true);
        return list.ItemId;
    };
    // The statement window is built on the stack, so this returns only when StatementPrint does.
    statements = [this] {
        FrmStatements w(this);
        w.StatementPrint(-99);
    };
    // Returns whether the editor could be started. The callback captures only the file name, by
    // value, because a later failure can arrive after this window has closed.
    openInEditor = [](const QString& file) {
        return Processes::openInTextEditor(file, [file](bool succeeded, const QString& reason) {
            if (!succeeded)
                notepadFailed(kNoEditor, noEditor(file) + QStringLiteral(": ") + reason);
        });
    };
    // The caller's variables are overwritten only when run() succeeds; on cancel they keep
    // whatever they held and false is returned.
    askExport = [this](QString& path, QString& separator, bool& header) {
        FrmExport d(this);
        if (!d.run())
            return false;
        path = d.strFilePath;
        separator = d.strSeperator;
        header = d.blnPrintHeaderRecord;
        return true;
    };

    // Any exception while building is reported as RPT004, and the window is left as far as the
    // build got.
    try {
        buildMenus();
        TbToolbar = FormParts::workToolbar(this, 7, [this](const QString& key) { ButtonClick(key); });
        CboSrt = new QComboBox(TbToolbar);
        CboSrt->setObjectName(QStringLiteral("CboSrt"));
        CboSrt->setToolTip(QStringLiteral("Sort By"));
        CboSrt->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The combo is placed just before the CLOSE button. The action returned here is what
        // ReportViewSet shows and hides, since a widget in a toolbar is hidden through its action.
        m_sortAction = TbToolbar->insertWidget(FormParts::toolButton(TbToolbar, "CLOSE"), CboSrt);
        m_sortAction->setObjectName(QStringLiteral("CboSrt"));
        // activated fires only on the user's choice, not on setCurrentIndex, so refilling the box
        // in LoadSearchList never respools the report.
        connect(CboSrt, &QComboBox::activated, this, [this] { CboSrt_Click(); });
        buildClientArea();
        SBStatusBar = FormParts::workStatusBar(this);
        SBStatusBar->setObjectName(QStringLiteral("SBStatusBar"));
        FormParts::workWindowLayout(this, findChild<QMenuBar*>(), TbToolbar, ClientArea, SBStatusBar);
        LabelsBackColorSet(this);
        FormParts::takeMainWindowPlace(this);
        // Loads the settings and the list before ReportViewSet(false), so the window opens on the
        // choice panel with the menu items and sort box off.
        LoadControls();
        ReportViewSet(false);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT004"));
    }
}

FrmReports::~FrmReports() = default;

void FrmReports::buildMenus()
{
    auto* menuBar = new QMenuBar(this);
    using FormParts::menuItem;
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuPrint = menuItem(file, "mnuPrint", "&Print Report", QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuPreview = menuItem(file, "mnuPreview", "Print Pre&view");
    mnuNotepad = menuItem(file, "mnuNotepad", "&Open With Notepad", QKeySequence(Qt::CTRL | Qt::Key_W));
    mnuSelectCustomer = menuItem(file, "mnuSelectCustomer", "&Select a Customer", QKeySequence(Qt::CTRL | Qt::Key_U));
    mnuExport = menuItem(file, "mnuExport", "&Export Data");
    file->addSeparator();
    mnuHelp = menuItem(file, "mnuHelp", "Help");
    file->addSeparator();
    mnuExit = menuItem(file, "mnuExit", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(mnuPrint, &QAction::triggered, this, &FrmReports::Print);
    connect(mnuPreview, &QAction::triggered, this, &FrmReports::PrintPreview);
    connect(mnuNotepad, &QAction::triggered, this, &FrmReports::OpenWithNotepad);
    connect(mnuSelectCustomer, &QAction::triggered, this, &FrmReports::ReportCustomerSelect);
    connect(mnuExport, &QAction::triggered, this, &FrmReports::ExportData);
    connect(mnuHelp, &QAction::triggered, this, [this] { HelpKeySend(this); });
    connect(mnuExit, &QAction::triggered, this, &FrmReports::Exit);
}

void FrmReports::buildClientArea()
{
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    auto* area = new QGridLayout(ClientArea);
    area->setContentsMargins(0, 0, 0, 0);

    FraReports = new QWidget(ClientArea);
    FraReports->setObjectName(QStringLiteral("FraReports"));
    auto* panel = new QVBoxLayout(FraReports);
    auto* frame = new QGroupBox(QStringLiteral("Report Type"), FraReports);
    auto* frameLayout = new QVBoxLayout(frame);
    CboReports = new QListWidget(frame);
    CboReports->setObjectName(QStringLiteral("CboReports"));
    // Sized from the font: about 36 character widths wide and six lines high, enough for the four
    // catalogue entries.
    CboReports->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);
    CboReports->setFixedHeight(fontMetrics().height() * 6);
    frameLayout->addWidget(CboReports);
    ChkOpenItems = new QCheckBox(QStringLiteral("Open &Items Only"), frame);
    ChkOpenItems->setObjectName(QStringLiteral("ChkOpenItems"));
    frameLayout->addWidget(ChkOpenItems);
    // The aged receivables' own choices, shown only with that report.
    ChkAgeFromInvoiceDate = new QCheckBox(QStringLiteral("&Age from Invoice Date"), frame);
    ChkAgeFromInvoiceDate->setObjectName(QStringLiteral("ChkAgeFromInvoiceDate"));
    ChkAgeFromInvoiceDate->hide();
    frameLayout->addWidget(ChkAgeFromInvoiceDate);
    ChkAgedItems = new QCheckBox(QStringLiteral("&List Each Open Invoice"), frame);
    ChkAgedItems->setObjectName(QStringLiteral("ChkAgedItems"));
    ChkAgedItems->hide();
    frameLayout->addWidget(ChkAgedItems);
    panel->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("&OK"), FraReports);
    ok->setObjectName(QStringLiteral("CmdOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), FraReports);
    cancel->setObjectName(QStringLiteral("CmdCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    panel->addLayout(buttons);
    area->addWidget(FraReports, 0, 0, Qt::AlignCenter);

    // Shown, never edited; long lines scroll sideways instead of wrapping.
    TxtReport = new ReportTextView(ClientArea);
    TxtReport->setObjectName(QStringLiteral("TxtReport"));
    TxtReport->setAccessibleName(QStringLiteral("Report"));
    TxtReport->hide();
    area->addWidget(TxtReport, 0, 0);

    connect(CboReports, &QListWidget::currentRowChanged, this, [this] { CboReports_Click(); });
    connect(CboReports, &QListWidget::itemDoubleClicked, this, [this] { CmdOk_Click(); });
    connect(ok, &QPushButton::clicked, this, &FrmReports::CmdOk_Click);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

// The settings section for the current report; ReportType "1" gives "RPT1". It changes whenever
// ReportType does, so settings must be read or saved after ReportType is set.
QString FrmReports::section() const
{
    return QStringLiteral("RPT") + ReportType;
}

void FrmReports::LoadControls()
{
    try {
        // Keeps CboReports_Click from acting while the list is being filled and the report's
        // settings are not yet in place.
        m_loading = true;
        // With no stored value, report id 1 is assumed.
        ReportType = SettingsStore::GetSetting(QStringLiteral("REPORTS"), QStringLiteral("ReportType"), QStringLiteral("1")).trimmed();
        SortOrder = ReportQuery::sortOrderFromSetting(SettingsStore::GetSetting(section(), QStringLiteral("SortOrder"), ReportQuery::kNoSortOrder));
        for (const auto& [type, caption] : kCatalogue) {
            auto* item = new QListWidgetItem(QString::fromLatin1(caption), CboReports);
            item->setData(Qt::UserRole, type);
        }
        m_loading = false;
        // The payment report and the aged receivables are remembered; anything else opens on invoices.
        const int type = ReportType.toInt();
        // Any other stored id, or an unknown one, falls back to row 0, the invoice report.
        const int row = type == ReportQuery::Payments || type == ReportQuery::AgedReceivables ? catalogueRow(type) : 0;
        // setCurrentRow emits nothing when the row is already current, so the click handler is
        // called directly; either way that report's settings, check boxes and title are loaded.
        if (CboReports->currentRow() == row)
            CboReports_Click();
        else
            CboReports->setCurrentRow(row);
        // By now CboReports_Click has replaced ReportType with the shown row's id, so this fills
        // the sort box for the report actually selected.
        LoadSearchList(ReportType.toInt());
    } catch (...) {
        m_loading = false;
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT014"));
    }
}

void FrmReports::LoadSearchList(int type)
{
    try {
        // Only these three reports replace SortOptions; for any other id the previous options stay
        // in the box.
        if (type == ReportQuery::Payments || type == ReportQuery::Invoices || type == ReportQuery::AgedReceivables) {
            SortOptions = ReportQuery::sortOptions(type);
            ChkOpenItems->setEnabled(type == ReportQuery::Invoices);
        }
        CboSrt->clear();
        int selected = 0;
        // The box selects the first option whose OrderBy matches the saved SortOrder. With no
        // match it stays on option 0; for example, a saved order that a report does not offer
        // falls back to its first option.
        for (int i = 0; i < SortOptions.size(); ++i) {
            CboSrt->addItem(SortOptions.at(i).Caption);
            if (SortOptions.at(i).OrderBy == SortOrder && selected == 0)
                selected = i;
        }
        // Empty options leave the box blank (index -1) and SortOrder untouched.
        CboSrt->setCurrentIndex(SortOptions.isEmpty() ? -1 : selected);
        // The report is sorted as the box shows, also when no order was chosen yet.
        if (!SortOptions.isEmpty())
            SortOrder = SortOptions.at(selected).OrderBy;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT017"));
    }
}

void FrmReports::CboReports_Click()
{
    // Ignores changes made while loading and the -1 row Qt reports when the list has no current
    // item.
    if (m_loading || CboReports->currentRow() < 0)
        return;
    try {
        ReportType = QString::number(CboReports->currentItem()->data(Qt::UserRole).toInt());
        SortOrder = ReportQuery::sortOrderFromSetting(
            SettingsStore::GetSetting(section(), QStringLiteral("SortOrder"), ReportQuery::kNoSortOrder));
        // Only a stored "1" checks the box; "0", any other text or a missing setting leaves it
        // unchecked.
        ChkOpenItems->setChecked(SettingsStore::GetSetting(section(), QStringLiteral("OpenItems")).trimmed() == QLatin1String("1"));
        const bool aged = isAged();
        ChkOpenItems->setVisible(!aged);
        ChkAgeFromInvoiceDate->setVisible(aged);
        ChkAgedItems->setVisible(aged);
        if (aged) {
            ChkAgeFromInvoiceDate->setChecked(SettingsStore::GetSetting(section(), QStringLiteral("AgeBasis")).trimmed() == QLatin1String("1"));
            ChkAgedItems->setChecked(SettingsStore::GetSetting(section(), QStringLiteral("Detail")).trimmed() == QLatin1String("1"));
        }
        setWindowTitle(CboReports->currentItem()->text());
        // Report id 2 disables the open-items box and keeps the sort box as it was; every other
        // report refills it.
        if (ReportType == QLatin1String("2"))
            ChkOpenItems->setEnabled(false);
        else
            LoadSearchList(ReportType.toInt());
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT001"));
    }
}

// Report id 2 goes straight to the statement window with no date range; every other report first
// asks for one through ReportSpool.
void FrmReports::CmdOk_Click()
{
    try {
        if (ReportType == QLatin1String("2"))
            statements();
        else
            ReportSpool(true);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT003"));
    }
}

// The wait cursor stays up until this method returns on any path, including a cancelled date
// range.
void FrmReports::ReportSpool(bool RequestDateRange)
{
    try {
        FormParts::WaitCursor wait;
        if (RequestDateRange && !askDateRange(*this))
            return;
        const int type = ReportType.toInt();
        if (type == ReportQuery::Statements) {
            statements();
            return;
        }
        if (type == ReportQuery::AgedReceivables) {
            AgedSpool();
            return;
        }
        const QDate from = DateRange::parse(FrmDateRange::DateFrom, today);
        const QDate to = DateRange::parse(FrmDateRange::DateTo, today);
        const ReportQuery::Query q = ReportQuery::ReportSql(type, SelectedCustomerId, from, to, SortOrder);
        ReportTitle(from, to);
        // Cleared before the query runs, so a failed write below leaves ShownRows at 0 and
        // ExportData then refuses, rather than re-exporting an older query under the new settings.
        ShownRows = 0;
        // Read row by row as the file is written: a report of every invoice is not held
        // as a record set as well as a text.
        RowScan rows(CompanyDatabase::openDb(), q.sql, q.params);

        const ReportFormat::Heading heading{CompanyDetails.CompanyName, CompanyDetails.TaxHeading, DateCaption,
                                            CustomerCaption, today};
        const bool payments = type == ReportQuery::Payments;
        // Each report type always writes to the same file, so a new run overwrites the last one.
        const QString file = ProgramFolder::writableFile(payments ? QStringLiteral("payments.txt") : QStringLiteral("invoicess.txt"));
        QString shown;
        qint64 read = 0;
        try {
            // One pass over the rows writes the file, fills shown with the text for the view and
            // returns the row count into read.
            ReportFormat::writeFileSafely(file, [&](QIODevice& out) {
                read = payments ? ReportFormat::PaymentsSpool(rows, heading, out, &shown)
                                : ReportFormat::InvoicesSpool(rows, heading, ChkOpenItems->isChecked(), out, &shown);
            });
        } catch (...) {
            // On a failed write nothing below runs, so ReportFile and ShownQuery still point at
            // the previous report.
            ErrorReport(QString(), QString(), 0, payments ? QStringLiteral("RPT007") : QStringLiteral("RPT008"));
            return;
        }
        // The file, query and row count are stored only after the write has succeeded, and print,
        // preview and export all read them.
        ReportFile = file;
        ShownQuery = q;
        ShownRows = read;
        ReportDisplay(shown);
        ReportViewSet(true);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT020"));
    }
}

bool FrmReports::isAged() const
{
    return ReportType.toInt() == ReportQuery::AgedReceivables;
}

// The ageing is worked out fully in memory. The rows are kept in AgedRows so that ExportData can
// write the same figures without running a query.
void FrmReports::AgedSpool()
{
    // As at the last day of the period chosen; with none, as at today.
    const QDate to = DateRange::parse(FrmDateRange::DateTo, today);
    // An invalid end date, for example when no range was chosen, makes today the as-at date.
    const QDate asAt = to.isValid() ? to : today;
    const Receivables::Basis basis =
        ChkAgeFromInvoiceDate->isChecked() ? Receivables::Basis::InvoiceDate : Receivables::Basis::DueDate;
    const bool withItems = ChkAgedItems->isChecked();
    std::vector<Receivables::CustomerAgeing> rows =
        Receivables::AgedReceivables(CompanyDatabase::openDb(), {asAt, basis, SelectedCustomerId, withItems});
    // Only the order "Balance DESC" sorts by balance; every other sort order, the empty one
    // included, sorts by customer reference.
    AgedReport::sortRows(rows, SortOrder == QLatin1String("Balance DESC") ? AgedReport::Order::ByBalance
                                                                          : AgedReport::Order::ByRef);
    DateCaption = AgedReport::basisCaption(basis);
    CustomerCaption = SelectedCustomerId > 0 ? CurrentCustomer.CustomerName : QString();
    ReportName = QStringLiteral("Aged Receivables");
    setWindowTitle(ReportName + QStringLiteral(" as at ") + Formats::shortDate(asAt)
                   + (CustomerCaption.isEmpty() ? QString() : QStringLiteral(" - ") + CustomerCaption));
    const ReportFormat::Heading heading{CompanyDetails.CompanyName, CompanyDetails.TaxHeading, DateCaption,
                                        CustomerCaption, asAt};
    const QString file = ProgramFolder::writableFile(QStringLiteral("aged.txt"));
    QString shown;
    try {
        ReportFormat::writeFileSafely(file, [&](QIODevice& out) { AgedReport::Spool(rows, heading, withItems, out, &shown); });
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT008"));
        return;
    }
    ReportFile = file;
    // Counts customer rows. ExportData only checks whether this is zero.
    ShownRows = qint64(rows.size());
    AgedRows = std::move(rows);
    AgedAsAt = asAt;
    ReportDisplay(shown);
    ReportViewSet(true);
}

// ReportType "1" is titled "Payments" and any other id "Invoices". The date caption is added
// straight after the name, so it brings its own spacing.
void FrmReports::ReportTitle(const QDate& from, const QDate& to)
{
    DateCaption = ReportFormat::dateCaption(from, to);
    CustomerCaption = SelectedCustomerId > 0 ? CurrentCustomer.CustomerName : QString();
    ReportName = ReportType == QLatin1String("1") ? QStringLiteral("Payments") : QStringLiteral("Invoices");
    setWindowTitle(ReportName + DateCaption + (CustomerCaption.isEmpty() ? QString() : QStringLiteral(" - ") + CustomerCaption));
}

void FrmReports::ReportDisplay(const QString& text)
{
    FormParts::WaitCursor wait;
    // Set here, after the window's own font has been given to every control: the columns
    // only line up in the fixed font.
    TxtReport->setFont(ReportPrinting::fixedFont());
    TxtReport->setPlainText(text);
    TxtReport->show();
    mnuExport->setEnabled(true);
    TxtReport->setFocus();
}

// true hides the choice panel, shows the text and turns on the print, preview, editor, customer
// and export commands and the sort box; false does the reverse. A toolbar button whose key is not
// found is skipped.
void FrmReports::ReportViewSet(bool shown)
{
    try {
        FraReports->setVisible(!shown);
        TxtReport->setVisible(shown);
        for (QAction* a : {mnuPrint, mnuPreview, mnuNotepad, mnuSelectCustomer, mnuExport})
            a->setEnabled(shown);
        for (const char* key : {"PRINT", "CUSTOMER"}) {
            if (QAction* a = FormParts::toolButton(TbToolbar, key))
                a->setEnabled(shown);
        }
        m_sortAction->setVisible(shown);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT018"));
    }
}

// isVisibleTo checks against this window, so the answer follows the report view even while the
// window itself is hidden or minimised.
bool FrmReports::reportShown() const
{
    return TxtReport->isVisibleTo(this);
}

void FrmReports::CboSrt_Click()
{
    try {
        const int i = CboSrt->currentIndex();
        // A sort change only respools when a report is shown; before that it just sets the order
        // that the next report will use.
        if (!reportShown() || i < 0 || i >= SortOptions.size())
            return;
        SortOrder = SortOptions.at(i).OrderBy;
        // false skips the date dialog, and the report reruns with the last range chosen.
        ReportSpool(false);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT002"));
    }
}

void FrmReports::ReportCustomerSelect()
{
    try {
        const long id = pickCustomer();
        // -99 clears the customer filter. Any other id is loaded through CustomerGet, which
        // supplies the CurrentCustomer name used in the title.
        if (id == -99) {
            SelectedCustomerId = 0;
        } else {
            SelectedCustomerId = id;
            CustomerGet(id);
        }
        // The report is rerun for the new customer, and the date range is asked for again.
        CmdOk_Click();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT005"));
    }
}

// Nothing happens before the first report has been written.
void FrmReports::Print()
{
    if (!ReportFile.isEmpty())
        ReportPrint(ReportFile);
}

void FrmReports::PrintPreview()
{
    // The preview title is the report name plus an ISO date: the as-at date for the aged report,
    // today for the others. With no name it falls back to the file's base name, for example
    // "payments".
    if (!ReportFile.isEmpty())
        ReportPreview(ReportFile, ReportName.trimmed().isEmpty() ? QFileInfo(ReportFile).completeBaseName()
                                                                 : ReportName.trimmed() + QLatin1Char(' ')
                                                                       + (isAged() ? AgedAsAt : today).toString(Qt::ISODate),
                      this);
}

void FrmReports::OpenWithNotepad()
{
    try {
        // A false return becomes an AppError, so the catch reports both cases through
        // notepadFailed with the number and message read back by currentError.
        if (!openInEditor(ReportFile))
            throw AppError(kNoEditor, noEditor(ReportFile));
    } catch (...) {
        const ErrInfo e = currentError();
        notepadFailed(e.number, e.description);
    }
}

void FrmReports::ExportData()
{
    try {
        // Also covers a report with no rows and a spool that failed after ShownRows was cleared.
        if (ShownRows == 0) {
            ErrorReport(QStringLiteral("The report has no rows to export."));
            return;
        }
        QString path, separator;
        bool header = false;
        if (!askExport(path, separator, header))
            return;
        // The aged export uses the rows held in memory. The other reports run ShownQuery again as
        // a read-only snapshot, so they export the database as it is now, which can differ from
        // the text shown if data has changed since.
        if (isAged()) {
            FormParts::WaitCursor wait;
            AgedReport::Export(AgedRows, path, header, separator);
        } else {
            FormParts::WaitCursor wait;
            const auto rows = CompanyDatabase::openDb().OpenRecordset(ShownQuery.sql, dbOpenSnapshot, dbReadOnly, ShownQuery.params);
            DataExport::DataExport(*rows, ReportType.toInt(), path, header, separator, CompanyDetails.TaxHeading);
        }
        UserInfo(QStringLiteral("Data export complete.\r") + QFileInfo(path).absoluteFilePath()
                 + QStringLiteral(" created successfully."));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT008"));
    }
}

void FrmReports::Exit()
{
    try {
        // From the report view, Exit clears the text, goes back to the choice panel and puts the
        // selected report's caption back as the title.
        if (reportShown()) {
            TxtReport->clear();
            ReportViewSet(false);
            if (CboReports->currentItem())
                setWindowTitle(CboReports->currentItem()->text());
        } else {
            close();
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT011"));
    }
}

// Escape calls reject, so it takes the same two steps as Exit rather than closing the window from
// the report view.
void FrmReports::reject()
{
    Exit();
}

void FrmReports::ButtonClick(const QString& key)
{
    try {
        if (key == QLatin1String("PRINT"))
            Print();
        else if (key == QLatin1String("CUSTOMER"))
            ReportCustomerSelect();
        else if (key == QLatin1String("CLOSE"))
            Exit();
        else if (key == QLatin1String("HELP"))
            HelpKeySend(this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT013"));
    }
}

void FrmReports::closeEvent(QCloseEvent* event)
{
    try {
        // Saved under the current report's section. The age basis and detail boxes are saved only
        // when the aged report is the one selected, so the other reports never write them.
        SettingsStore::SaveSetting(QStringLiteral("REPORTS"), QStringLiteral("ReportType"), ReportType);
        SettingsStore::SaveSetting(section(), QStringLiteral("SortOrder"), SortOrder);
        SettingsStore::SaveSetting(section(), QStringLiteral("OpenItems"), ChkOpenItems->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        if (isAged()) {
            SettingsStore::SaveSetting(section(), QStringLiteral("AgeBasis"), ChkAgeFromInvoiceDate->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
            SettingsStore::SaveSetting(section(), QStringLiteral("Detail"), ChkAgedItems->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
        // The main window takes this window's position and size and is shown again.
        if (MainWindowBase* main = mainWindow()) {
            main->setGeometry(geometry());
            main->show();
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RPT010"));
    }
    // The close is accepted even if saving the settings failed.
    event->accept();
}
