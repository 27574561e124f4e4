/*
 * Five-page wizard that imports customers, products or open invoices from a delimited file. The
 * pages run in order: choose the kind and the file, set the reading options against a live
 * preview, map columns to fields, dry-run every row, then write. All pages share m_settings,
 * holding the kind, path, encoding, separator, headings flag, decimal mark, date order and
 * mapping; each page updates it and the CsvImport calls read it. StepPage lets a page plug in
 * lambdas for entry, completeness and validation, and changed() makes the wizard re-ask whether
 * Next is allowed. m_running and m_cancel link reject to the progress callback, so Cancel during a
 * long pass stops the work instead of closing the wizard.
 */
#include "FrmImport.h"
#include "database/DbError.h"
#include "database/company/CompanyDatabase.h"
#include "platform/DialogService.h"
#include "platform/HelpService.h"
#include "platform/ProgramFolder.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include "shell/Startup.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

using ImportFields::Kind;

namespace {
constexpr long kHelpContext = 520;

// A page whose Next waits on `complete` and runs `validate` before the wizard moves on.
class StepPage : public QWizardPage
{
public:
    StepPage(const QString& title, const QString& subTitle, const char* name)
    {
        setTitle(title);
        setSubTitle(subTitle);
        setObjectName(QString::fromLatin1(name));
    }
    // A page with no complete or validate lambda always allows Next.
    std::function<bool()> complete, validate;
    std::function<void()> enter;
    bool isComplete() const override { return complete ? complete() : true; }
    bool validatePage() override { return validate ? validate() : true; }
    // QWizard calls this each time the page is reached with Next, so enter refreshes the page from
    // the current m_settings.
    void initializePage() override
    {
        if (enter)
            enter();
    }
    // Emitting completeChanged makes the wizard call isComplete again and update Next.
    void changed() { emit completeChanged(); }
};

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// Read-only tables that select whole rows, hide row numbers and let Tab leave the table instead of
// walking its cells.
QTableWidget* table(QWidget* parent, const char* name, const QString& spoken)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setAccessibleName(spoken);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setTabKeyNavigation(false);
    return t;
}

QString countsText(const CsvImport::Outcome& o)
{
    // %L groups the digits by the user's locale, for example 1,234.
    return QStringLiteral("%L1 to add, %L2 to update, %L3 skipped, %L4 refused")
        .arg(o.added)
        .arg(o.updated)
        .arg(o.skipped)
        .arg(o.refused.size());
}
}

