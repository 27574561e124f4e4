/*
 * Shows the company's change history in a modal dialog and undoes a chosen change. The filter
 * boxes, together with the record fixed at construction, make a CompanyHistory::Filter that reload
 * passes to HistoryListModel. showSelected reads the selected entry's written rows into the tree,
 * with before and after values for each field. undoSelected asks first, runs CompanyHistory::undo,
 * requeries the kept recordsets and reloads. m_changed records that an undo happened, and
 * showHistory returns it once the dialog closes.
 */
#include "FrmHistory.h"
#include "Errors.h"
#include "HistoryListModel.h"
#include "database/DbError.h"
#include "database/History.h"
#include "database/company/CompanyDatabase.h"
#include "platform/HelpService.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr long kHelpContext = 800;

// The first day the date boxes offer; shown as "Any", it stands for no limit.
const QDate kNoDate(2000, 1, 1);

// Each box starts at kNoDate, so a new dialog is limited by no date until the user picks one.
QDateEdit* dateBox(QWidget* parent, const char* name)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("dd-MMM-yyyy"));
    box->setMinimumDate(kNoDate);
    box->setSpecialValueText(QStringLiteral("Any"));
    box->setDate(kNoDate);
    return box;
}

// Turns a field's JSON value into cell text. Null and missing values are blank, and numbers keep
// 15 significant digits, so 0.1 + 0.2 shows as 0.3 and 1234 as 1234.
QString shown(const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined())
        return QString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QString operationWord(const QString& op)
{
    return op == QLatin1String("I") ? QStringLiteral("added") : op == QLatin1String("D") ? QStringLiteral("deleted")
                                                                                           : QStringLiteral("changed");
}

void refreshKeptLists()
{
    // Null recordsets are skipped, and a failing requery does not stop the others.
    for (Recordset* rs : {CustomersView.get(), ProductsView.get(), InvoicesView.get()}) {
        try {
            if (rs)
                rs->Requery();
        } catch (...) {
            // Each list is requeried again before it is shown.
        }
    }
}

}

