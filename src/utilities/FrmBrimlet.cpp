/*
 * Implements the utilities window. The constructor builds the toolbar, the server field and the
 * menus, then Load reads the remembered path, rebuilds the toolbar and the status bar and fills
 * the panels. A database is chosen through the file dialog (DatabaseSelect), a typed address
 * (ServerSelect) or a direct call (DatabaseSet). Each of these stores DatabasePath and calls
 * Initialize, which enables Repair, Compact and Report and refreshes the name and size panels.
 * Compact and Repair run DatabaseTasks under a busy cursor and then show the outcome; Report opens
 * the database into dbsUtils, writes the report file and opens it. Status panels are found by
 * object name, so FormatStatusBar must run before any panel() lookup.
 */
#include "FrmBrimlet.h"
#include "DatabaseTasks.h"
#include "Errors.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/Maintenance.h"
#include "database/OpenCheck.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/ServerLogin.h"
#include "database/Workspace.h"
#include "platform/AppInfo.h"
#include "platform/DialogService.h"
#include "platform/Formats.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/Processes.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "platform/ValueLabels.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using Brimlet::ErrorReport;
using Brimlet::PlainMessage;
using Brimlet::UserInfo;

namespace {
// Settings section and key under which the selected path is kept between runs.
const QString kStartUp = QStringLiteral("StartUp");
const QString kDbPath = QStringLiteral("DBPath");
const QString kHelpFile = QStringLiteral("Brimlet.hlp");
// Qt resource whose presence decides whether HelpContents shows help at all; kHelpFile is what the
// help service is given.
const QString kHelpPage = QStringLiteral(":/help/brimlet.html");

// Restores the normal mouse pointer however the operation ends.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is forbidden, so each pushed override cursor is restored exactly once.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// One toolbar entry; a null key marks a separator. The key becomes the object name of both the
// action and its button, which TbToolBar_ButtonClick and Initialize look up; the icon names a file
// under :/icons/.
struct ButtonDef
{
    const char* key;
    const char* icon;
    QString tip;
};
}

using DatabaseTasks::errorText;

FrmBrimlet::FrmBrimlet(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmBrimlet"));
    // Fixed single border, no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Database Utilities"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/brimlet.svg")));
    // The default viewer. A failure to start throws AppError 53, which DatabaseReport's step
    // reports; a failure after starting reaches the ended callback instead.
    openReport = [](const QString& file) {
        const QString cannot = QStringLiteral("No text editor could be started to show '%1'.").arg(file);
        // The editor (or xdg-open) may fail after it started: that is told when it ends.
        const auto ended = [cannot](bool succeeded, const QString& reason) {
            if (!succeeded)
                ErrorReport(errorText(AppError(53, cannot + QLatin1Char('\n') + reason), " : "));
        };
        // A false result means nothing was started, so the failure goes to the caller rather than
        // to the callback.
        if (!Processes::openInTextEditor(file, ended))
            throw AppError(53, cannot);
    };

    TbToolBar = new QToolBar(QStringLiteral("Database tools"), this);
    TbToolBar->setObjectName(QStringLiteral("TbToolBar"));
    addToolBar(Qt::TopToolBarArea, TbToolBar);
    // Clicks dispatch on the action's object name, which is the key set in FormatToolBar.
    connect(TbToolBar, &QToolBar::actionTriggered, this,
            [this](QAction* a) { TbToolBar_ButtonClick(a->objectName()); });

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    // A company on a server has no file to pick: its address is typed here instead.
    auto* row = new QHBoxLayout(client);
    auto* serverLabel = new QLabel(QStringLiteral("&Server address"), client);
    serverLabel->setObjectName(QStringLiteral("lblServer"));
    txtServer = new QLineEdit(client);
    txtServer->setObjectName(QStringLiteral("txtServer"));
    txtServer->setAccessibleName(QStringLiteral("Server address"));
    txtServer->setPlaceholderText(QStringLiteral("postgresql://user@host:port/dbname"));
    serverLabel->setBuddy(txtServer);
    row->addWidget(serverLabel);
    row->addWidget(txtServer, 1);
    // Enter submits the trimmed text; ServerSelect refuses anything that is not a server address
    // and leaves the selection as it was.
    connect(txtServer, &QLineEdit::returnPressed, this, [this] { ServerSelect(txtServer->text().trimmed()); });

    buildMenus();
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, &FrmBrimlet::HelpContents);
    // Load runs last because Initialize enables the menu actions and the toolbar actions created
    // above.
    Load();
}