FrmImport::FrmImport(QWidget* parent) : QWizard(parent)
{
    setObjectName(QStringLiteral("FrmImport"));
    setWindowTitle(QStringLiteral("Import"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveHelpButton, true);
    // Once rows have been written there is no page to go back to.
    setOption(QWizard::NoBackButtonOnLastPage, true);
    HelpService::setContext(this, kHelpContext);
    connect(this, &QWizard::helpRequested, this, [this] { HelpKeySend(this); });
    setPage(ChoosePage, choosePage());
    setPage(ReadingPage, readingPage());
    setPage(MappingPage, mappingPage());
    setPage(CheckPage, checkPage());
    setPage(ImportPage, importPage());
    resize(720, 520);
}

// Only a flag is set here; the work sees it on its next progress call.
void FrmImport::reject()
{
    // While rows are read or written, Cancel stops the work; the wizard closes after it.
    if (m_running) {
        m_cancel = true;
        return;
    }
    QWizard::reject();
}

bool FrmImport::progress(QProgressBar* bar, qint64 done, qint64 total)
{
    bar->setMaximum(1000);
    // Progress is scaled to 0..1000 in 64-bit arithmetic: 3 of 7 gives 428, and a total of 0 gives
    // 0.
    bar->setValue(total > 0 ? int(done * 1000 / total) : 0);
    // Pending events are handled so a Cancel click can reach reject. Returning false asks the pass
    // to stop.
    QApplication::processEvents();
    return !m_cancel;
}

QWizardPage* FrmImport::choosePage()
{
    auto* page = new StepPage(QStringLiteral("What to import"), QStringLiteral("Choose what the file holds, and the file."),
                          "pgChoose");
    auto* layout = new QVBoxLayout(page);
    m_kind = new QButtonGroup(page);
    const char* names[] = {"optCustomers", "optProducts", "optInvoices"};
    const QString captions[] = {QStringLiteral("&Customers, with their billing and delivery addresses and payment terms"),
                                QStringLiteral("&Products"),
                                QStringLiteral("&Open invoices, as opening balances (import the customers first)")};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(captions[i], page);
        option->setObjectName(QString::fromLatin1(names[i]));
        // Button ids 0, 1 and 2 become Kind in chosen(), so this order decides which kind each
        // option means.
        m_kind->addButton(option, i);
        layout->addWidget(option);
    }
    m_kind->button(0)->setChecked(true);
    auto* grid = new QGridLayout;
    txtFile = new QLineEdit(page);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    auto* browseButton = new QPushButton(QStringLiteral("Bro&wse..."), page);
    browseButton->setObjectName(QStringLiteral("cmdBrowse"));
    browseButton->setAutoDefault(false);
    FormParts::captioned(grid, 0, 0, QStringLiteral("&File:"), txtFile);
    grid->addWidget(browseButton, 0, 2);
    layout->addSpacing(12);
    layout->addLayout(grid);
    layout->addStretch();
    connect(browseButton, &QPushButton::clicked, this, &FrmImport::browse);
    // Next is enabled as soon as the path box holds something other than blanks.
    connect(txtFile, &QLineEdit::textChanged, page, &StepPage::changed);
    page->complete = [this] { return !txtFile->text().trimmed().isEmpty(); };
    // Runs when the user presses Next. Any exception is reported and keeps the user on the page.
    page->validate = [this] {
        try {
            return chosen();
        } catch (...) {
            ErrorReport(QString(), QString(), 0, QStringLiteral("IMP005"));
            return false;
        }
    };
    return page;
}

void FrmImport::browse()
{
    try {
        FileDialogRequest r;
        r.title = QStringLiteral("Import");
        r.folder = txtFile->text().isEmpty() ? ProgramFolder::writableFolder()
                                             : QFileInfo(txtFile->text()).absolutePath();
        r.filter = qtFilterFromPipes(QStringLiteral("CSV Files (*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*"));
        const QString path = dialogService().openFile(this, r);
        if (!path.isEmpty())
            txtFile->setText(path);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("IMP001"));
    }
}

// The file is looked at once: refused files stop here, a readable one sets the reading options.
bool FrmImport::chosen()
{
    const QString path = txtFile->text().trimmed();
    // The file is sniffed once; a fault from the sniff stops here with the reason shown.
    const Csv::Sniffed s = Csv::sniff(path);
    if (!s.fault.isEmpty()) {
        ErrorReport(s.fault, QStringLiteral("Import"));
        return false;
    }
    const Kind kind = Kind(m_kind->checkedId());
    // The template database is recognised by the last 12 characters of its path, in any letter
    // case.
    if (kind == Kind::Invoices && CompanyDatabase::openDb().path().right(12).toUpper() == QLatin1String("TEMPLATE.TVL")) {
        ErrorReport(QStringLiteral("You can't add invoices to the Template Database."), QString(), 491, QString());
        return false;
    }
    // Pressing Next again on the same file and kind keeps the reading options and mapping the user
    // has set. A new file or kind takes the sniffed options and starts an empty mapping.
    const bool sameFile = path == m_settings.path && kind == m_settings.kind;
    m_settings.kind = kind;
    m_settings.path = path;
    if (!sameFile) {
        m_settings.csv.encoding = s.encoding;
        m_settings.csv.separator = s.separator;
        m_settings.mapping.clear();
        // Signals are blocked so that setting these boxes does not run a preview per change. The
        // reading page's enter calls readingChanged once.
        const QSignalBlocker a(cboEncoding), b(cboSeparator), c(chkHeadings);
        cboEncoding->setCurrentIndex(s.encoding == Csv::Encoding::Utf8 ? 0 : 1);
        // ',' maps to Comma, ';' to Semicolon, and any other sniffed separator to the third entry,
        // Tab.
        cboSeparator->setCurrentIndex(s.separator == QLatin1Char(',') ? 0 : s.separator == QLatin1Char(';') ? 1 : 2);
        // The first row is read without headings and tested as a heading row. An empty file leaves
        // the box ticked.
        CsvImport::Settings noHeadings = m_settings;
        noHeadings.headings = false;
        const CsvImport::Preview p = CsvImport::preview(noHeadings, 1);
        chkHeadings->setChecked(p.rows.isEmpty() || ImportFields::looksLikeHeadings(kind, p.rows.first()));
    }
    return true;
}

