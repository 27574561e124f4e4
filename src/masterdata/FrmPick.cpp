/*
 * Shows a list of records of one item type in a dialog and hands back the row the user picks.
 * PickItems is the entry point: it unloads any earlier list, resets the pick, reads the type's
 * captions and rules from PickListData, fills a PickListModel shown through a PickListView, then
 * either runs modally (look-up mode) or shows the window modelessly. The pick is published through
 * ItemId, ItemId2 and ItemText, which takeRow sets from a view row; an ItemId of -99 means nothing
 * is chosen. A search box filters the model, a column click changes the sort, and the File menu,
 * toolbar and buttons dispatch add, update, delete and print per item type. CompanyChanges notices
 * for a table the list shows refill it after a short timer, keeping selection, scroll and widths.
 * Unload saves widths, grid and sort, empties the model and closes the dialog.
 */
#include "FrmPick.h"
#include "FrmProducts.h"
#include "PickListModel.h"
#include "PickListView.h"
#include "frmCustomers.h"
#include "database/company/CompanyChanges.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "shell/FormParts.h"
#include "shell/Errors.h"
#include "shell/Openers.h"
#include "shell/Startup.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Global handle to a pick window; the destructor sets it back to null when it points at the window
// being destroyed.
FrmPick* PickList = nullptr;

using FormParts::WaitCursor;

namespace {
constexpr long kHelpContext = 250;

const QString kNoSelection = QStringLiteral("You must first select a record before you can update it");

// Returns an empty string when the prompt is cancelled, so callers cannot tell a cancel from an
// empty answer; Add and Update treat both as nothing to do.
QString realInput(const QString& prompt, const QString& title, const QString& defaultText)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? answer : QString();
}

// Function-local static holding a replacement for the input prompt; it is empty until setInputHook
// stores one.
FrmPick::InputHook& inputHook()
{
    static FrmPick::InputHook hook;
    return hook;
}

// Every prompt of this file goes through here: the hook when one is set, otherwise the real
// QInputDialog.
QString askInput(const QString& prompt, const QString& title, const QString& defaultText)
{
    return inputHook() ? inputHook()(prompt, title, defaultText) : realInput(prompt, title, defaultText);
}

void cantFind() { PlainMessage(QStringLiteral("Can't Find")); }

// The single slot shared by DefaultPick, DefaultPickIfMade and the destructor.
FrmPick*& defaultInstance()
{
    static FrmPick* w = nullptr;
    return w;
}
}

// Creates the shared window on the first call, with no parent, and returns the same one
// afterwards.
FrmPick& DefaultPick()
{
    FrmPick*& w = defaultInstance();
    if (!w)
        w = new FrmPick;   // lives as long as the program
    return *w;
}

// Null until DefaultPick has made the window, and again once that window has been destroyed.
FrmPick* DefaultPickIfMade() { return defaultInstance(); }

// Storing an empty hook brings back the real input dialog.
void FrmPick::setInputHook(InputHook hook) { inputHook() = std::move(hook); }