FrmHistory::FrmHistory(QWidget* parent, const CompanyHistory::Filter& filter, const QString& record)
    : QDialog(parent), m_fixed(filter)
{
    setObjectName(QStringLiteral("FrmHistory"));
    // The title names the record only when one is given.
    setWindowTitle(record.isEmpty() ? QStringLiteral("History") : QStringLiteral("History of ") + record);
    HelpService::setContext(this, kHelpContext);

    auto* filters = new QGridLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_search->setClearButtonEnabled(true);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cboKind"));
    // The first item's data is an empty string, which filter() passes on as the kind.
    m_kind->addItem(QStringLiteral("All kinds"), QString());
    for (const char* kind : {History::kInvoice, History::kCustomer, History::kAddress, History::kProduct,
                             History::kPaymentTerm, History::kPayment, History::kCompany, History::kPurge,
                             History::kImport, History::kUndo})
        m_kind->addItem(QString::fromLatin1(kind), QString::fromLatin1(kind));
    m_from = dateBox(this, "dtpFrom");
    m_to = dateBox(this, "dtpTo");
    const auto caption = [&](const QString& text, QWidget* box, int row, int column) {
        auto* label = new QLabel(text, this);
        label->setBuddy(box);
        // Accessible names drop the mnemonic and colon: "&Search:" becomes "Search".
        box->setAccessibleName(QString(text).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        filters->addWidget(label, row, column);
        filters->addWidget(box, row, column + 1);
    };
    caption(QStringLiteral("&Search:"), m_search, 0, 0);
    caption(QStringLiteral("&Kind:"), m_kind, 0, 2);
    caption(QStringLiteral("&From:"), m_from, 1, 0);
    caption(QStringLiteral("&To:"), m_to, 1, 2);
    filters->setColumnStretch(1, 1);

    auto* recordRow = new QHBoxLayout;
    m_record = new QLabel(record.isEmpty() ? QString() : QStringLiteral("Changes of ") + record, this);
    m_record->setObjectName(QStringLiteral("lblRecord"));
    m_showAll = new QPushButton(QStringLiteral("Show &All"), this);
    m_showAll->setObjectName(QStringLiteral("cmdShowAll"));
    m_showAll->setAutoDefault(false);
    recordRow->addWidget(m_record, 1);
    recordRow->addWidget(m_showAll);
    // The record row shows only while the filter is fixed to a table, as when showRecord opens the
    // dialog.
    m_record->setVisible(!m_fixed.table.isEmpty());
    m_showAll->setVisible(!m_fixed.table.isEmpty());

    m_model = new HistoryListModel(this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("lstChanges"));
    m_list->setAccessibleName(QStringLiteral("Changes"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Widths come from sample texts in the dialog's font, so they follow its size; 16 pixels are
    // added beyond the date text.
    m_list->setColumnWidth(HistoryListModel::When, fontMetrics().horizontalAdvance(QStringLiteral("00-Mmm-00 00:00:00")) + 16);
    m_list->setColumnWidth(HistoryListModel::User, fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMMMM")));

    m_rows = new QTreeWidget(this);
    m_rows->setObjectName(QStringLiteral("treRows"));
    m_rows->setAccessibleName(QStringLiteral("Rows written"));
    m_rows->setHeaderLabels({QStringLiteral("Record and field"), QStringLiteral("Before"), QStringLiteral("After")});
    m_rows->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_rows->setColumnWidth(0, fontMetrics().horizontalAdvance(QLatin1Char('M')) * 22);
    m_rows->setColumnWidth(1, fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_list);
    split->addWidget(m_rows);
    // Neither pane can be dragged down to nothing.
    split->setChildrenCollapsible(false);

    auto* buttons = new QHBoxLayout;
    m_undo = new QPushButton(QStringLiteral("&Undo"), this);
    m_undo->setObjectName(QStringLiteral("cmdUndo"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("cmdHelp"));
    // No button becomes the default, so Return in the search box reloads instead of pressing a
    // button.
    for (QPushButton* b : {m_undo, close, help})
        b->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(m_undo);
    buttons->addWidget(close);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(recordRow);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    setTabOrder(m_search, m_kind);
    setTabOrder(m_kind, m_from);
    setTabOrder(m_from, m_to);
    setTabOrder(m_to, m_showAll);
    setTabOrder(m_showAll, m_list);
    setTabOrder(m_list, m_rows);
    setTabOrder(m_rows, m_undo);
    setTabOrder(m_undo, close);
    setTabOrder(close, help);
    // The size is in character cells: 60 widths of M by 36 line heights.
    resize(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 60, fontMetrics().height() * 36);

    m_searchDelay = new QTimer(this);
    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(300);
    connect(m_searchDelay, &QTimer::timeout, this, &FrmHistory::reload);
    // Each user edit restarts the single-shot timer, so a search runs 300 ms after the last
    // keystroke rather than on each one. Return reloads at once.
    connect(m_search, &QLineEdit::textEdited, m_searchDelay, qOverload<>(&QTimer::start));
    connect(m_search, &QLineEdit::returnPressed, this, &FrmHistory::reload);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &FrmHistory::reload);
    connect(m_from, &QDateEdit::dateChanged, this, &FrmHistory::reload);
    connect(m_to, &QDateEdit::dateChanged, this, &FrmHistory::reload);
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        // Show All drops the fixed record for good: with m_fixed empty, the filter boxes alone
        // choose the entries.
        m_fixed = {};
        m_record->hide();
        m_showAll->hide();
        setWindowTitle(QStringLiteral("History"));
        reload();
    });
    connect(m_undo, &QPushButton::clicked, this, &FrmHistory::undoSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { HelpService::showContext(QStringLiteral("Tavrel.hlp"), kHelpContext, this); });
    // The first load runs here, so the list is filled before the dialog is shown.
    reload();
}

CompanyHistory::Filter FrmHistory::filter() const
{
    // m_fixed supplies the table and key, and the boxes add the rest. A date box left at kNoDate
    // leaves that end of the range open.
    CompanyHistory::Filter f = m_fixed;
    f.search = m_search->text();
    f.kind = m_kind->currentData().toString();
    if (m_from->date() > kNoDate)
        f.from = m_from->date();
    if (m_to->date() > kNoDate)
        f.to = m_to->date();
    return f;
}

void FrmHistory::reload()
{
    try {
        m_model->load(filter());
    } catch (const DbError& e) {
        // A failed load is reported, and the rest of reload still runs on whatever the model
        // holds.
        ErrorReport(e.description(), QStringLiteral("History"));
    }
    // When nothing is selected after a load, the first entry is chosen so the rows pane has
    // something to show.
    if (!m_list->selectionModel()->hasSelection() && m_model->rowCount() > 0)
        m_list->selectRow(0);
    // reload runs many times on the same selection model. UniqueConnection stops each run from
    // adding another connection, which would call showSelected once more per change.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &FrmHistory::showSelected,
            Qt::UniqueConnection);
    // Also called directly, since a load that keeps the current row emits no currentRowChanged.
    showSelected();
}

void FrmHistory::showSelected()
{
    m_rows->clear();
    const QModelIndex current = m_list->currentIndex();
    // Undo is offered only for an entry whose undoneBy is zero, and never when nothing is
    // selected.
    m_undo->setEnabled(current.isValid() && m_model->entryAt(current.row()).undoneBy == 0);
    if (!current.isValid())
        return;
    QList<CompanyHistory::RowChange> rows;
    try {
        // The entry's rows are read afresh from the open database on each selection.
        rows = CompanyHistory::rows(CompanyDatabase::openDb(), m_model->entryAt(current.row()).id);
    } catch (const DbError& e) {
        ErrorReport(e.description(), QStringLiteral("History"));
        return;
    }
    for (const CompanyHistory::RowChange& row : std::as_const(rows)) {
        auto* item = new QTreeWidgetItem(m_rows, {row.record + QStringLiteral(" (") + operationWord(row.operation) + QLatin1Char(')')});
        item->setFirstColumnSpanned(true);
        const QStringList changed = CompanyHistory::changedFields(row);
        // A deleted row has no after values, so its field list comes from before.
        const QStringList fields = row.after.isEmpty() ? row.before.keys() : row.after.keys();
        for (const QString& field : fields) {
            const bool differs = changed.contains(field);
            // Marked in words as well as in bold, so it is heard as well as seen.
            auto* f = new QTreeWidgetItem(item, {differs ? QStringLiteral("* ") + field : field,
                                                 shown(row.before.value(field)), shown(row.after.value(field))});
            // Only an update row is set in bold; in an added or deleted row the star alone marks
            // the fields.
            if (differs && row.operation == QLatin1String("U")) {
                QFont bold = f->font(0);
                bold.setBold(true);
                for (int c = 0; c < 3; ++c)
                    f->setFont(c, bold);
            }
        }
        // A changed row opens on what changed; an added or deleted one stays folded.
        item->setExpanded(row.operation == QLatin1String("U"));
    }
}

bool FrmHistory::undoSelected()
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return false;
    const CompanyHistory::Entry e = m_model->entryAt(current.row());
    // Any answer other than 6 leaves the entry as it is.
    if (UserAsk(QStringLiteral("Undo \"%1\"?\nEvery record it changed goes back to how it was before.").arg(e.action),
                kHelpContext, 256)
        != 6)
        return false;
    try {
        // A missing workspace is thrown as DbError so it reaches the same message as a failed
        // undo.
        if (!CompanyWorkspace)
            throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
        CompanyHistory::undo(*CompanyWorkspace, CompanyDatabase::openDb(), e.id);
    } catch (const DbError& err) {
        // Carriage returns in the description become line feeds for the message.
        UserInfo(QString(err.description()).replace(QLatin1Char('\r'), QLatin1Char('\n')), QStringLiteral("History"));
        return false;
    }
    // Tells showHistory's caller that records changed, so it can refresh what it shows.
    m_changed = true;
    refreshKeptLists();
    reload();
    UserInfo(QStringLiteral("Undone: ") + e.action, QStringLiteral("History"));
    return true;
}

bool FrmHistory::showHistory(QWidget* parent, const CompanyHistory::Filter& filter, const QString& record)
{
    // The dialog lives on the stack for one exec, and m_changed is read after it closes.
    FrmHistory window(parent, filter, record);
    window.exec();
    return window.m_changed;
}

QPushButton* FrmHistory::addButton(QHBoxLayout* row, QWidget* window)
{
    auto* b = new QPushButton(QStringLiteral("Histor&y"), window);
    b->setObjectName(QStringLiteral("CmdHistory"));
    b->setAutoDefault(false);
    // Index 1 follows the row's first item. In a row from okCancelHelpRow that item is the
    // stretch, so the button stands just left of CmdOk.
    row->insertWidget(1, b);
    return b;
}

// The record's table and key fix the filter; Show All in the dialog can lift it.
bool FrmHistory::showRecord(QWidget* parent, const QString& table, qint64 key, const QString& record)
{
    CompanyHistory::Filter filter;
    filter.table = table;
    filter.key = key;
    return showHistory(parent, filter, record);
}
