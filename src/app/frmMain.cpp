/*
 * Builds and runs the program's main window. Menus, a toolbar and a four-panel status bar route to
 * handlers that open, create and manage company databases, which are either local files or
 * companies on a server. At start the constructor builds the widgets and hooks restore and change
 * notices, then Load centres the window and calls CheckForDatabase. CheckForDatabase picks the
 * command-line file, the last one opened or the sample, and hands it to OpenCompanyDatabase. That
 * method reads the whole company into a local value before changing any shared state, and falls
 * back through noDatabaseUnlessOpen when it fails. The shared state is DatabasePath,
 * CompanyDetails, RecentDatabases, MnuDB and the status-bar labels, which are found by object
 * name, so the menus and status bar must exist before Load runs.
 */
#include "frmMain.h"
#include "database/company/CompanyChanges.h"
#include "shell/Errors.h"
#include "shell/Startup.h"
#include "shell/System.h"
#include "frmAbout.h"
#include "shell/CompanyLeftovers.h"
#include "shell/CompanyRestore.h"
#include "shell/FrmRestoreBackup.h"
#include "shell/CompanyWindows.h"
#include "shell/DamagedCompany.h"
#include "shell/FormParts.h"
#include "shell/FrmHistory.h"
#include "FrmServerOpen.h"
#include "MainClientArea.h"
#include "ServerAddress.h"
#include "database/PgEngine.h"
#include "database/ServerLogin.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/FrmPick.h"
#include "masterdata/FrmOptions.h"
#include "platform/AppInfo.h"
#include "platform/DialogService.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "platform/ValueLabels.h"
#include "printing/PrintService.h"
#include "reports/FrmDateRange.h"
#include "reports/FrmImport.h"
#include "reports/FrmReports.h"
#include "reports/PaidInvoicePurge.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

// Section name under which Load reads the window's placement and closeEvent writes it back.
const QString kSettings = QStringLiteral("Settings");

// How the status bar and the recent list show a company: a file by its path, a company on a
// server by its database and host.
QString shownName(const QString& path)
{
    // Server names go through PgConnection::displayName. Local paths only get native separators,
    // so C:/data/a.tvl shows as C:\data\a.tvl on Windows.
    return PgConnection::isServerName(path) ? PgConnection::displayName(path) : QDir::toNativeSeparators(path);
}
}

frmMain::frmMain(const QString& commandLine, QWidget* parent)
    : MainWindowBase(parent), m_commandLine(commandLine)
{
    setObjectName(QStringLiteral("frmMain"));
    // Closing does not delete the window, so its members stay valid after closeEvent runs.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Fixed single border, no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavrel.svg")));
    // Registers this window as the program's main window; the destructor clears that registration
    // again.
    setMainWindow(this);

    TbToolbar = new QToolBar(QStringLiteral("Main toolbar"), this);
    TbToolbar->setObjectName(QStringLiteral("TbToolbar"));
    addToolBar(Qt::TopToolBarArea, TbToolbar);
    // Each toolbar action is routed by its object name to ButtonClick. A name ButtonClick does not
    // know ends in notCodedYet.
    connect(TbToolbar, &QToolBar::actionTriggered, this, [this](QAction* a) { ButtonClick(a->objectName()); });

    auto* area = new MainClientArea(this);
    setCentralWidget(area);
    // The logo label is a child of the client area. showLogo pins it to the top-left corner, and
    // Load keeps it hidden until a company's logo is shown.
    PicLogo = new QLabel(area);
    PicLogo->setObjectName(QStringLiteral("PicLogo"));
    PicLogo->setAccessibleName(QStringLiteral("Company logo"));

    // Load, MenusEnable and SetLastFourDocs look actions up by object name, so the menus have to
    // exist before Load runs.
    buildMenus();
    // A restored company file opens as any other, with its recent list and status bar.
    CompanyRestore::setReopener([this](const QString& path) { return OpenCompanyDatabase(path, false); });
    // Another user's change of the company details shows in the caption at once.
    connect(&CompanyChanges::instance(), &CompanyChanges::changed, this, [this](const QString& table) {
        // Only changes to the Company Details table matter here, and only while a company is open.
        if (table != QLatin1String("Company Details") || !CompanyDb)
            return;
        try {
            CompanyDetailsRecord fresh;
            // The row is read into a fresh record first, so a failed read leaves the details shown
            // as they were.
            if (CompanyDetailsRead(*CompanyDb, fresh)) {
                CompanyDetails = fresh;
                CompanyNameShow();
            }
        } catch (const DbError&) {
            // A lost connection is met and told by the next action of the user.
        }
    });
    // The STATUS and HELP panels must exist before Load, because CheckForDatabase and
    // OpenCompanyDatabase find them by name.
    buildStatusBar();
    Load();
}

frmMain::~frmMain()
{
    // Clears the registration only if it still names this window, so a newer main window stays
    // registered.
    if (mainWindow() == this)
        setMainWindow(nullptr);
}