FrmPick::FrmPick(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPick"));
    // The fixed-size hint matches the layout's SetFixedSize below, so the user cannot resize the
    // window.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    HelpService::setContext(this, kHelpContext);

    auto* menuBar = new QMenuBar(this);
    MnuFile = menuBar->addMenu(QStringLiteral("&File"));
    MnuFile->setObjectName(QStringLiteral("MnuFile"));
    MnuAddNew = FormParts::menuItem(MnuFile, "MnuAddNew", "&Add New Item", QKeySequence(Qt::CTRL | Qt::Key_A));
    MnuUpdate = FormParts::menuItem(MnuFile, "MnuUpdate", "&Update Selected Item", QKeySequence(Qt::CTRL | Qt::Key_U));
    mnuDelete = FormParts::menuItem(MnuFile, "mnuDelete", "&Delete Selected Item", QKeySequence(Qt::CTRL | Qt::Key_D));
    MnuFile->addSeparator();
    MnuPrint = FormParts::menuItem(MnuFile, "MnuPrint", "&Print Report for Selected Item", QKeySequence(Qt::CTRL | Qt::Key_P));
    MnuFile->addSeparator();
    MnuHelp = FormParts::menuItem(MnuFile, "MnuHelp", "Help");
    MnuFile->addSeparator();
    MnuClose = FormParts::menuItem(MnuFile, "MnuClose", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(MnuAddNew, &QAction::triggered, this, &FrmPick::Add);
    connect(MnuUpdate, &QAction::triggered, this, &FrmPick::Update);
    connect(mnuDelete, &QAction::triggered, this, &FrmPick::Delete);
    connect(MnuPrint, &QAction::triggered, this, &FrmPick::Print);
    connect(MnuHelp, &QAction::triggered, this, &FrmPick::helpAsked);
    // Exit goes through close(), so it reaches closeEvent and Unload like the title-bar close box.
    connect(MnuClose, &QAction::triggered, this, &QWidget::close);

    TbToolBar = new QToolBar(this);
    TbToolBar->setObjectName(QStringLiteral("TbToolBar"));
    // Toolbar actions are dispatched by their object name, which ToolbarSetup gives them, through
    // ButtonClick.
    connect(TbToolBar, &QToolBar::actionTriggered, this, [this](QAction* a) { ButtonClick(a->objectName()); });

    m_model = new PickListModel(this);
    connect(m_model, &PickListModel::rowsFound, this, &FrmPick::searchFoundMore);
    LstvItems = new PickListView(this);
    LstvItems->setObjectName(QStringLiteral("LstvItems"));
    LstvItems->setModel(m_model);
    LstvItems->setContextMenuPolicy(Qt::CustomContextMenu);
    LstvItems->horizontalHeader()->setSectionsClickable(true);
    LstvItems->horizontalHeader()->setSortIndicatorShown(true);
    LstvItems->horizontalHeader()->setStretchLastSection(true);
    // The minimum list size is given in twips and converted for this window.
    LstvItems->setMinimumSize(Twips::toPixelsX(8400, this), Twips::toPixelsY(4200, this));
    connect(LstvItems->horizontalHeader(), &QHeaderView::sectionClicked, this, &FrmPick::ColumnClick);
    // A click and a keyboard move both copy the row into the pick; the keyboard path does so only
    // when the new current row is also selected, so moving the current index without selecting
    // leaves the pick as it was.
    connect(LstvItems, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { takeRow(i.row()); });
    connect(LstvItems->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) {
                if (i.isValid() && LstvItems->selectionModel()->isRowSelected(i.row()))
                    takeRow(i.row());
            });
    // A double click acts as Select: in look-up mode it closes with the pick, otherwise it opens
    // the item for update.
    connect(LstvItems, &QAbstractItemView::doubleClicked, this, [this] { CmdOk_Click(); });
    connect(LstvItems, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { MnuFile->popup(LstvItems->viewport()->mapToGlobal(pos)); });

    ChkGrid = new QCheckBox(QStringLiteral("Show Grid"), this);
    ChkGrid->setObjectName(QStringLiteral("ChkGrid"));
    connect(ChkGrid, &QCheckBox::toggled, this, &FrmPick::ChkGrid_Click);

    CmdOk = new QPushButton(this);
    CmdOk->setObjectName(QStringLiteral("CmdOk"));
    CmdCancel = new QPushButton(this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdHelp = new QPushButton(this);
    CmdHelp->setObjectName(QStringLiteral("CmdHelp"));
    connect(CmdOk, &QPushButton::clicked, this, &FrmPick::CmdOk_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmPick::CmdCancel_Click);
    connect(CmdHelp, &QPushButton::clicked, this, &FrmPick::helpAsked);

    TxtSearch = new QLineEdit(this);
    TxtSearch->setObjectName(QStringLiteral("TxtSearch"));
    TxtSearch->setPlaceholderText(QStringLiteral("Type to find rows (Ctrl+F)"));
    TxtSearch->setClearButtonEnabled(true);
    TxtSearch->installEventFilter(this);
    auto* searchLabel = new QLabel(QStringLiteral("S&earch:"), this);
    searchLabel->setBuddy(TxtSearch);
    TxtSearch->setAccessibleName(QStringLiteral("Search:"));
    LblFound = new QLabel(this);
    LblFound->setObjectName(QStringLiteral("LblFound"));
    // Room for the largest count, so the box does not jump as the count changes.
    LblFound->setMinimumWidth(LblFound->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000 of 0,000,000")));
    LblFound->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Every edit of the search text refilters the model at once.
    connect(TxtSearch, &QLineEdit::textChanged, this, &FrmPick::searchChanged);
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    // A WindowShortcut fires only for an action added to a widget of the window, hence the action
    // is added to the dialog itself.
    addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        TxtSearch->setFocus(Qt::ShortcutFocusReason);
        TxtSearch->selectAll();
    });

    auto* layout = new QVBoxLayout(this);
    // With SetFixedSize the window always takes its layout's size hint; Load calls adjustSize so
    // that size is current before centring.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setMenuBar(menuBar);
    layout->addWidget(TbToolBar);
    auto* search = new QHBoxLayout;
    search->addWidget(searchLabel);
    search->addWidget(TxtSearch, 1);
    search->addWidget(LblFound);
    layout->addLayout(search);
    layout->addWidget(LstvItems, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(ChkGrid);
    row->addStretch();
    row->addWidget(CmdOk);
    row->addWidget(CmdCancel);
    row->addWidget(CmdHelp);
    layout->addLayout(row);
    // Tab from the search box goes straight into the list.
    setTabOrder(TxtSearch, LstvItems);

    ToolbarSetup(TbToolBar, 9);
    // The toolbar keys act through the dispatch above; the menu keeps the shortcuts.
    for (QAction* a : TbToolBar->actions())
        a->setShortcut(QKeySequence());
    StandardButtonsSetup(this);
    CmdOk->setText(QStringLiteral("&Select"));
    CmdCancel->setText(QStringLiteral("&Close"));
    // Enter means Select wherever the focus is, so the other buttons must not take it.
    CmdCancel->setAutoDefault(false);
    CmdHelp->setAutoDefault(false);

    // Other users' changes show within moments; several notices in a row read the rows once.
    m_othersChanged.setSingleShot(true);
    m_othersChanged.setInterval(250);
    connect(&m_othersChanged, &QTimer::timeout, this, &FrmPick::refreshForOthers);
    // Only while a list is loaded, and only for tables this item type shows. Each notice restarts
    // the single-shot timer, so notices at 0, 100 and 200 ms give one refresh, at 450 ms.
    connect(&CompanyChanges::instance(), &CompanyChanges::changed, this, [this](const QString& table) {
        if (m_loaded && PickListData::showsTable(m_itemType, table))
            m_othersChanged.start();
    });
}

FrmPick::~FrmPick()
{
    // Both global handles are cleared so that DefaultPickIfMade and PickList never hand out a
    // destroyed window.
    if (defaultInstance() == this)
        defaultInstance() = nullptr;
    if (PickList == this)
        PickList = nullptr;
}

// Returns null when the toolbar has no action of that name; every caller checks for it.
QAction* FrmPick::toolButton(const char* key) const
{
    for (QAction* a : TbToolBar->actions()) {
        if (a->objectName() == QLatin1String(key))
            return a;
    }
    return nullptr;
}

// Resets the pick, restores the grid setting, sizes the window and centres it on the primary
// screen.
void FrmPick::Load()
{
    WaitCursor wait;
    ItemId = -99;
    {
        // The checkbox is set with its signals blocked and the grid then applied directly, because
        // toggled would not fire when the stored value equals the current one.
        const QSignalBlocker block(ChkGrid);
        ChkGrid->setChecked(SettingsStore::GetSetting(QStringLiteral("Settings"), QStringLiteral("ShowGrid"),
                                                      QStringLiteral("0")) == QLatin1String("1"));
    }
    ChkGrid_Click();
    adjustSize();
    // Centring comes after adjustSize so rect() is the final fixed size.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // m_loaded gates Unload and refreshForOthers: neither does anything for a window that is not
    // showing a list.
    m_loaded = true;
}

void FrmPick::Unload()
{
    // Makes repeated calls harmless, e.g. PickItems unloading a window already closed by Cancel.
    if (!m_loaded)
        return;
    m_loaded = false;
    try {
        ColumnWidthsSave();
        SettingsStore::SaveSetting(QStringLiteral("Settings"), QStringLiteral("ShowGrid"),
                                   ChkGrid->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        // The sort is saved only for known types, matching where PickItems loads it.
        if (m_info.known)
            PickListData::saveSort(m_itemType, m_sort);
    } catch (...) {
        // A failure while saving is reported but does not stop the window from closing.
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC012"));
    }
    m_lookUp = false;
    // A closed list holds no rows: a million invoices would otherwise stay in memory until
    // the next list replaced them. What was picked stays in ItemId and ItemText.
    m_model->clear();
    // Ends exec in look-up mode; the result is always Rejected, so callers read the pick from
    // ItemId, not from the dialog's result.
    QDialog::done(QDialog::Rejected);
}

// Returns false, without showing the window, when setting up the list threw. In look-up mode it
// returns only after the window closes; otherwise right after showing it.
bool FrmPick::PickItems(int ItemRecordType, bool LookUpmode, bool DataMaintenanceAllowed)
{
    try {
        // Unload runs before m_itemType changes, so the widths and sort of the list shown before
        // are saved under that list's own type.
        Unload();
        Load();
        WaitCursor wait;
        m_itemType = ItemRecordType;
        m_lookUp = LookUpmode;
        // Nothing of an earlier list may pass for a pick from this one.
        ItemId = -99;
        ItemText.clear();
        ItemId2 = -99;
        // m_info decides whether the type is known, the captions and whether printing is allowed.
        m_info = PickListData::typeInfo(ItemRecordType);
        MnuPrint->setText(m_info.printCaption);
        if (QAction* print = toolButton("PRINT"))
            print->setToolTip(m_info.printCaption);
        setWindowTitle(m_info.caption);
        ListClear();
        {
            // Every list opens unfiltered.
            const QSignalBlocker block(TxtSearch);
            TxtSearch->clear();
            m_model->setFilter(QString());
        }
        if (m_info.known) {
            m_sort = PickListData::loadSort(ItemRecordType);
            fill();
        } else {
            // An unknown type leaves the list empty after the message.
            cantFind();
        }
        // fill() selects nothing for type 8, so this is where that list's first row is taken; on
        // an empty list ItemSelect returns and ItemId stays -99.
        ItemSelect(1);

        const bool maintenance = DataMaintenanceAllowed;
        for (QAction* a : {MnuAddNew, MnuUpdate, mnuDelete})
            a->setEnabled(maintenance);
        // Toolbar buttons are found by name; any that ToolbarSetup did not make are skipped.
        for (const char* key : {"ADD", "UPDATE", "DELETE"}) {
            if (QAction* a = toolButton(key))
                a->setEnabled(maintenance);
        }
        MnuPrint->setEnabled(m_info.printAllowed);
        if (QAction* a = toolButton("PRINT"))
            a->setEnabled(m_info.printAllowed);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        const ErrInfo err = currentError();
        ErrorReport(AppInfo::description() + QStringLiteral(" can't show items due to the following error: \r")
                        + QString::number(err.number) + QLatin1Char(':') + err.description,
                    QString(), 0, QStringLiteral("PIC011"));
        return false;
    }
    // Focus goes to the list so arrows and Enter work at once; exec then blocks until Unload's
    // done() ends it.
    LstvItems->setFocus();
    if (LookUpmode) {
        exec();
    } else {
        show();
        raise();
        activateWindow();
    }
    return true;
}

void FrmPick::fill()
{
    // Order matters: rows first, then the sort, then widths fitted to the first screen, whose
    // values m_fitted keeps; ColumnWidthsLoad runs last so saved widths win over fitted ones.
    m_model->setContent(PickListData::rows(m_itemType));
    applySort();
    ColumnWidthsFit();
    foundShow();

    if (m_itemType == 8) {
        // A change of terms leaves nothing selected: the ids may all have moved.
        ItemId = -99;
        return;
    }
    // With a search, rows found later may bring the chosen row back (see searchFoundMore).
    m_searchWanted = ItemId;
    // viewRowOf gives a 0-based view row, or a negative value when the id is not shown; ItemSelect
    // counts from 1. For an id at view row 4 this calls ItemSelect(5), which selects index row 4.
    const int at = m_model->viewRowOf(ItemId);
    ItemSelect(at >= 0 ? at + 1 : 1);
    // Records what the list itself chose, so searchFoundMore can tell whether the user has picked
    // another row since.
    m_searchChose = ItemId;
    ColumnWidthsLoad();
}

void FrmPick::applySort()
{
    // With no columns (an empty or unknown list) there is nothing to sort.
    if (m_model->columnCount() == 0)
        return;
    // A saved sort column beyond the current columns falls back to the first: column 5 saved with
    // 4 columns sorts by column 0.
    if (m_sort.column >= m_model->columnCount())
        m_sort.column = 0;
    m_model->sort(m_sort.column, m_sort.order);
    LstvItems->horizontalHeader()->setSortIndicator(m_sort.column, m_sort.order);
    if (LstvItems->currentIndex().isValid())
        LstvItems->scrollTo(LstvItems->currentIndex());
}

void FrmPick::ListClear()
{
    try {
        m_model->clear();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC016"));
    }
}

// Takes a 1-based row number; anything outside 1..rowCount leaves selection and pick unchanged.
void FrmPick::ItemSelect(int ItemNo)
{
    try {
        if (ItemNo < 1 || ItemNo > m_model->rowCount())
            return;
        const QModelIndex i = m_model->index(ItemNo - 1, 0);
        {
            // Signals are blocked so the currentRowChanged handler does not also take the row;
            // with them blocked the view is not told to repaint, hence the explicit viewport
            // update.
            const QSignalBlocker block(LstvItems->selectionModel());
            LstvItems->selectionModel()->setCurrentIndex(
                i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        LstvItems->viewport()->update();
        LstvItems->scrollTo(i);
        // The text too: Enter on a row selected here picks it without a click.
        takeRow(ItemNo - 1);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC022"));
    }
}

// Copies the id, second id and first-column text of a view row into the pick; an out-of-range row
// leaves the previous pick in place.
void FrmPick::takeRow(int viewRow)
{
    if (viewRow < 0 || viewRow >= m_model->rowCount())
        return;
    ItemId = long(m_model->idAt(viewRow));
    ItemId2 = long(m_model->id2At(viewRow));
    ItemText = m_model->text(viewRow, 0);
}

// Saves each column's width in twips, as ColWidth_1, ColWidth_2 and so on in the item type's
// settings section; -1 marks a width that was not set by the user.
void FrmPick::ColumnWidthsSave()
{
    try {
        if (!m_info.known)
            return;
        const QHeaderView* header = LstvItems->horizontalHeader();
        const int last = m_model->columnCount() - 1;
        for (int i = 0; i <= last; ++i) {
            // A width still as fitted, or a last column stretched over the rest of the list,
            // is not the user's: -1 lets the next opening fit the rows it has then.
            const int w = LstvItems->columnWidth(i);
            // The last column counts as stretched when it ends inside the viewport: a viewport 600
            // px wide with the last column at 450 and 150 wide gives 600 ≤ 600, so -1 is stored.
            const bool stretched = i == last && header->stretchLastSection()
                                   && header->sectionViewportPosition(i) + w <= header->viewport()->width();
            SettingsStore::SaveSetting(PickListData::section(m_itemType), QStringLiteral("ColWidth_%1").arg(i + 1),
                                       stretched || w == m_fitted.value(i, -1)
                                           ? QStringLiteral("-1")
                                           : QString::number(qRound(Twips::fromPixelsX(w, this))));
        }
    } catch (...) {
    }
}

// Sets each column to the widest of its header hint and the cells measured.
void FrmPick::ColumnWidthsFit()
{
    // Only the rows of the first screen are measured: a list may hold a hundred thousand
    // invoices, and those are what the user sees first.
    int measured = 0;
    if (m_model->rowCount() > 0) {
        // At least 1, so the division below never divides by zero.
        const int rowHeight = qMax(1, LstvItems->sizeHintForIndex(m_model->index(0, 0)).height());
        // Before the window is first shown the view has no height of its own yet.
        const int height = qMax(LstvItems->viewport()->height(), LstvItems->minimumHeight());
        // With a viewport 280 px high and rows 20 px high, 15 rows are measured, or fewer when the
        // list holds fewer.
        measured = qMin(m_model->rowCount(), height / rowHeight + 1);
    }
    m_fitted.clear();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int width = LstvItems->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < measured; ++r)
            width = qMax(width, LstvItems->sizeHintForIndex(m_model->index(r, c)).width());
        LstvItems->setColumnWidth(c, width);
        // Keeps the width the view actually took, which is what ColumnWidthsSave compares with.
        m_fitted << LstvItems->columnWidth(c);
    }
}

// Only positive whole numbers are applied; -1, 0, a missing key or text that does not parse keep
// the fitted width.
void FrmPick::ColumnWidthsLoad()
{
    try {
        for (int i = 0; i < m_model->columnCount(); ++i) {
            bool ok = false;
            const int w = SettingsStore::GetSetting(PickListData::section(m_itemType),
                                                    QStringLiteral("ColWidth_%1").arg(i + 1), QStringLiteral("-1"))
                              .toInt(&ok);
            if (ok && w != -1 && w > 0)
                LstvItems->setColumnWidth(i, Twips::toPixelsX(w, this));
        }
    } catch (...) {
    }
}

void FrmPick::refreshForOthers()
{
    if (!m_loaded)
        return;
    try {
        // The rows read again, the rest as the user left it: the chosen row (fill() finds it
        // again by its id), the order, the search text, the place scrolled to and the widths.
        const int down = LstvItems->verticalScrollBar()->value();
        const int across = LstvItems->horizontalScrollBar()->value();
        QHeaderView* header = LstvItems->horizontalHeader();
        QList<int> widths;
        for (int c = 0; c < header->count(); ++c)
            widths << header->sectionSize(c);
        // Kept aside because fill() clears ItemId for type 8; that type's row is then found again
        // here by this id.
        const long chosen = ItemId;
        ListClear();
        fill();
        if (m_itemType == 8 && chosen != -99) {
            const int at = m_model->viewRowOf(chosen);
            if (at >= 0)
                ItemSelect(at + 1);
        }
        // Widths come back after fill(), which would otherwise leave fitted or saved widths in
        // place of the user's current ones.
        for (int c = 0; c < widths.size() && c < header->count(); ++c)
            header->resizeSection(c, widths.at(c));
        // Scrolling is restored last, undoing the scroll to the chosen row that selection made.
        LstvItems->verticalScrollBar()->setValue(down);
        LstvItems->horizontalScrollBar()->setValue(across);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC016"));
    }
}

// Refills only when the editing window reports that data changed.
void FrmPick::refillWhen(bool changed)
{
    if (!changed)
        return;
    ListClear();
    fill();
}

// columnClicked derives the new sort from the old one and the clicked column; it is saved only by
// Unload.
void FrmPick::ColumnClick(int column)
{
    try {
        m_sort = PickListData::columnClicked(m_sort, column);
        applySort();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC013"));
    }
}

void FrmPick::ChkGrid_Click()
{
    try {
        LstvItems->setGridShown(ChkGrid->isChecked());
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC001"));
    }
}

// In look-up mode Select closes with the current pick; otherwise it opens the chosen item for
// update.
void FrmPick::CmdOk_Click()
{
    try {
        if (m_lookUp)
            Unload();
        else
            Update();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC004"));
    }
}

// The pick is cleared before Unload, so a look-up caller sees -99 after Cancel or Esc.
void FrmPick::CmdCancel_Click()
{
    ItemId = -99;
    QApplication::restoreOverrideCursor();
    Unload();
}

// Escape is Cancel, as in any dialog: a look-up left that way picks nothing.
void FrmPick::reject() { CmdCancel->click(); }

// The close box, Exit and the CLOSE toolbar button end here; unlike Cancel, this keeps the current
// pick in ItemId.
void FrmPick::closeEvent(QCloseEvent* event)
{
    Unload();
    event->accept();
}

void FrmPick::searchChanged()
{
    try {
        // The current pick is taken as the wanted row before filtering, so it stays chosen when it
        // still matches.
        m_searchWanted = ItemId;
        m_model->setFilter(TxtSearch->text());
        foundShow();
        searchChoose();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC022"));
    }
}

void FrmPick::searchChoose()
{
    // The chosen row stays chosen while it is in the list; otherwise the first row is.
    const int at = m_searchWanted == -99 ? -1 : m_model->viewRowOf(m_searchWanted);
    if (at >= 0)
        ItemSelect(at + 1);
    else if (m_model->rowCount() > 0)
        ItemSelect(1);
    else
        ItemId = -99;
    m_searchChose = ItemId;
}

// Runs when the model reports more rows found after the filter was set.
void FrmPick::searchFoundMore()
{
    try {
        foundShow();
        // Until the user chooses another row, the one chosen is what the whole search
        // chooses: the row chosen before may be found only now, or come before the first.
        if (ItemId == m_searchChose)
            searchChoose();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC022"));
    }
}

void FrmPick::foundShow()
{
    const bool filtered = !m_model->filter().isEmpty();
    // Shows e.g. "3 of 120" only while a filter is set; without one the label is blank.
    LblFound->setText(filtered ? QStringLiteral("%1 of %2").arg(m_model->rowCount()).arg(m_model->totalCount()) : QString());
}

bool FrmPick::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtSearch && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Esc clears a search first; on an empty box it closes the window as anywhere else.
        if (key->key() == Qt::Key_Escape && !TxtSearch->text().isEmpty()) {
            TxtSearch->clear();
            return true;
        }
        // Down goes on into the list.
        if (key->key() == Qt::Key_Down && m_model->rowCount() > 0) {
            LstvItems->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Other keys and other watched objects take the normal path.
    return QDialog::eventFilter(watched, event);
}

void FrmPick::keyPressEvent(QKeyEvent* event)
{
    // Enter anywhere in the window goes straight to CmdOk_Click instead of QDialog's
    // default-button handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        CmdOk_Click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmPick::helpAsked()
{
    HelpKeySend(this);
}

// Unknown keys are ignored; any failure in a dispatched action is reported here.
void FrmPick::ButtonClick(const QString& key)
{
    try {
        if (key == QLatin1String("ADD"))
            Add();
        else if (key == QLatin1String("UPDATE"))
            Update();
        else if (key == QLatin1String("DELETE"))
            Delete();
        else if (key == QLatin1String("PRINT"))
            Print();
        else if (key == QLatin1String("HELP"))
            helpAsked();
        else if (key == QLatin1String("CLOSE"))
            close();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC021"));
    }
}

void FrmPick::Add()
{
    try {
        // Types without a case here show a message naming the type.
        switch (m_itemType) {
        case 1:
            refillWhen(Openers::open(Openers::kInvoiceNew, this));
            break;
        case 4: {
            frmCustomers w(this);
            w.CustomerNew();
            refillWhen(w.DataChanged);
            break;
        }
        case 5: {
            FrmProducts w(this);
            w.ProductNew();
            refillWhen(w.DataChanged);
            break;
        }
        case 8: {
            // A cancelled or empty answer adds nothing and leaves the list as it is.
            const QString term =
                askInput(QStringLiteral("Insert Payment Term"), QStringLiteral("Payment Terms"), QString());
            if (!term.isEmpty()) {
                PickListData::paymentTermAdd(term);
                ListClear();
                fill();
            }
            break;
        }
        default:
            UserInfo(QStringLiteral("Can't Find ItemType") + QString::number(m_itemType));
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC017"));
    }
}

void FrmPick::Update()
{
    try {
        // Every action on a selected item first refuses when nothing is chosen.
        if (ItemId == -99) {
            UserInfo(kNoSelection);
            return;
        }
        switch (m_itemType) {
        case 1:
            refillWhen(Openers::open(Openers::kInvoiceOpen, this, ItemId));
            break;
        case 3:
            refillWhen(Openers::open(Openers::kPaymentOpen, this, ItemId));
            break;
        case 4: {
            frmCustomers w(this);
            w.CustomerPick(ItemId);
            refillWhen(w.DataChanged);
            break;
        }
        case 5: {
            FrmProducts w(this);
            w.ProductPick(ItemId);
            refillWhen(w.DataChanged);
            break;
        }
        case 8: {
            // The version and the text shown are taken before the prompt, so the rename is given
            // the state the user saw, not one read after the prompt closed.
            const qint64 version = PickListData::paymentTermVersion(ItemId);
            const QString shown = ItemText;
            const QString term = askInput(QStringLiteral("Payment Terms"), QStringLiteral("Payment Terms"), ItemText);
            if (!term.isEmpty()) {
                PickListData::paymentTermRename(ItemId, term, version, shown);
                ListClear();
                fill();
            }
            break;
        }
        default:
            cantFind();
        }
    } catch (...) {
        // OthersChangeReport gets the first chance to report the failure; the generic error
        // appears only when it returns false.
        if (!OthersChangeReport())
            ErrorReport(QString(), QString(), 0, QStringLiteral("PIC020"));
    }
}

void FrmPick::Delete()
{
    try {
        if (ItemId == -99) {
            UserInfo(kNoSelection);
            return;
        }
        switch (m_itemType) {
        case 1:
            refillWhen(Openers::open(Openers::kInvoiceDelete, this, ItemId));
            break;
        case 4: {
            frmCustomers w(this);
            w.CustomerDelete(ItemId);
            refillWhen(w.DataChanged);
            break;
        }
        case 5: {
            FrmProducts w(this);
            w.ProductDelete(ItemId);
            refillWhen(w.DataChanged);
            break;
        }
        case 8: {
            // A count that failed has been reported; the term is kept rather than taken as unused.
            const qint64 version = PickListData::paymentTermVersion(ItemId);
            const QString shown = ItemText;
            const qint64 users = PickListData::paymentTermUsers(ItemId);
            if (users < 0)
                return;
            if (users > 0) {
                UserInfo(QStringLiteral("You can't delete Payment Terms which are associated with customers"));
                return;
            }
            // Only a Yes deletes; the list is then read again.
            if (ConfirmAsk(QStringLiteral("Are you sure you want to delete this item ?")) == Msg::Yes) {
                PickListData::paymentTermDelete(ItemId, version, shown);
                ListClear();
                fill();
            }
            break;
        }
        default:
            cantFind();
        }
    } catch (...) {
        if (!OthersChangeReport())
            ErrorReport(QString(), QString(), 0, QStringLiteral("PIC018"));
    }
}

void FrmPick::Print()
{
    try {
        if (ItemId == -99) {
            UserInfo(kNoSelection);
            return;
        }
        // Type 1 prints its document, types 3 and 4 a statement; other types do nothing once a row
        // is chosen.
        if (m_itemType == 1)
            Openers::open(Openers::kDocumentPrint, this, ItemId);
        else if (m_itemType == 3 || m_itemType == 4)
            Openers::open(Openers::kStatementPrint, this, ItemId);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PIC019"));
    }
}