QWizardPage* FrmImport::readingPage()
{
    auto* page = new StepPage(QStringLiteral("Reading the file"),
                          QStringLiteral("Check that the rows below show the file's values in their columns."),
                          "pgReading");
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    // Index 0 is UTF-8 and 1 is the local 8-bit encoding; chosen and readingChanged both rely on
    // this order.
    cboEncoding = combo(page, "cboEncoding", {Csv::encodingName(Csv::Encoding::Utf8),
                                              Csv::encodingName(Csv::Encoding::Local8Bit)});
    cboSeparator = combo(page, "cboSeparator", {QStringLiteral("Comma"), QStringLiteral("Semicolon"), QStringLiteral("Tab")});
    chkHeadings = new QCheckBox(QStringLiteral("The first row holds the column &headings"), page);
    chkHeadings->setObjectName(QStringLiteral("chkHeadings"));
    cboDecimal = combo(page, "cboDecimal", {QStringLiteral("Detect from the file"), QStringLiteral("Point (1,234.50)"),
                                            QStringLiteral("Comma (1.234,50)")});
    QStringList orders;
    for (auto o : {ImportValues::DateOrder::Unknown, ImportValues::DateOrder::DayMonthYear,
                   ImportValues::DateOrder::MonthDayYear, ImportValues::DateOrder::YearMonthDay})
        orders << ImportValues::orderName(o);
    cboDateOrder = combo(page, "cboDateOrder", orders);
    FormParts::captioned(grid, 0, 0, QStringLiteral("&Encoding:"), cboEncoding);
    FormParts::captioned(grid, 0, 2, QStringLiteral("&Separator:"), cboSeparator);
    FormParts::captioned(grid, 1, 0, QStringLiteral("&Decimal mark:"), cboDecimal);
    FormParts::captioned(grid, 1, 2, QStringLiteral("Date &order:"), cboDateOrder);
    grid->addWidget(chkHeadings, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    grdPreview = table(page, "grdPreview", QStringLiteral("First rows of the file"));
    layout->addWidget(grdPreview, 1);
    QWidget::setTabOrder(cboEncoding, cboSeparator);
    QWidget::setTabOrder(cboSeparator, cboDecimal);
    QWidget::setTabOrder(cboDecimal, cboDateOrder);
    QWidget::setTabOrder(cboDateOrder, chkHeadings);
    QWidget::setTabOrder(chkHeadings, grdPreview);
    for (QComboBox* c : {cboEncoding, cboSeparator, cboDecimal, cboDateOrder})
        connect(c, &QComboBox::currentIndexChanged, this, &FrmImport::readingChanged);
    connect(chkHeadings, &QCheckBox::toggled, this, &FrmImport::readingChanged);
    // Entering the page copies the boxes into m_settings and shows the preview.
    page->enter = [this] { readingChanged(); };
    // Next needs headings from a preview that succeeded; a fault leaves the list empty.
    page->complete = [this] { return !m_headings.isEmpty(); };
    return page;
}

void FrmImport::readingChanged()
{
    // Indexed in the same order as the separator combo's items. std::max keeps index -1 from an
    // empty combo inside the array.
    const QChar separators[] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    const bool headingsBefore = m_settings.headings;
    const QChar separatorBefore = m_settings.csv.separator;
    m_settings.csv.encoding = cboEncoding->currentIndex() == 0 ? Csv::Encoding::Utf8 : Csv::Encoding::Local8Bit;
    m_settings.csv.separator = separators[std::max(0, cboSeparator->currentIndex())];
    m_settings.headings = chkHeadings->isChecked();
    // The first entry, detect from the file, is passed on as a null QChar.
    m_settings.decimal = cboDecimal->currentIndex() == 1   ? QLatin1Char('.')
                         : cboDecimal->currentIndex() == 2 ? QLatin1Char(',')
                                                           : QChar();
    // The combo was filled from the DateOrder values in order, so its index converts straight
    // back.
    m_settings.dateOrder = ImportValues::DateOrder(std::max(0, cboDateOrder->currentIndex()));
    // Only the headings flag and the separator change which columns exist, so only they throw the
    // mapping away. Encoding, decimal mark and date order keep it.
    if (headingsBefore != m_settings.headings || separatorBefore != m_settings.csv.separator)
        m_settings.mapping.clear();
    previewShow();
}

void FrmImport::previewShow()
{
    const CsvImport::Preview p = CsvImport::preview(m_settings, 8);
    m_headings = p.fault.isEmpty() ? p.headings : QStringList();
    m_sample = p.rows;
    grdPreview->clear();
    grdPreview->setColumnCount(int(m_headings.size()));
    grdPreview->setHorizontalHeaderLabels(m_headings);
    grdPreview->setRowCount(int(p.rows.size()));
    for (int r = 0; r < p.rows.size(); ++r) {
        // Cells past the heading count are not shown, and short rows leave their last cells blank.
        for (int c = 0; c < p.rows.at(r).size() && c < m_headings.size(); ++c)
            grdPreview->setItem(r, c, new QTableWidgetItem(p.rows.at(r).at(c)));
    }
    grdPreview->resizeColumnsToContents();
    if (!p.fault.isEmpty())
        ErrorReport(p.fault, QStringLiteral("Import"));
    // Every page here is a StepPage. changed() re-evaluates Next after the headings may have
    // changed.
    if (auto* page = static_cast<StepPage*>(this->page(ReadingPage)))
        page->changed();
}

QWizardPage* FrmImport::mappingPage()
{
    auto* page = new StepPage(QStringLiteral("Columns and fields"),
                          QStringLiteral("Choose the field each column feeds, or skip the column."), "pgMapping");
    auto* layout = new QVBoxLayout(page);
    grdMapping = table(page, "grdMapping", QStringLiteral("Columns and their fields"));
    grdMapping->setColumnCount(3);
    grdMapping->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("First value"), QStringLiteral("Field")});
    grdMapping->setTabKeyNavigation(false);
    layout->addWidget(grdMapping, 1);
    auto* row = new QHBoxLayout;
    cboMapping = combo(page, "cboMapping", {});
    cboMapping->setEditable(true);
    cboMapping->setMinimumWidth(220);
    auto* caption = new QLabel(QStringLiteral("Saved &mapping:"), page);
    caption->setBuddy(cboMapping);
    cboMapping->setAccessibleName(QStringLiteral("Saved mapping:"));
    auto* use = new QPushButton(QStringLiteral("&Use"), page);
    use->setObjectName(QStringLiteral("cmdUseMapping"));
    use->setAutoDefault(false);
    auto* save = new QPushButton(QStringLiteral("S&ave Mapping"), page);
    save->setObjectName(QStringLiteral("cmdSaveMapping"));
    save->setAutoDefault(false);
    row->addWidget(caption);
    row->addWidget(cboMapping, 1);
    row->addWidget(use);
    row->addWidget(save);
    layout->addLayout(row);
    connect(use, &QPushButton::clicked, this, &FrmImport::mappingPick);
    connect(save, &QPushButton::clicked, this, &FrmImport::mappingSave);
    page->enter = [this] { mappingShow(); };
    // The combo choices are read into m_settings first, then the mapping is checked as a whole; a
    // fault keeps the user on the page.
    page->validate = [this] {
        mappingRead();
        const QString fault = ImportFields::mappingFault(m_settings.kind, m_settings.mapping);
        if (!fault.isEmpty()) {
            UserInfo(fault, QStringLiteral("Import"));
            return false;
        }
        return true;
    };
    return page;
}