FrmBrimlet::~FrmBrimlet() = default;

void FrmBrimlet::buildMenus()
{
    // Creates a menu command with an object name so that it can be found by name; the slot may be
    // any callable.
    auto add = [this](QMenu* menu, const char* name, const QString& caption, auto slot) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    file->menuAction()->setObjectName(QStringLiteral("mnuFileMenu"));
    mnuOpen = add(file, "mnuOpen", QStringLiteral("&Open"), [this] { DatabaseSelect(); });
    mnuRepair = add(file, "mnuRepair", QStringLiteral("&Repair"), [this] { DatabaseRepair(); });
    mnuCompact = add(file, "mnuCompact", QStringLiteral("&Compact"), [this] { DatabaseCompact(); });
    mnuReport = add(file, "mnuReport", QStringLiteral("&Re&port Database"), [this] { DatabaseReport(); });
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileBar"));
    // Closing the window goes through closeEvent, which closes any open database.
    add(file, "mnuExit", QStringLiteral("E&xit"), [this] { close(); });

    // "Help" is a command of its own on the menu bar, not a menu.
    QAction* help = menuBar()->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(help, &QAction::triggered, this, &FrmBrimlet::HelpContents);
}

void FrmBrimlet::Load()
{
    // An empty result means no database. A remembered server address is stored without its
    // password.
    DatabasePath = SettingsStore::GetSetting(kStartUp, kDbPath);
    // FormatToolBar and FormatStatusBar create the actions and panels that the lines below look up
    // by name.
    FormatToolBar(TbToolBar);
    // After the buttons, in reading order.
    if (QWidget* last = TbToolBar->widgetForAction(TbToolBar->findChild<QAction*>(QStringLiteral("CLOSE"))))
        setTabOrder(last, txtServer);
    FormatStatusBar(statusBar());
    // Only the size is set here; Initialize fills the name panel for a server.
    if (isServer(DatabasePath)) {
        txtServer->setText(DatabasePath);
        panel("SIZE")->setText(QStringLiteral("0"));
    } else if (FileExists(DatabasePath)) {
        showSize(FileLength(DatabasePath));
    } else {
        // A remembered file that no longer exists is dropped, so Initialize disables the database
        // commands.
        DatabasePath.clear();
        panel("SIZE")->setText(QStringLiteral("0"));
        panel("NAME")->clear();
        panel("NAME")->setToolTip(QString());
    }
    FormTitle();
    Initialize();
    // placeWindow runs after the formatting, so the size hints include the buttons and the panels.
    placeWindow();
    // The file remembered from the last run may have been left mid-way by a compaction or
    // repair that was cut off.
    if (!DatabasePath.isEmpty() && !isServer(DatabasePath))
        LeftoversTell();
}

// A fixed size that fits the toolbar and the status bar panels, centred on the screen.
void FrmBrimlet::placeWindow()
{
    // 7200 twips is 5 inches at 1440 twips per inch; the toolbar's own width is used when it is
    // wider.
    const int width = std::max(Twips::toPixelsX(7200, this), TbToolBar->sizeHint().width());
    // The client area is fixed at 600 twips, so the window height is the sum of the menu bar, the
    // toolbar, this area and the status bar.
    centralWidget()->setFixedHeight(Twips::toPixelsY(600, this));
    const int height = menuBar()->sizeHint().height() + TbToolBar->sizeHint().height()
                       + centralWidget()->height() + statusBar()->sizeHint().height();
    setFixedSize(width, height);
    if (QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // Centres the window; for example, an available area centred at (960, 540) and a 500×120
        // window put the window at (710, 480).
        move(avail.center() - QPoint(width / 2, height / 2));
    }
}

// Looks up a status bar label by its key among the direct children only; it is null before
// FormatStatusBar has run.
QLabel* FrmBrimlet::panel(const char* key) const
{
    return statusBar()->findChild<QLabel*>(QString::fromLatin1(key), Qt::FindDirectChildrenOnly);
}

