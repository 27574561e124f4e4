/*
 * Dialog that asks for a report period and remembers it per caller in the settings section
 * "RPT<id>". The constructor builds the widgets once. GetDateRange then sets the caller, restores
 * the stored custom dates and the stored preset, and runs modally. Each change of preset refreshes
 * the two boxes through CboDateRange_Click, which enables them only for the custom range. On OK
 * the dialog validates, fills the static DateFrom, DateTo and DateRangeAccepted, saves the code
 * and the dates, and then accepts.
 */
#include "FrmDateRange.h"
#include "DateRange.h"
#include "platform/HelpService.h"
#include "platform/SettingsStore.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include "shell/Startup.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FrmDateRange::FrmDateRange(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDateRange"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    try {
        auto* layout = new QVBoxLayout(this);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* frame = new QGroupBox(QStringLiteral("Date Range"), this);
        auto* grid = new QGridLayout(frame);
        CboDateRange = new QComboBox(frame);
        CboDateRange->setObjectName(QStringLiteral("CboDateRange"));
        // Each item's data is its preset code; findData and currentData use it to move between
        // codes and list positions.
        for (const DateRange::Preset& p : DateRange::presets())
            CboDateRange->addItem(p.text, p.code);
        grid->addWidget(CboDateRange, 0, 0, 1, 2);
        txtDateFrom = new QLineEdit(frame);
        txtDateFrom->setObjectName(QStringLiteral("txtDateFrom"));
        FormParts::entryLimit(txtDateFrom, 12);
        txtDateTo = new QLineEdit(frame);
        txtDateTo->setObjectName(QStringLiteral("txtDateTo"));
        FormParts::entryLimit(txtDateTo, 50);
        FormParts::captioned(grid, 1, 0, QStringLiteral("Date From: "), txtDateFrom);
        FormParts::captioned(grid, 2, 0, QStringLiteral("Date To:"), txtDateTo);
        layout->addWidget(frame);

        QHBoxLayout* row = FormParts::okCancelHelpRow(this);
        layout->addLayout(row);
        StandardButtonsSetup(this);
        // The reading order: the presets, the two dates, then the button row.
        setTabOrder(CboDateRange, txtDateFrom);
        setTabOrder(txtDateFrom, txtDateTo);
        setTabOrder(txtDateTo, findChild<QPushButton*>(QStringLiteral("CmdOk")));

        // Selecting a preset by mouse, keyboard or setCurrentIndex runs CboDateRange_Click.
        connect(CboDateRange, &QComboBox::currentIndexChanged, this, [this] { CboDateRange_Click(); });
        connect(findChild<QPushButton*>(QStringLiteral("CmdOk")), &QPushButton::clicked, this,
                &FrmDateRange::CmdOk_Click);
        connect(findChild<QPushButton*>(QStringLiteral("CmdCancel")), &QPushButton::clicked, this,
                &FrmDateRange::reject);
        connect(findChild<QPushButton*>(QStringLiteral("CmdHelp")), &QPushButton::clicked, this,
                [this] { HelpKeySend(this); });
        // The combo is already at 0 from the first addItem, so setting it again emits nothing. The
        // explicit call is what fills and enables the boxes for the first time.
        CboDateRange->setCurrentIndex(0);
        CboDateRange_Click();
    } catch (...) {
        // A failure while building is reported under its own code, and the constructor still
        // returns.
        ErrorReport(QString(), QString(), 0, QStringLiteral("DAR006"));
    }
}

QString FrmDateRange::section() const
{
    // For example, report id 3 reads and writes the section "RPT3".
    return QStringLiteral("RPT") + QString::number(m_reportId);
}

bool FrmDateRange::GetDateRange(QWidget* owner, long ReportID, const QString& Title, long HelpId, long DefaultButton)
{
    try {
        m_reportId = ReportID;
        auto* ok = findChild<QPushButton*>(QStringLiteral("CmdOk"));
        auto* cancel = findChild<QPushButton*>(QStringLiteral("CmdCancel"));
        auto* help = findChild<QPushButton*>(QStringLiteral("CmdHelp"));
        QPushButton* chosen = DefaultButton == 256 ? cancel : DefaultButton == 512 ? help : ok;
        // Exactly one of the three buttons is default; the loop clears the flag on the other two.
        for (QPushButton* b : {ok, cancel, help})
            b->setDefault(b == chosen);
        if (owner) {
            setWindowIcon(owner->windowIcon());
            // An empty Title takes the owner's caption.
            setWindowTitle(Title.isEmpty() ? owner->windowTitle() : Title);
        } else {
            setWindowTitle(Title);
        }
        if (HelpId > 0)
            HelpService::setContext(this, HelpId);
        // The stored custom dates are read first. AssignDateRange then changes the selection only
        // for a stored preset, and that change overwrites the boxes with dates worked out from
        // today.
        CustomDatesRead();
        AssignDateRange();
        // The user starts where the dialog reads from: the presets. Enter still answers
        // with the default button, which the list leaves to the dialog.
        CboDateRange->setFocus();
        // However the dialog closes, only OK accepts a period.
        DateRangeAccepted = exec() == QDialog::Accepted;
        return DateRangeAccepted;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("DAR008"));
        return false;
    }
}