void FrmImport::mappingShow()
{
    const QList<ImportFields::Field>& fields = ImportFields::fields(m_settings.kind);
    // A mapping whose size matches the column count is kept. Otherwise it is rebuilt, from the
    // headings when there are any, else with every column skipped: five columns give five -1
    // entries.
    if (m_settings.mapping.size() != m_headings.size())
        m_settings.mapping = m_settings.headings ? ImportFields::byHeadings(m_settings.kind, m_headings)
                                                 : ImportFields::Mapping(m_headings.size(), -1);
    grdMapping->setRowCount(int(m_headings.size()));
    for (int c = 0; c < m_headings.size(); ++c) {
        grdMapping->setItem(c, 0, new QTableWidgetItem(m_headings.at(c)));
        // Shows the value from the first sample row, or blank when there is no sample or the row
        // is too short.
        const QString first = m_sample.isEmpty() || c >= m_sample.first().size() ? QString() : m_sample.first().at(c);
        grdMapping->setItem(c, 1, new QTableWidgetItem(first));
        auto* box = new QComboBox(grdMapping);
        box->setObjectName(QStringLiteral("cboField%1").arg(c));
        box->setAccessibleName(QStringLiteral("Field for ") + m_headings.at(c));
        // Item data is -1 for skip, otherwise the field's index in fields(), which is what the
        // mapping stores.
        box->addItem(QStringLiteral("(skip this column)"), -1);
        for (int f = 0; f < fields.size(); ++f)
            box->addItem(fields.at(f).label, f);
        box->setCurrentIndex(box->findData(m_settings.mapping.value(c, -1)));
        grdMapping->setCellWidget(c, 2, box);
    }
    grdMapping->resizeColumnsToContents();
    // Tab goes from one field choice to the next, then on to the saved mappings.
    QWidget* previous = grdMapping;
    for (int c = 0; c < m_headings.size(); ++c) {
        QWidget* box = grdMapping->cellWidget(c, 2);
        QWidget::setTabOrder(previous, box);
        previous = box;
    }
    QWidget::setTabOrder(previous, cboMapping);
    // Refilling the list would wipe the typed name, so the name is kept and put back.
    const QString current = cboMapping->currentText();
    cboMapping->clear();
    cboMapping->addItems(ImportFields::savedNames(m_settings.kind));
    cboMapping->setCurrentText(current);
}