void FrmBrimlet::showSize(qint64 size)
{
    // FileLength gives -1 for an unreadable file, so zero and negative sizes both show "0" rather
    // than being grouped.
    panel("SIZE")->setText(size <= 0 ? QStringLiteral("0") : GroupedNumber(size));
}

void FrmBrimlet::FormatToolBar(QToolBar* toolbar)
{
    // The list is copied before removal. Only actions owned by the toolbar are deleted, so the
    // method can run again without doubling the buttons.
    const QList<QAction*> old = toolbar->actions();
    for (QAction* a : old) {
        toolbar->removeAction(a);
        if (a->parent() == toolbar)
            delete a;
    }
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setIconSize(QSize(24, 24));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // The toolbar cannot be hidden from its context menu.
    toolbar->toggleViewAction()->setEnabled(false);

    const ButtonDef buttons[] = {
        {"OPEN", "update", QStringLiteral("Select a Database")},
        {nullptr, nullptr, QString()},
        {"REPAIR", "repair", QStringLiteral("Repair Database")},
        {"COMPACT", "compact", QStringLiteral("Compact Database")},
        {"REPORT", "reports", QStringLiteral("View Database Report")},
        {nullptr, nullptr, QString()},
        {"HELP", "help", QStringLiteral("Help Me")},
        {"CLOSE", "close", QStringLiteral("Close ") + AppInfo::exeName()},
    };
    QWidget* previous = nullptr;
    for (const ButtonDef& b : buttons) {
        if (!b.key) {
            toolbar->addSeparator();
            continue;
        }
        // The icon comes from :/icons/<icon>.svg. The tip is both the action's text and its
        // tooltip; for example, CLOSE gets "Close " followed by the executable's name.
        auto* action = new QAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(b.icon))), b.tip, toolbar);
        action->setObjectName(QString::fromLatin1(b.key));
        action->setToolTip(b.tip);
        toolbar->addAction(action);
        // widgetForAction returns the button made for the action; when there is none, the button
        // is left out of the tab chain.
        if (QWidget* button = toolbar->widgetForAction(action)) {
            button->setObjectName(QString::fromLatin1(b.key));
            button->setAccessibleName(b.tip);
            // The buttons are reachable with Tab, left to right.
            button->setFocusPolicy(Qt::TabFocus);
            if (previous)
                setTabOrder(previous, button);
            previous = button;
        }
    }
}

void FrmBrimlet::FormatStatusBar(QStatusBar* bar)
{
    // Removes the labels and the clock timer from an earlier call, so the panels are not
    // duplicated and panel() finds the new ones.
    const QList<QObject*> old = bar->children();
    for (QObject* o : old) {
        if (auto* l = qobject_cast<QLabel*>(o)) {
            bar->removeWidget(l);
            delete l;
        } else if (auto* t = qobject_cast<QTimer*>(o)) {
            delete t;
        }
    }
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    // The status bar is at least 270 twips (3/16 inch) high.
    bar->setMinimumHeight(Twips::toPixelsY(270, bar));

    // Each panel is a sunken permanent label. Its object name is the key that panel() searches
    // for, and captionSet gives it its accessible caption.
    auto add = [bar](const char* key, const QString& accessible, int stretch) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(key));
        ValueLabels::captionSet(l, accessible);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        bar->addPermanentWidget(l, stretch);
        return l;
    };
    QLabel* status = add("STATUS", QStringLiteral("Status"), 1);
    status->setText(QStringLiteral("Press F1 for help"));
    // A long progress text is cut off rather than widening the fixed window.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->setMinimumWidth(Twips::toPixelsX(1200, bar));

    QLabel* name = add("NAME", QStringLiteral("Database name"), 0);
    name->setMinimumWidth(Twips::toPixelsX(1500, bar));
    name->setMaximumWidth(Twips::toPixelsX(2400, bar));

    QLabel* size = add("SIZE", QStringLiteral("Database size"), 0);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    size->setToolTip(QStringLiteral("Database Size"));
    size->setMinimumWidth(Twips::toPixelsX(1100, bar));
    size->setText(QStringLiteral("0"));

    // The panel keyed "DATE" shows the time; the long date in its tooltip is set once, when the
    // bar is built.
    QLabel* time = add("DATE", QStringLiteral("Time"), 0);
    time->setAlignment(Qt::AlignCenter);
    time->setToolTip(Formats::longDate(QDate::currentDate()));
    time->setMinimumWidth(Twips::toPixelsX(900, bar));
    const auto tick = [time] { time->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat)); };
    // Runs once now so the panel is not blank before the first timeout. The timer is parented to
    // the bar, so the next FormatStatusBar call deletes it.
    tick();
    auto* timer = new QTimer(bar);
    connect(timer, &QTimer::timeout, time, tick);
    timer->start(1000);
}