void frmMain::buildMenus()
{
    // Makes one menu item. It sets the object name that menuAction and MenusEnable look for, adds
    // the shortcut only when one is given, and connects the item to a member slot.
    auto add = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                      void (frmMain::*slot)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Separators are named too. m_fileBar1 and m_fileBar2, made below, frame the recent-company
    // items.
    auto separator = [](QMenu* menu, const char* name) {
        QAction* s = menu->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };

    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->menuAction()->setObjectName(QStringLiteral("mnufile"));
    add(m_fileMenu, "MnuFileOpen", QStringLiteral("Open Company Database"), QKeySequence(QStringLiteral("Ctrl+O")),
        &frmMain::MnuFileOpen_Click);
    add(m_fileMenu, "MnuServerOpen", QStringLiteral("Open Company on Server..."),
        QKeySequence(QStringLiteral("Ctrl+Shift+O")), &frmMain::MnuServerOpen_Click);
    add(m_fileMenu, "MnuNewCompanyDatabase", QStringLiteral("New Company Database"),
        QKeySequence(QStringLiteral("Ctrl+N")), &frmMain::MnuNewCompanyDatabase_Click);
    separator(m_fileMenu, "sep");
    add(m_fileMenu, "mnuCompanyDetails", QStringLiteral("Company Details"), QKeySequence(QStringLiteral("Ctrl+M")),
        &frmMain::mnuCompanyDetails_Click);
    add(m_fileMenu, "mnuCustomers", QStringLiteral("Customers"), QKeySequence(QStringLiteral("Ctrl+U")),
        &frmMain::mnuCustomers_Click);
    add(m_fileMenu, "mnuProducts", QStringLiteral("Products"), QKeySequence(QStringLiteral("Ctrl+D")),
        &frmMain::mnuProducts_Click);
    add(m_fileMenu, "mnuInvoices", QStringLiteral("Invoices"), QKeySequence(QStringLiteral("Ctrl+I")),
        &frmMain::mnuInvoices_Click);
    add(m_fileMenu, "mnuPayments", QStringLiteral("Payments"), QKeySequence(QStringLiteral("Ctrl+Y")),
        &frmMain::mnuPayments_Click);
    add(m_fileMenu, "mnuReports", QStringLiteral("Reports"), QKeySequence(QStringLiteral("Ctrl+T")),
        &frmMain::mnuReports_Click);
    add(m_fileMenu, "mnuImport", QStringLiteral("I&mport..."), QKeySequence(), &frmMain::mnuImport_Click);
    separator(m_fileMenu, "sep6");
    add(m_fileMenu, "MnuDeleteInvoices", QStringLiteral("Delete Paid Invoices"), QKeySequence(),
        &frmMain::MnuDeleteInvoices_Click);
    add(m_fileMenu, "mnuRestoreBackup", QStringLiteral("Restore from &Backup..."), QKeySequence(),
        &frmMain::mnuRestoreBackup_Click);
    add(m_fileMenu, "mnuWhoIsWorking", QStringLiteral("&Who is Working"), QKeySequence(), &frmMain::mnuWhoIsWorking_Click);
    add(m_fileMenu, "mnuHistory", QStringLiteral("&History"), QKeySequence(QStringLiteral("Ctrl+H")),
        &frmMain::mnuHistory_Click);
    // SetLastFourDocs inserts the recent items just above m_fileBar2. It shows m_fileBar1 only
    // while at least one of those items is visible.
    m_fileBar1 = separator(m_fileMenu, "mnufilebar1");
    m_fileBar2 = separator(m_fileMenu, "mnufilebar2");
    add(m_fileMenu, "mnuExit", QStringLiteral("E&xit"), QKeySequence(QStringLiteral("Ctrl+E")), &frmMain::mnuExit_Click);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->menuAction()->setObjectName(QStringLiteral("mnuHelp"));
    add(help, "mnuHelpContents", QStringLiteral("Tavrel Help Topics"), QKeySequence(), &frmMain::mnuHelpContents_Click);
    add(help, "mnuwebsite", QStringLiteral("Tavrel Website "), QKeySequence(), &frmMain::mnuwebsite_Click);
    separator(help, "mnuHelpBar1");
    add(help, "mnuHelpAbout", QStringLiteral("&About Tavrel"), QKeySequence(), &frmMain::mnuHelpAbout_Click);

    // Load keeps this menu hidden unless the command line is exactly -de.
    QMenu* utilities = menuBar()->addMenu(QStringLiteral("&Utilities"));
    utilities->menuAction()->setObjectName(QStringLiteral("MnuUtilities"));
    add(utilities, "MnuTeststatement", QStringLiteral("Test Statement"), QKeySequence(),
        &frmMain::MnuTeststatement_Click);
    add(utilities, "MnuTestInvoice", QStringLiteral("TestInvoice"), QKeySequence(), &frmMain::MnuTestInvoice_Click);
    add(utilities, "mnuDeleteRegSettings", QStringLiteral("DeleteRegSettings"), QKeySequence(),
        &frmMain::mnuDeleteRegSettings_Click);
}

void frmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("SBStatusBar"));
    bar->setSizeGripEnabled(false);
    // Adds one sunken panel to the status bar. Stretch 1 lets STATUS take the spare width; the
    // other panels keep their natural size.
    auto panel = [bar](const char* key, int stretch, const QString& spoken) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(key));
        ValueLabels::captionSet(l, spoken);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        bar->addPermanentWidget(l, stretch);
        return l;
    };
    panel("HELP", 0, QStringLiteral("Hint"))->setText(QStringLiteral("Press F1 for Help"));
    QLabel* status = panel("STATUS", 1, QStringLiteral("Company database"));
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QLabel* date = panel("DATE", 0, QStringLiteral("Date"));
    QLabel* time = panel("TIME", 0, QStringLiteral("Time"));
    // Fills the date and time panels in the user's locale, using the short formats.
    auto tick = [date, time] {
        date->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        time->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
    };
    // Fills the panels once now, so they are not blank until the first tick a second later.
    tick();
    // The timer is a child of the status bar and the bar is the connection's context, so both go
    // when the bar goes.
    auto* timer = new QTimer(bar);
    connect(timer, &QTimer::timeout, bar, tick);
    timer->start(1000);
}

QAction* frmMain::menuAction(const char* name) const
{
    // Searches all child QActions by object name and returns null when none matches; MenusEnable
    // checks for that.
    return findChild<QAction*>(QString::fromLatin1(name));
}

void frmMain::Load()
{
    try {
        using namespace SettingsStore;
        // The stored placement is read, but the window always opens centred at its fixed size.
        const double left = GetNumber(kSettings, QStringLiteral("MainLeft"), 1000);
        const double top = GetNumber(kSettings, QStringLiteral("MainTop"), 1000);
        move(Twips::toPixelsX(left, this), Twips::toPixelsY(top, this));

        // Both heights are kept in the same unit as the saved placement, rounded to whole numbers.
        ToolbarHeight = qRound(Twips::fromPixelsY(TbToolbar->sizeHint().height(), this));
        StatusBarHeight = qRound(Twips::fromPixelsY(statusBar()->sizeHint().height(), this));
        PicLogo->hide();
        // The Utilities menu, which holds the test prints and the settings wipe, appears only for
        // the exact argument -de.
        menuAction("MnuUtilities")->setVisible(m_commandLine == QLatin1String("-de"));

        // The fixed 640 by 480 pixel size, converted with the per-pixel factors into the unit used
        // for the other sizes.
        MaxWidth = qRound(640 * Twips::perPixelX(this));
        MaxHeight = qRound(480 * Twips::perPixelY(this));
        // The window is centred in the screen's available area. For example, an area of 1920 by
        // 1040 at the origin has its centre at (960, 520), so the window's corner goes to (640,
        // 280).
        setFixedSize(640, 480);
        if (QScreen* s = screen()) {
            const QRect avail = s->availableGeometry();
            move(avail.center() - QPoint(width() / 2, height() / 2));
        }

        ToolbarSetup(TbToolbar, 0);
        PicLogo->move(0, 0);
        // Menus stay disabled until CheckForDatabase succeeds. STATUS then shows whatever ended up
        // in DatabasePath, which is empty when nothing opened.
        MenusEnable(false);
        CheckForDatabase();
        findChild<QLabel*>(QStringLiteral("STATUS"))->setText(shownName(DatabasePath));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI002"));
    }
}