void FrmImport::mappingRead()
{
    ImportFields::Mapping m;
    for (int c = 0; c < grdMapping->rowCount(); ++c) {
        auto* box = qobject_cast<QComboBox*>(grdMapping->cellWidget(c, 2));
        // A row without a combo counts as skipped.
        m << (box ? box->currentData().toInt() : -1);
    }
    m_settings.mapping = m;
}

void FrmImport::mappingPick()
{
    const QString name = cboMapping->currentText().trimmed();
    // Only a name already saved for this kind can be used; load fits it to the current columns.
    if (!ImportFields::savedNames(m_settings.kind).contains(name)) {
        UserInfo(QStringLiteral("There is no saved mapping of that name."), QStringLiteral("Import"));
        return;
    }
    m_settings.mapping = ImportFields::load(m_settings.kind, name, m_headings, m_settings.headings);
    mappingShow();
}

void FrmImport::mappingSave()
{
    const QString name = cboMapping->currentText().trimmed();
    if (name.isEmpty()) {
        UserInfo(QStringLiteral("Type a name for the mapping first."), QStringLiteral("Import"));
        cboMapping->setFocus();
        return;
    }
    // The current choices are read first, so the saved mapping is exactly what the screen shows.
    // The refresh then lists the new name.
    mappingRead();
    ImportFields::save(m_settings.kind, name, m_headings, m_settings.mapping);
    mappingShow();
    cboMapping->setCurrentText(name);
}