void FrmBrimlet::Initialize()
{
    // Any non-empty path counts as selected, so a server address also enables all three commands.
    const bool selected = !DatabasePath.isEmpty();
    for (QAction* a : {mnuRepair, mnuCompact, mnuReport})
        a->setEnabled(selected);
    for (const char* key : {"REPAIR", "COMPACT", "REPORT"})
        if (QAction* a = TbToolBar->findChild<QAction*>(QString::fromLatin1(key)))
            a->setEnabled(selected);
    mnuOpen->setEnabled(true);

    // A non-empty path that is neither a server nor an existing file leaves DatabaseSize and the
    // panels as they were.
    if (isServer(DatabasePath)) {
        // No file to measure; the report gives the server's sizes.
        DatabaseSize = 0;
        panel("SIZE")->setText(QStringLiteral("0"));
        QLabel* name = panel("NAME");
        name->setText(PgConnection::displayName(DatabasePath));
        name->setToolTip(PgConnection::withoutPassword(DatabasePath));
        FormTitle();
    } else if (FileExists(DatabasePath)) {
        DatabaseSize = FileLength(DatabasePath);
        QLabel* name = panel("NAME");
        // An empty file shows size "0" and no name.
        if (DatabaseSize <= 0) {
            panel("SIZE")->setText(QStringLiteral("0"));
            name->clear();
            name->setToolTip(QString());
        } else {
            showSize(DatabaseSize);
            const QString base = GetBasename(DatabasePath);
            // The space for text is the label's maximum width minus its left and right margins (4
            // pixels each) and both frame edges. ElideMiddle keeps the start and the end of the
            // file name.
            const int room = name->maximumWidth() - name->contentsMargins().left() - name->contentsMargins().right()
                             - 2 * name->frameWidth();
            name->setText(name->fontMetrics().elidedText(base, Qt::ElideMiddle, room));
            name->setToolTip(DatabasePath);
        }
        FormTitle();
    }
}

void FrmBrimlet::FormTitle()
{
    // Server addresses are shown without their password, so a typed password never reaches the
    // title.
    setWindowTitle(QStringLiteral("Database Utilities - ")
                   + (DatabasePath.isEmpty() ? QStringLiteral("(No Database)") : isServer(DatabasePath) ? PgConnection::withoutPassword(DatabasePath) : DatabasePath));
}

void FrmBrimlet::SysMessage(const QString& text) { panel("STATUS")->setText(text); }

void FrmBrimlet::DatabaseSet(const QString& path)
{
    DatabasePath = path;
    // Initialize runs first, so DatabaseSize and the panels match the new path before anything
    // else uses them.
    Initialize();
    // A password typed into an address is kept for this run only.
    SettingsStore::SaveSetting(kStartUp, kDbPath, isServer(path) ? PgConnection::withoutPassword(path) : path);
    FormTitle();
    if (!isServer(path)) {
        // Choosing a file empties the server field, so the field shows text only while a server is
        // selected.
        txtServer->clear();
        LeftoversTell();
    }
}

bool FrmBrimlet::ServerSelect(const QString& address)
{
    // The check happens before any connection attempt; the earlier selection stays.
    if (!isServer(address)) {
        PlainMessage(QStringLiteral("'%1' is not a server address. A company on a server is named like "
                                    "postgresql://user@host:port/dbname.")
                         .arg(address));
        return false;
    }
    // False means the user gave up on the password; the selection stays.
    if (!serverLetsIn(address))
        return false;
    DatabaseSet(address);
    return true;
}