namespace {
int storedCode(const QString& section)
{
    bool ok = false;
    // A missing setting falls back to "-99", which is NoRange. Text that is not a number also
    // becomes NoRange, while " 5 " reads as 5.
    const int code = SettingsStore::GetSetting(section, QStringLiteral("DateRange"), QStringLiteral("-99")).trimmed().toInt(&ok);
    return ok ? code : int(DateRange::NoRange);
}
}

void FrmDateRange::CustomDatesRead()
{
    // Failures here are swallowed, so the dialog still opens with the computed dates.
    try {
        // Only the custom range restores typed dates; presets are always recomputed from today.
        if (storedCode(section()) == DateRange::Custom) {
            txtDateFrom->setText(SettingsStore::GetSetting(section(), QStringLiteral("DateFrom")));
            txtDateTo->setText(SettingsStore::GetSetting(section(), QStringLiteral("DateTo")));
        }
    } catch (...) {
    }
}

void FrmDateRange::AssignDateRange()
{
    try {
        // findData returns -1 for a code that no entry carries, and index 0 is the custom range.
        const int index = CboDateRange->findData(storedCode(section()));
        // A code no entry carries leaves the custom range selected.
        if (index > 0)
            CboDateRange->setCurrentIndex(index);
    } catch (...) {
    }
}

void FrmDateRange::CboDateRange_Click()
{
    try {
        // m_code is what CmdOk_Click and DateBoxValidate read later.
        m_code = CboDateRange->currentData().toInt();
        const bool custom = m_code == DateRange::Custom;
        txtDateFrom->setEnabled(custom);
        txtDateTo->setEnabled(custom);
        // The `today` member is used rather than the clock, so a pinned day gives fixed texts.
        const DateRange::Dates d = DateRange::datesFor(m_code, today);
        txtDateFrom->setText(d.from);
        txtDateTo->setText(d.to);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("DAR001"));
    }
}

// With no range there is nothing to check. Otherwise an empty or unreadable box is reported,
// focused and selected, and false is returned.
bool FrmDateRange::DateBoxValidate(QLineEdit* box)
{
    if (m_code == DateRange::NoRange)
        return true;
    QString message;
    if (box->text().trimmed().isEmpty())
        message = QStringLiteral("You must enter a date");
    else if (!DateRange::parse(box->text(), today).isValid())
        message = QStringLiteral("Invalid Date Format");
    if (message.isEmpty())
        return true;
    ErrorReport(message);
    box->setFocus();
    box->selectAll();
    return false;
}

void FrmDateRange::CmdOk_Click()
{
    try {
        if (m_code == DateRange::NoRange && DateRange::needsDates(m_reportId)) {
            // Said here, while the dialog can still take the dates.
            ErrorReport(QStringLiteral("Choose the first and the last date of the invoices to delete."));
            CboDateRange->setFocus();
            return;
        }
        // A bad first date stops the check before the second box is looked at.
        if (!DateBoxValidate(txtDateFrom) || !DateBoxValidate(txtDateTo))
            return;
        // Parsed dates are compared rather than texts, so the typed form does not matter.
        if (m_code != DateRange::NoRange
            && DateRange::parse(txtDateFrom->text(), today) > DateRange::parse(txtDateTo->text(), today)) {
            // An empty report is not what the user meant.
            ErrorReport(QStringLiteral("The first date is after the last date."));
            txtDateFrom->setFocus();
            txtDateFrom->selectAll();
            return;
        }
        // The values are trimmed before they are published and saved.
        DateFrom = txtDateFrom->text().trimmed();
        DateTo = txtDateTo->text().trimmed();
        DateRangeAccepted = true;
        // Preset dates are saved as well, but CustomDatesRead only restores them for the custom
        // code.
        SettingsStore::SaveSetting(section(), QStringLiteral("DateRange"), QString::number(m_code));
        SettingsStore::SaveSetting(section(), QStringLiteral("DateFrom"), DateFrom);
        SettingsStore::SaveSetting(section(), QStringLiteral("DateTo"), DateTo);
        accept();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("DAR005"));
    }
}

void FrmDateRange::reject()
{
    // The static flag is cleared so that an earlier OK does not still count after Cancel.
    DateRangeAccepted = false;
    QDialog::reject();
}