QWizardPage* FrmImport::checkPage()
{
    auto* page = new StepPage(QStringLiteral("Dry run"),
                          QStringLiteral("Every row is checked as the windows check it. Nothing has been written yet."),
                          "pgCheck");
    page->setButtonText(QWizard::NextButton, QStringLiteral("&Import"));
    auto* layout = new QVBoxLayout(page);
    lblCheck = new QLabel(page);
    lblCheck->setObjectName(QStringLiteral("lblCheck"));
    lblCheck->setWordWrap(true);
    lblCheck->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prgCheck = new QProgressBar(page);
    prgCheck->setObjectName(QStringLiteral("prgCheck"));
    prgCheck->setAccessibleName(QStringLiteral("Rows checked"));
    grdRefused = table(page, "grdRefused", QStringLiteral("Refused and skipped rows"));
    grdRefused->setColumnCount(4);
    grdRefused->setHorizontalHeaderLabels(
        {QStringLiteral("Line"), QStringLiteral("Column"), QStringLiteral("Value"), QStringLiteral("Reason")});
    cmdSaveRefused = new QPushButton(QStringLiteral("&Save Refused Rows..."), page);
    cmdSaveRefused->setObjectName(QStringLiteral("cmdSaveRefused"));
    cmdSaveRefused->setAutoDefault(false);
    layout->addWidget(lblCheck);
    layout->addWidget(prgCheck);
    layout->addWidget(grdRefused, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cmdSaveRefused);
    layout->addLayout(row);
    connect(cmdSaveRefused, &QPushButton::clicked, this, &FrmImport::refusedSave);
    page->enter = [this] { checkRun(); };
    page->complete = [this] {
        // Next, labelled Import, needs a finished dry run with no fault, no cancel and at least
        // one row to add or update. With 0 added and 0 updated it stays off.
        return m_checked && m_outcome.fault.isEmpty() && !m_outcome.cancelled
               && m_outcome.added + m_outcome.updated > 0;
    };
    return page;
}

void FrmImport::checkRun()
{
    // State is reset before the run, so a failed run leaves Next disabled and the tables empty.
    m_checked = false;
    m_outcome = CsvImport::Outcome();
    grdRefused->setRowCount(0);
    cmdSaveRefused->setEnabled(false);
    lblCheck->setText(QStringLiteral("Checking the rows..."));
    prgCheck->setValue(0);
    // While this is set, reject only raises m_cancel.
    m_running = true;
    m_cancel = false;
    try {
        FormParts::WaitCursor wait;
        m_outcome = CsvImport::dryRun(CompanyDatabase::openDb(), m_settings,
                                      [this](qint64 done, qint64 total) { return progress(prgCheck, done, total); });
    } catch (...) {
        // The running flag is cleared before the report, so a later Cancel closes the wizard.
        m_running = false;
        ErrorReport(QString(), QString(), 0, QStringLiteral("IMP002"));
        lblCheck->setText(QStringLiteral("The rows could not be checked."));
        return;
    }
    m_running = false;
    if (m_cancel) {
        // A cancelled dry run closes the wizard through the base reject, bypassing the override
        // that would only set the flag again.
        QWizard::reject();
        return;
    }
    m_checked = true;
    if (!m_outcome.fault.isEmpty()) {
        lblCheck->setText(m_outcome.fault + QStringLiteral("\nGo Back to change how the file is read or mapped."));
    } else {
        QString text = QStringLiteral("The import will bring in: ") + countsText(m_outcome) + QLatin1Char('.');
        if (!m_outcome.newTerms.isEmpty())
            text += QStringLiteral("\nNew payment terms: ") + m_outcome.newTerms.join(QStringLiteral(", ")) + QLatin1Char('.');
        if (!m_outcome.refused.isEmpty())
            text += QStringLiteral("\nRefused rows are not imported: save them, correct them and import them again.");
        lblCheck->setText(text);
    }
    // Refused rows come first and skipped rows follow, so every index at or past refused.size() is
    // a skipped row. With 2 refused and 3 skipped, rows 2 to 4 get the "Skipped: " prefix.
    const QList<CsvImport::Refusal> listed = m_outcome.refused + m_outcome.skippedRows;
    grdRefused->setRowCount(int(listed.size()));
    for (int r = 0; r < listed.size(); ++r) {
        const CsvImport::Refusal& x = listed.at(r);
        const bool skipped = r >= m_outcome.refused.size();
        grdRefused->setItem(r, 0, new QTableWidgetItem(QString::number(x.line)));
        grdRefused->setItem(r, 1, new QTableWidgetItem(x.column));
        grdRefused->setItem(r, 2, new QTableWidgetItem(x.value));
        grdRefused->setItem(r, 3, new QTableWidgetItem(skipped ? QStringLiteral("Skipped: ") + x.reason : x.reason));
    }
    grdRefused->resizeColumnsToContents();
    // Only refused rows can be saved; a run with skipped rows alone leaves the button off.
    cmdSaveRefused->setEnabled(!m_outcome.refused.isEmpty());
    if (auto* page = static_cast<StepPage*>(this->page(CheckPage)))
        page->changed();
}