bool FrmBrimlet::serverLetsIn(const QString& address)
{
    PasswordRequest ask;
    ask.title = QStringLiteral("Server address");
    // The loop ends only on a successful open, on an error that is not about the password, or when
    // the user cancels; a wrong password asks again.
    for (;;) {
        try {
            auto workspace = Workspace::CreateWorkspace(QStringLiteral("login"), QString(), QString());
            workspace->OpenDatabase(address, false, true, QStringLiteral(";pwd=") + PasswordVerifier::databasePassword())
                ->Close();
            return true;
        } catch (const DbError& e) {
            // Anything but the server user's password is told by the task that meets it.
            if (!ServerLogin::wantsPassword(e))
                return true;
            // The server's words say whose password it wants, or that the one given was wrong.
            ask.prompt = e.description();
        }
        QString password;
        // A cancelled dialog or an empty password forgets any stored password for this address and
        // abandons the selection.
        if (!dialogService().askPassword(this, ask, &password) || password.isEmpty()) {
            ServerLogin::forget(address);
            return false;
        }
        // The password is stored for this address and the open is tried again.
        ServerLogin::remember(address, password);
    }
}

bool FrmBrimlet::isServer(const QString& name) { return PgConnection::isServerName(name); }

bool FrmBrimlet::DatabaseSelect()
{
    try {
        FileDialogRequest request;
        request.title = QStringLiteral("Select a Database");
        // The filter is written in the pipe-separated "description|patterns" form and converted
        // for the dialog.
        request.filter = qtFilterFromPipes(QStringLiteral("Data Files (*.mdb*.tvl)|*.mdb;*.tvl"));
        // Only an existing file seeds the dialog; a server address or a missing file leaves the
        // dialog's default folder.
        if (FileExists(DatabasePath)) {
            // The dialog opens in the file's folder with the file selected.
            request.folder = DatabasePath;
            request.proposedName = DatabasePath;
        }
        const QString chosen = dialogService().openFile(this, request);
        // An empty result means the dialog was cancelled; the selection stays.
        if (chosen.isEmpty())
            return false;
        DatabaseSet(chosen);
        return true;
    } catch (const AppError& e) {
        ErrorReport(errorText(e, " "));
        return false;
    }
}

void FrmBrimlet::LeftoversTell()
{
    // A server has no files beside it to clean.
    if (isServer(DatabasePath))
        return;
    // An empty description means nothing was left behind, so no box is shown.
    const QString said = Maintenance::describeLeftovers(Maintenance::CleanLeftovers(DatabasePath), DatabasePath);
    if (!said.isEmpty())
        UserInfo(said);
}

bool FrmBrimlet::DatabaseOpen()
{
    try {
        // Each open creates a new workspace as user "admin" with an empty password and replaces
        // the previous WrkJet.
        WrkJet = Workspace::CreateWorkspace(QStringLiteral("wrkJet"), QStringLiteral("admin"), QString());
        dbsUtils = DatabaseTasks::OpenForReport(*WrkJet, DatabasePath);
        return true;
    } catch (const DbError& e) {
        dbsUtils.reset();
        // OpenCheck::explain turns the engine's error into a message about this path before it is
        // formatted. dbsUtils is left empty on either kind of failure.
        ErrorReport(errorText(OpenCheck::explain(e, DatabasePath), " "));
        return false;
    } catch (const AppError& e) {
        dbsUtils.reset();
        ErrorReport(errorText(e, " "));
        return false;
    }
}

bool FrmBrimlet::DatabaseCompact()
{
    // The status text is set first and stays up while the work runs.
    SysMessage(DatabaseTasks::compactingText(DatabasePath));
    DatabaseTasks::Outcome outcome;
    {
        BusyCursor busy;
        // Compact receives the size measured by the last Initialize. Initialize runs whatever the
        // outcome, so the panels show the file as it is now.
        outcome = DatabaseTasks::Compact(DatabasePath, DatabaseSize);
        Initialize();
    }
    // The box comes after the busy cursor is gone, so the normal pointer shows while it waits.
    tell(outcome);
    return outcome.ok;
}

bool FrmBrimlet::DatabaseRepair()
{
    SysMessage(DatabaseTasks::repairingText(DatabasePath));
    DatabaseTasks::Outcome outcome;
    {
        BusyCursor busy;
        outcome = DatabaseTasks::Repair(DatabasePath);
        // Only a successful repair re-measures the file and refreshes the panels.
        if (outcome.ok)
            Initialize();
    }
    tell(outcome);
    return outcome.ok;
}