void frmMain::MenusEnable(bool enabled)
{
    try {
        // Menu items and their toolbar twins are listed in pairs. A name with no matching action
        // is skipped.
        static const char* const items[] = {"mnuCompanyDetails", "TB_COMPANY", "mnuCustomers", "TB_CUSTOMERS",
                                            "mnuInvoices", "TB_INVOICES", "mnuPayments", "TB_PAYMENTS",
                                            "mnuReports", "TB_REPORTS", "mnuProducts", "TB_PRODUCTS",
                                            "mnuImport", "MnuDeleteInvoices", "mnuRestoreBackup", "mnuWhoIsWorking",
                                            "mnuHistory"};
        for (const char* name : items) {
            if (QAction* a = menuAction(name))
                a->setEnabled(enabled);
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI015"));
    }
}

bool frmMain::IsCompanyDatabaseFile(const QString& path)
{
    try {
        // A company on a server is tried when opened: looking first would cost a connection.
        return PgConnection::isServerName(path) || CompanyDatabase::isCompanyDatabaseFile(path);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI017"));
        return false;
    }
}

bool frmMain::CheckForDatabase()
{
    // The candidates are tried in order: the command line, then the last opened company, then the
    // sample. The result says whether one of them opened.
    bool result = false;
    try {
        DatabasePath.clear();
        // An error is shown only for a command line that is not empty, is not -de, and either is
        // not a regular file or ends in TVL in any case. An existing report.txt is silently
        // ignored; a missing x.tvl is reported.
        if (IsCompanyDatabaseFile(m_commandLine)) {
            DatabasePath = m_commandLine;
        } else if (!m_commandLine.isEmpty() && m_commandLine != QLatin1String("-de")
                   && (!QFileInfo(m_commandLine).isFile() || m_commandLine.right(3).toUpper() == QLatin1String("TVL"))) {
            // The user named a file that is not there (or is a folder, a pipe, a link to
            // nothing), or a company database that cannot be read: say so, as File > Open
            // does, before falling back to the last one used.
            ErrorReport(QStringLiteral("Can't open database: ") + m_commandLine);
        }
        if (DatabasePath.isEmpty()) {
            // An unset key returns RecentList::kEmpty, which fails the company check below.
            const QString last = SettingsStore::GetSetting(QStringLiteral("DATABASE"),
                                                           QStringLiteral("LAST_OPENED_DATABASE0"), RecentList::kEmpty);
            if (IsCompanyDatabaseFile(last))
                DatabasePath = last;
        }
        // The recent menu is built before the sample is tried, so it is filled even when no
        // company opens.
        SetLastFourDocs();
        if (DatabasePath.isEmpty()) {
            const QString sample = CompanyDatabase::sampleDatabasePath();
            if (IsCompanyDatabaseFile(sample))
                DatabasePath = sample;
        }
        if (!DatabasePath.isEmpty())
            result = OpenCompanyDatabase(DatabasePath, false);
    } catch (...) {
        // The message uses the current error's number and text. The path part is empty if the
        // failure came before DatabasePath was set.
        QString prompt = QStringLiteral("Couldn't open database: ") + shownName(DatabasePath)
            + QStringLiteral(" for the following reason. \n") + QString::number(currentError().number)
            + QStringLiteral(" : ") + currentError().description;
        ErrorReport(prompt, QString(), 0, QStringLiteral("MAI016"));
        result = false;
    }
    if (result) {
        // The start-up form of the caption replaces the plain form that OpenCompanyDatabase set:
        // <description> - Main Menu - <company name>.
        setCaptionOpen(true);
        MenusEnable(true);
    } else {
        setWindowTitle(AppInfo::description() + QStringLiteral(" - Main Menu"));
        findChild<QLabel*>(QStringLiteral("HELP"))->setText(QStringLiteral("No open database."));
    }
    return result;
}

void frmMain::setCaptionOpen(bool atStartUp)
{
    // The chosen form is remembered so CompanyNameShow keeps it when the company is renamed.
    m_captionAtStartUp = atStartUp;
    // The cast relies on the central widget being the MainClientArea set in the constructor.
    static_cast<MainClientArea*>(centralWidget())->setCompany(CompanyDetails.CompanyName);
    setWindowTitle(AppInfo::description() + (atStartUp ? QStringLiteral(" - Main Menu - ") : QStringLiteral(" - "))
                   + CompanyDetails.CompanyName);
}

void frmMain::CompanyNameShow()
{
    // A rename keeps the caption's form; it only changes the name in it.
    if (CompanyDb)
        setCaptionOpen(m_captionAtStartUp);
}

bool frmMain::OpenCompanyDatabase(const QString& named, bool silent)
{
    // The busy cursor lasts for the whole call, including the nested reopen after a restore.
    FormParts::WaitCursor busy;
    DamagedCompany::reset();
    const bool onServer = PgConnection::isServerName(named);
    // A password typed into an address goes to the server's login, and the address is kept
    // without it: in the recent list, the status bar and any message.
    const ServerAddress::Parts server = onServer ? ServerAddress::split(named) : ServerAddress::Parts{};
    if (!server.password.isEmpty())
        ServerLogin::remember(server.address, server.password);
    const QString DBPath = onServer ? server.address : named;
    try {
        // Server names skip the file check; the server reports its own errors when opened.
        if (!onServer && !System::FileExists(DBPath)) {
            if (!silent)
                ErrorReport(QStringLiteral("Can't open database: ") + DBPath);
            // With another company still open, its path stays the open one.
            noDatabaseUnlessOpen();
            return false;
        }

        // Everything is read before anything global changes, so a failure leaves the
        // previous company open and whole.
        if (CompanyDatabase::isOpenDatabase(DBPath)) {
            // The user may refuse to close a window. That ends the attempt, with every window and
            // database left as it was.
            if (!CompanyWindows::closeAll(this))
                return false;
            CompanyDatabase::closeAll();
        }
        // Looked at before this program locks the file, so the temporary files of a compaction
        // or repair that was cut off can go.
        const Maintenance::Leftovers leftovers = onServer ? Maintenance::Leftovers{} : CompanyLeftovers::clean(DBPath);
        CompanyDatabase::Opened opened;
        try {
            // openOnServer returns an empty value when the user gives up on the password prompt.
            opened = onServer ? openOnServer(DBPath) : CompanyDatabase::open(DBPath);
            if (!opened.db) {
                // The user gave up on the server's password.
                noDatabaseUnlessOpen();
                return false;
            }
        } catch (const DbError& e) {
            // For a damaged local file, a restored backup is opened by calling this method again
            // on the same path. If a restore was offered but refused, the call ends quietly
            // without the generic report.
            if (!onServer && DbErr::showsDamage(e.number())) {
                // The newest good backup, when there is one, is offered in the damaged file's place.
                const CompanyRestore::Offer offer = CompanyRestore::offerNewestBackup(DBPath, e.description());
                if (offer.restored) {
                    // The nested call has already reported its own failure, so this one just
                    // returns false.
                    if (!OpenCompanyDatabase(DBPath, silent))
                        return false;
                    UserInfo(offer.told);
                    return true;
                }
                if (offer.offered) {
                    noDatabaseUnlessOpen();
                    return false;
                }
            }
            // Any other error is rethrown to the outer catch, which reports MAI013, unless the
            // leftovers hold a backup that may help.
            if (!CompanyLeftovers::backupMayHelp(leftovers, e))
                throw;
            // An empty result means no backup was put in place, so nothing is reopened.
            const QString aside = CompanyLeftovers::offerRestore(leftovers, DBPath, e);
            if (aside.isEmpty()) {
                noDatabaseUnlessOpen();
                return false;
            }
            if (!OpenCompanyDatabase(DBPath, silent))
                return false;
            UserInfo(QStringLiteral("%1 was replaced by its backup copy. The file that did not open is kept as %2.")
                         .arg(QDir::toNativeSeparators(DBPath), QDir::toNativeSeparators(aside)));
            return true;
        }
        if (!opened.hasCompanyDetails) {
            // The words Tavrel has always shown, then which file and what to do about it.
            ErrorReport(QStringLiteral("Cant find company data")
                        + QStringLiteral("\n\nThe company file %1 holds no company details (name, address, tax rate, "
                                         "next invoice number), so Tavrel cannot work with it. Use Brimlet's Repair on "
                                         "it: the repaired file gets the details a new company starts with, which you "
                                         "can then change in Company Details.")
                              .arg(QDir::toNativeSeparators(DBPath)));
            // With another company open, noDatabaseUnlessOpen leaves it untouched. The unused
            // value read above is simply dropped.
            noDatabaseUnlessOpen();
            return false;
        }
        // No window may go on with the rows and ids of the company being replaced. One
        // whose user keeps unsaved changes keeps that company open.
        if (CompanyDb && !CompanyWindows::closeAll(this))
            return false;

        // The recent list changes only when the path is not already first. The four slots and the
        // new path go to RecentList::promote, the result is stored, and SetLastFourDocs reloads
        // all four slots from the store.
        if (DBPath != RecentDatabases[0]) {
            const QStringList current = {RecentDatabases[0], RecentDatabases[1], RecentDatabases[2], RecentDatabases[3]};
            RecentList::store(RecentList::promote(current, DBPath));
            RecentDatabases[0] = DBPath;
            SetLastFourDocs();
        }

        // From here on shared state changes. The details are copied before the opened value is
        // moved into install, and the moved-from value is not read again.
        CompanyDetails = opened.details;
        CompanyDatabase::install(std::move(opened));
        DatabasePath = DBPath;
        findChild<QLabel*>(QStringLiteral("STATUS"))->setText(shownName(DatabasePath));
        findChild<QLabel*>(QStringLiteral("HELP"))->setText(QStringLiteral("Press F1 for Help"));
        LogoShow();
        // Sets the plain caption form. At start-up CheckForDatabase then switches it to the
        // start-up form.
        setCaptionOpen(false);
        GetUserSettings();
        MenusEnable(true);
        DamagedCompany::watchCheck();
        // Leftovers are reported only after a successful open.
        CompanyLeftovers::tell(leftovers, DBPath);
        return true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI013"));
        // On any other failure, an already open company keeps its path, menus and logo.
        noDatabaseUnlessOpen();
        return false;
    }
}

CompanyDatabase::Opened frmMain::openOnServer(const QString& address)
{
    // The prompt's title and help context are set once. Each round replaces only the prompt text.
    PasswordRequest ask;
    ask.title = QStringLiteral("Open Company on Server");
    ask.helpContext = FrmServerOpen::kHelpContext;
    for (;;) {
        try {
            // Each try uses whatever password ServerLogin currently holds for the address.
            return CompanyDatabase::open(address);
        } catch (const DbError& e) {
            if (!ServerLogin::wantsPassword(e))
                throw;
            // The server's words say whose password it wants, or that the one given was wrong.
            ask.prompt = e.description();
            QString password;
            const bool given = dialogService().askPassword(this, ask, &password);
            // Cancelling, or accepting an empty password, ends the loop. It returns an empty
            // Opened, whose null db tells OpenCompanyDatabase that the user gave up.
            if (!given || password.isEmpty()) {
                // A wrong password is not kept for the next try.
                ServerLogin::forget(address);
                return {};
            }
            // The new password is stored before the loop tries again. A wrong one brings the
            // server's refusal back as the next prompt.
            ServerLogin::remember(address, password);
        }
    }
}

void frmMain::CompanyClosed()
{
    // This clears the path, menus and logo only when no company is open any more. The caption and
    // hint below change either way.
    noDatabaseUnlessOpen();
    setWindowTitle(AppInfo::description() + QStringLiteral(" - Main Menu"));
    findChild<QLabel*>(QStringLiteral("HELP"))->setText(QStringLiteral("No open database."));
}

void frmMain::noDatabaseUnlessOpen()
{
    // With a company still open, a failed attempt to open another one must not clear its path,
    // menus, logo or status.
    if (CompanyDb)
        return;
    DatabasePath.clear();
    MenusEnable(false);
    static_cast<MainClientArea*>(centralWidget())->setCompany(QString());
    findChild<QLabel*>(QStringLiteral("STATUS"))->clear();
    showLogo(QPixmap());
}

void frmMain::SetLastFourDocs()
{
    try {
        // Slot 0 and the upper separator start hidden. Each slot with a stored path is shown again
        // below, and the separator with it.
        if (MnuDB[0])
            MnuDB[0]->setVisible(false);
        m_fileBar1->setVisible(false);
        // The loaded list is read at indexes 0 to 3, so it must hold four entries, with kEmpty
        // marking unused slots.
        const QStringList stored = RecentList::load();
        for (int i = 0; i < 4; ++i) {
            RecentDatabases[i] = stored.at(i);
            if (stored.at(i) == RecentList::kEmpty)
                continue;
            // Each slot's action is made the first time that slot has a path, and is reused
            // afterwards.
            if (!MnuDB[i]) {
                MnuDB[i] = new QAction(this);
                MnuDB[i]->setObjectName(QStringLiteral("MnuDB%1").arg(i));
                connect(MnuDB[i], &QAction::triggered, this, [this, i] { MnuDB_Click(i); });
                // Keep the items in index order just above the second separator.
                QAction* before = m_fileBar2;
                for (int j = i + 1; j < 4; ++j) {
                    if (MnuDB[j]) {
                        before = MnuDB[j];
                        break;
                    }
                }
                m_fileMenu->insertAction(before, MnuDB[i]);
            }
            // Server entries are shown without their password. The action's data keeps the stored
            // entry unchanged.
            QString path = PgConnection::isServerName(stored.at(i)) ? PgConnection::withoutPassword(stored.at(i))
                                                                     : QDir::toNativeSeparators(stored.at(i));
            // An ampersand in a path is text, not a mnemonic.
            MnuDB[i]->setText(QStringLiteral("&") + QString::number(i + 1) + QLatin1Char(' ')
                              + path.replace(QLatin1Char('&'), QStringLiteral("&&")));
            MnuDB[i]->setData(stored.at(i));
            MnuDB[i]->setVisible(true);
            m_fileBar1->setVisible(true);
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI014"));
    }
}

void frmMain::MnuDB_Click(int index)
{
    try {
        // An index outside 0 to 3, or a slot that was never made, is ignored.
        if (index < 0 || index > 3 || !MnuDB[index])
            return;
        OpenCompanyDatabase(MnuDB[index]->data().toString(), false);
        if (CompanyDb)
            setCaptionOpen(false);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI005"));
    }
}

QString frmMain::dialogFolder() const
{
    // Company databases are the user's documents, usually kept together: the program's
    // own folder is no place for them.
    // A company on a server has no folder: the documents then.
    if (CompanyDb && !DatabasePath.isEmpty() && !PgConnection::isServerName(DatabasePath))
        return QFileInfo(DatabasePath).absolutePath();
    // This folder is used when no company is open, when the path is empty, or when the company is
    // on a server.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void frmMain::MnuFileOpen_Click()
{
    try {
        FileDialogRequest r;
        r.title = QStringLiteral("Open Company Database");
        r.folder = dialogFolder();
        r.filter = qtFilterFromPipes(QStringLiteral("Data Files (*.tvl)|*.tvl"));
        const QString chosen = dialogService().openFile(this, r);
        // An empty result means the dialog was cancelled.
        if (chosen.isEmpty())
            return;
        OpenCompanyDatabase(chosen, false);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI012"));
    }
}

void frmMain::MnuServerOpen_Click()
{
    try {
        FrmServerOpen dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        OpenCompanyDatabase(dialog.address(), false);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI019"));
    }
}

void frmMain::MnuNewCompanyDatabase_Click()
{
    try {
        // The template comes from the program's install folder. New companies are copies of it.
        const QString templatePath = ProgramFolder::installedFile(QStringLiteral("Template.tvl"));
        if (!System::FileExists(templatePath)) {
            ErrorReport(QStringLiteral("Can't find ") + QDir::toNativeSeparators(templatePath) + QStringLiteral(".\n")
                        + QStringLiteral("You may need to install ") + AppInfo::description() + QStringLiteral(" again."));
            return;
        }
        FileDialogRequest r;
        r.title = QStringLiteral("New Company Database");
        r.folder = dialogFolder();
        r.filter = qtFilterFromPipes(QStringLiteral("Data Files (*.tvl)|*.tvl"));
        r.proposedName = QStringLiteral("MyCompanyDatabase");
        r.helpContext = 495;
        r.confirmOverwrite = true;
        // With confirmOverwrite set, the dialog asks before an existing file is replaced. An empty
        // result means the user cancelled.
        const QString chosen = dialogService().saveFile(this, r);
        if (chosen.isEmpty())
            return;
        // If the copy throws, the MAI009 report follows and the user is not asked whether to open
        // it.
        CompanyDatabase::copyTemplate(templatePath, chosen);
        if (UserAsk(QStringLiteral("You have created a new company database: ") + chosen + QStringLiteral(".\n")
                        + QStringLiteral("Would you like to open the new database now? ."),
                    0, 0)
            == Msg::Yes)
            OpenCompanyDatabase(chosen, false);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI009"));
    }
}

void frmMain::notCodedYet()
{
    UserInfo(QStringLiteral("not Coded Yet"));
    // Undoes a busy cursor that the calling path may have set.
    QApplication::restoreOverrideCursor();
}

void frmMain::mnuCompanyDetails_Click()
{
    // The busy cursor is set before FrmOptions is built, since building it may take a while.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FrmOptions options(this);
        // The pointer stays busy while the window loads, until it takes input.
        QTimer::singleShot(0, this, [] { QApplication::restoreOverrideCursor(); });
        options.exec();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI004"));
    }
}
// Unlike most handlers, these have no catch of their own. From the toolbar, ButtonClick's catch
// covers them.
void frmMain::mnuCustomers_Click() { DefaultPick().PickItems(4, false); }
void frmMain::mnuProducts_Click() { DefaultPick().PickItems(5, false); }

void frmMain::mnuInvoices_Click()
{
    try {
        // Compares the last twelve characters, ignoring case. D:\x\template.tvl is refused, and so
        // is MyTemplate.tvl, because its last twelve characters are Template.tvl.
        if (DatabasePath.right(12).toUpper() == QLatin1String("TEMPLATE.TVL")) {
            ErrorReport(QStringLiteral("You can't add invoices to the Template Database."), QString(), 491, QString());
            return;
        }
        DefaultPick().PickItems(1, false);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI008"));
    }
}

void frmMain::mnuPayments_Click() { DefaultPick().PickItems(3, false, false); }

void frmMain::changeEvent(QEvent* event)
{
    // Minimising or restoring closes the browse list, which would otherwise be left
    // floating over a minimised program.
    if (event->type() == QEvent::WindowStateChange) {
        try {
            // Returns null when the browse list was never made. Errors are swallowed so the base
            // class still sees the event.
            if (FrmPick* pick = DefaultPickIfMade())
                pick->Unload();
        } catch (...) {
        }
    }
    QMainWindow::changeEvent(event);
}
void frmMain::mnuReports_Click()
{
    try {
        FormParts::WaitCursor wait;
        // Modeless, and the main window steps aside until the report window closes.
        auto* reports = new FrmReports(nullptr);
        // The report window has no parent and deletes itself when closed.
        reports->setAttribute(Qt::WA_DeleteOnClose);
        reports->show();
        hide();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI010"));
    }
}

void frmMain::mnuImport_Click()
{
    try {
        FrmImport wizard(this);
        wizard.exec();
        // The kept lists show the imported rows when next used.
        if (wizard.imported()) {
            // Only lists that have been made are requeried; null members are skipped.
            for (Recordset* view : {CustomersView.get(), ProductsView.get(), InvoicesView.get()}) {
                if (view)
                    view->Requery();
            }
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI021"));
    }
}

void frmMain::MnuDeleteInvoices_Click()
{
    try {
        FrmDateRange range(this);
        // A false result means the user cancelled. The chosen dates are read from FrmDateRange's
        // static members.
        if (!range.GetDateRange(this, 3, QStringLiteral("Delete Paid Invoices"), 470, 256))
            return;
        PaidInvoicePurge::Purge(FrmDateRange::DateFrom, FrmDateRange::DateTo);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI006"));
    }
}
void frmMain::mnuRestoreBackup_Click()
{
    try {
        // The restore window is given the path of the currently open company database.
        FrmRestoreBackup window(CompanyDatabase::openDb().path(), this);
        window.exec();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI021"));
    }
}

void frmMain::mnuWhoIsWorking_Click()
{
    try {
        UserInfo(CompanyDatabase::openDb().SessionsText(), QStringLiteral("Who is Working"));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI020"));
    }
}

void frmMain::mnuHistory_Click()
{
    try {
        // Called only for what it throws. Anything it throws ends in the MAI021 report, and the
        // history is not shown.
        CompanyDatabase::openDb();
        FrmHistory::showHistory(this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI021"));
    }
}

// Both test prints are reachable only through the Utilities menu, which appears with -de.
void frmMain::MnuTeststatement_Click() { PrintService::PrintReport(PrintRequest::Statement, 66, false, this); }
void frmMain::MnuTestInvoice_Click() { PrintService::PrintReport(PrintRequest::Invoice, 441, true, this); }

void frmMain::mnuExit_Click()
{
    // close() runs closeEvent, which saves the placement and closes the other windows.
    if (UserAsk(QStringLiteral("Are you sure you want to Exit ") + AppInfo::description() + QStringLiteral("?"), 0, 0)
        == Msg::Yes)
        close();
}

void frmMain::mnuHelpContents_Click()
{
    try {
        // The help file is named after the executable, with .hlp added.
        HelpService::showIndex(AppInfo::exeName() + QStringLiteral(".hlp"), this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI011"));
    }
}

void frmMain::mnuwebsite_Click()
{
    System::ShellOpen(AppInfo::webAddress());
}

void frmMain::mnuHelpAbout_Click()
{
    frmAbout about(this);
    about.exec();
}

void frmMain::mnuDeleteRegSettings_Click()
{
    // Open windows write their settings as they close: they close first, so nothing
    // comes back after the sections are gone.
    if (!CompanyWindows::closeAll(this))
        return;
    // Each section is deleted separately. A failure is swallowed so the remaining sections are
    // still tried.
    for (const char* section : {"DATABASE", "RPT", "REPORTS", "SETTINGS"}) {
        try {
            SettingsStore::DeleteSetting(QString::fromLatin1(section));
        } catch (...) {
        }
    }
    PlainMessage(QStringLiteral("Reg Settings Deleted"));
    // The program ends here without writing its placement back.
    m_endWithoutSaving = true;
    // closeEvent sees m_endWithoutSaving and skips saving the placement.
    close();
}

void frmMain::ButtonClick(const QString& key)
{
    try {
        // The keys are toolbar action object names. Unknown keys show the not-coded message.
        if (key == QLatin1String("NEW"))
            MnuNewCompanyDatabase_Click();
        else if (key == QLatin1String("OPEN"))
            MnuFileOpen_Click();
        else if (key == QLatin1String("TB_INVOICES"))
            mnuInvoices_Click();
        else if (key == QLatin1String("TB_PAYMENTS"))
            mnuPayments_Click();
        else if (key == QLatin1String("TB_REPORTS"))
            mnuReports_Click();
        else if (key == QLatin1String("TB_CUSTOMERS"))
            mnuCustomers_Click();
        else if (key == QLatin1String("TB_PRODUCTS"))
            mnuProducts_Click();
        else if (key == QLatin1String("TB_COMPANY"))
            mnuCompanyDetails_Click();
        else if (key == QLatin1String("HELP")) {
            HelpKeySend(this);
        } else if (key == QLatin1String("CLOSE"))
            mnuExit_Click();
        else
            notCodedYet();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI018"));
    }
}

void frmMain::showLogo(const QPixmap& picture)
{
    // A null pixmap clears and hides the logo; noDatabaseUnlessOpen passes one for exactly that.
    if (picture.isNull()) {
        PicLogo->clear();
        PicLogo->hide();
        return;
    }
    PicLogo->setPixmap(picture);
    // Sizing to the device-independent size keeps a high-resolution pixmap from showing at a
    // multiple of its logical size.
    PicLogo->resize(picture.deviceIndependentSize().toSize());
    PicLogo->move(0, 0);
    PicLogo->show();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    try {
        // A minimised window's frame is not a placement worth keeping, so nothing is saved then.
        if (!m_endWithoutSaving && !isMinimized()) {
            const QRect g = frameGeometry();
            using namespace SettingsStore;
            SaveNumber(kSettings, QStringLiteral("MainLeft"), qRound(Twips::fromPixelsX(g.left(), this)));
            SaveNumber(kSettings, QStringLiteral("MainTop"), qRound(Twips::fromPixelsY(g.top(), this)));
            SaveNumber(kSettings, QStringLiteral("MainWidth"), qRound(Twips::fromPixelsX(g.width(), this)));
            SaveNumber(kSettings, QStringLiteral("MainHeight"), qRound(Twips::fromPixelsY(g.height(), this)));
        }
        // The other visible top-level windows are closed in reverse list order. This window is
        // skipped so it is not closed a second time.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
            if (*it != this && (*it)->isVisible())
                (*it)->close();
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("MAI003"));
    }
    // The close is always accepted, even when saving threw or another window stayed open.
    event->accept();
}