void FrmImport::refusedSave()
{
    try {
        FileDialogRequest r;
        r.title = QStringLiteral("Save Refused Rows");
        r.folder = QFileInfo(m_settings.path).absolutePath();
        // The proposed file sits next to the source and is named after it, with " refused.csv"
        // added.
        r.proposedName = QFileInfo(m_settings.path).completeBaseName() + QStringLiteral(" refused.csv");
        r.filter = qtFilterFromPipes(QStringLiteral("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*"));
        const QString path = dialogService().saveFile(this, r);
        if (path.isEmpty())
            return;
        CsvImport::saveRefused(m_outcome, m_settings, path);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("IMP003"));
    }
}

QWizardPage* FrmImport::importPage()
{
    auto* page = new StepPage(QStringLiteral("Import"), QStringLiteral("The rows are written in one go: all of them, or none."),
                          "pgImport");
    page->setFinalPage(true);
    auto* layout = new QVBoxLayout(page);
    lblImport = new QLabel(page);
    lblImport->setObjectName(QStringLiteral("lblImport"));
    lblImport->setWordWrap(true);
    prgImport = new QProgressBar(page);
    prgImport->setObjectName(QStringLiteral("prgImport"));
    prgImport->setAccessibleName(QStringLiteral("Rows imported"));
    layout->addWidget(lblImport);
    layout->addWidget(prgImport);
    layout->addStretch();
    page->enter = [this] { importRun(); };
    // Finish stays disabled while the rows are being written.
    page->complete = [this] { return !m_running; };
    return page;
}

void FrmImport::importRun()
{
    lblImport->setText(QStringLiteral("Importing... Cancel stops the import and writes nothing."));
    prgImport->setValue(0);
    m_running = true;
    m_cancel = false;
    CsvImport::Outcome done;
    bool failed = false;
    try {
        FormParts::WaitCursor wait;
        Database& db = CompanyDatabase::openDb();
        // The workspace is checked before writing; its absence is reported like any other write
        // failure, under IMP004.
        if (!CompanyWorkspace)
            throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
        done = CsvImport::write(db, *CompanyWorkspace, m_settings,
                                [this](qint64 d, qint64 total) { return progress(prgImport, d, total); });
    } catch (...) {
        failed = true;
        ErrorReport(QString(), QString(), 0, QStringLiteral("IMP004"));
    }
    // Cleared before the outcome is shown, so Cancel from here on closes the wizard.
    m_running = false;
    if (failed) {
        lblImport->setText(QStringLiteral("The import failed. Nothing was written."));
    } else if (done.cancelled) {
        lblImport->setText(QStringLiteral("The import was cancelled. Nothing was written."));
    } else if (!done.fault.isEmpty()) {
        lblImport->setText(done.fault + QStringLiteral("\nNothing was written."));
    } else {
        // m_imported and m_outcome change only on a completed write. A failure, cancel or fault
        // keeps the dry-run outcome.
        m_imported = true;
        m_outcome = done;
        prgImport->setValue(prgImport->maximum());
        lblImport->setText(QStringLiteral("The import is done: %L1 added, %L2 updated, %L3 skipped, %L4 refused.")
                               .arg(done.added)
                               .arg(done.updated)
                               .arg(done.skipped)
                               .arg(done.refused.size()));
    }
    if (auto* page = static_cast<StepPage*>(this->page(ImportPage)))
        page->changed();
}