void FrmBrimlet::tell(const DatabaseTasks::Outcome& outcome)
{
    // The status panel shows outcome.status. Success shows an information box titled with the
    // description; failure shows a plain box.
    SysMessage(outcome.status);
    if (outcome.ok)
        UserInfo(outcome.message);
    else
        PlainMessage(outcome.message);
}

void FrmBrimlet::DatabaseReport()
{
    // The report path is computed before the database is opened.
    const QString reportFile = ReportPath();
    // Each step has its own trap: a failure is reported and the next step still runs.
    const auto step = [](const std::function<void()>& work) {
        try {
            work();
            return true;
        } catch (const AppError& e) {
            // A value the engine cannot give is not worth a box.
            if (e.number() != DbErr::NoKey)
                ErrorReport(errorText(e, " : "));
        }
        return false;
    };

    // An open failure has already been reported, so nothing is written.
    if (!DatabaseOpen())
        return;
    const bool written = step([&] {
        // The report uses DatabaseSize as measured by the last Initialize.
        DatabaseTasks::WriteReport(reportFile, DatabaseTasks::ReportLines(*dbsUtils, DatabasePath, DatabaseSize));
    });
    // An old report is not shown as if it were this one.
    if (written)
        step([&] { openReport(reportFile); });
    // The database is closed and released even when writing or showing the report failed.
    step([&] {
        dbsUtils->Close();
        dbsUtils.reset();
    });
}

void FrmBrimlet::TbToolBar_ButtonClick(const QString& key)
{
    // The keys are those given in FormatToolBar; any other key is reported as a missing button.
    if (key == QLatin1String("OPEN"))
        DatabaseSelect();
    else if (key == QLatin1String("REPAIR"))
        DatabaseRepair();
    else if (key == QLatin1String("COMPACT"))
        DatabaseCompact();
    else if (key == QLatin1String("REPORT"))
        DatabaseReport();
    else if (key == QLatin1String("HELP"))
        HelpContents();
    else if (key == QLatin1String("CLOSE"))
        close();
    else
        ErrorReport(QStringLiteral("Can't find button: ") + key);
}

void FrmBrimlet::HelpContents()
{
    // Without the resource page, an information box titled with the current window title is shown
    // and the help service is never called.
    if (!QFile::exists(kHelpPage)) {
        MessageRequest r;
        r.title = windowTitle();
        r.prompt = QStringLiteral("Unable to display Help Contents. There is no Help associated with this project.");
        r.icon = Msg::Icon::Information;
        messageService().show(r);
        return;
    }
    try {
        HelpService::showIndex(kHelpFile, this);
    } catch (const AppError& e) {
        // A help service error is shown as its bare description in a plain box.
        PlainMessage(e.description());
    }
}

void FrmBrimlet::closeEvent(QCloseEvent* event)
{
    // An open database is closed before the window closes; the base handler then handles the event
    // as usual.
    if (dbsUtils)
        dbsUtils->Close();
    dbsUtils.reset();
    QMainWindow::closeEvent(event);
}

bool FrmBrimlet::FileExists(const QString& fileName)
{
    // An empty name gives false without touching the file system; a directory also gives false.
    if (fileName.isEmpty())
        return false;
    const QFileInfo info(fileName);
    return info.exists() && info.isFile();
}

qint64 FrmBrimlet::FileLength(const QString& filePath)
{
    const QFileInfo info(filePath);
    // Gives -1 for an empty, missing or non-file path; an existing empty file gives 0, which
    // Initialize treats like a missing size.
    if (filePath.isEmpty() || !info.exists() || !info.isFile())
        return -1;
    return info.size();
}

// These static helpers forward to DatabaseTasks, so callers such as main can use them through the
// class.
QString FrmBrimlet::GetBasename(const QString& fullpath) { return DatabaseTasks::GetBasename(fullpath); }

QString FrmBrimlet::GroupedNumber(qint64 value) { return DatabaseTasks::GroupedNumber(value); }

QString FrmBrimlet::ReportPath() { return DatabaseTasks::ReportPath(); }
