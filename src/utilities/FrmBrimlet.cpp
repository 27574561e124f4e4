#include "FrmBrimlet.h"
#include "Errors.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/Layout.h"
#include "database/Maintenance.h"
#include "database/OpenCheck.h"
#include "database/PasswordVerifier.h"
#include "database/Workspace.h"
#include "platform/AppInfo.h"
#include "platform/DialogService.h"
#include "platform/Formats.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/Processes.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/Twips.h"
#include "platform/ValueLabels.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QSaveFile>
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
const QString kStartUp = QStringLiteral("StartUp");
const QString kDbPath = QStringLiteral("DBPath");
const QString kHelpFile = QStringLiteral("Brimlet.hlp");
const QString kHelpPage = QStringLiteral(":/help/brimlet.html");

// Restores the normal mouse pointer however the operation ends.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

struct ButtonDef
{
    const char* key;
    const char* icon;
    QString tip;
};

QString errorText(const AppError& e, const char* between)
{
    return QString::number(e.number()) + QLatin1String(between) + e.description();
}

// Rows saved and lost per table, one line each, for the repair's message.
QString tableLines(const QList<Maintenance::TableCount>& tables)
{
    QStringList lines;
    for (const Maintenance::TableCount& t : tables) {
        QString line = QStringLiteral("%1: %2 saved, %3 lost")
                           .arg(t.table, QLocale().toString(qlonglong(t.saved)), QLocale().toString(qlonglong(t.lost)));
        if (t.aside > 0)
            line += QStringLiteral(", %1 kept aside in %2").arg(QLocale().toString(qlonglong(t.aside)),
                                                               QLatin1String(Layout::kSalvageTable));
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
}

FrmBrimlet::FrmBrimlet(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmBrimlet"));
    // Fixed single border, no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Database Utilities"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/brimlet.svg")));
    openReport = [](const QString& file) {
        if (!Processes::openInTextEditor(file))
            throw AppError(53, QStringLiteral("No text editor could be started to show '%1'.").arg(file));
    };

    TbToolBar = new QToolBar(QStringLiteral("Database tools"), this);
    TbToolBar->setObjectName(QStringLiteral("TbToolBar"));
    addToolBar(Qt::TopToolBarArea, TbToolBar);
    connect(TbToolBar, &QToolBar::actionTriggered, this,
            [this](QAction* a) { TbToolBar_ButtonClick(a->objectName()); });

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    buildMenus();
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, &FrmBrimlet::HelpContents);
    Load();
}

FrmBrimlet::~FrmBrimlet() = default;

void FrmBrimlet::buildMenus()
{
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
    add(file, "mnuExit", QStringLiteral("E&xit"), [this] { close(); });

    // "Help" is a command of its own on the menu bar, not a menu.
    QAction* help = menuBar()->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(help, &QAction::triggered, this, &FrmBrimlet::HelpContents);
}

void FrmBrimlet::Load()
{
    DatabasePath = SettingsStore::GetSetting(kStartUp, kDbPath);
    FormatToolBar(TbToolBar);
    FormatStatusBar(statusBar());
    if (FileExists(DatabasePath)) {
        showSize(FileLength(DatabasePath));
    } else {
        DatabasePath.clear();
        panel("SIZE")->setText(QStringLiteral("0"));
        panel("NAME")->clear();
        panel("NAME")->setToolTip(QString());
    }
    FormTitle();
    Initialize();
    placeWindow();
    // The file remembered from the last run may have been left mid-way by a compaction or
    // repair that was cut off.
    if (!DatabasePath.isEmpty())
        LeftoversTell();
}

// A fixed size that fits the toolbar and the status bar panels, centred on the screen.
void FrmBrimlet::placeWindow()
{
    const int width = std::max(Twips::toPixelsX(7200, this), TbToolBar->sizeHint().width());
    centralWidget()->setFixedHeight(Twips::toPixelsY(600, this));
    const int height = menuBar()->sizeHint().height() + TbToolBar->sizeHint().height()
                       + centralWidget()->height() + statusBar()->sizeHint().height();
    setFixedSize(width, height);
    if (QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        move(avail.center() - QPoint(width / 2, height / 2));
    }
}

QLabel* FrmBrimlet::panel(const char* key) const
{
    return statusBar()->findChild<QLabel*>(QString::fromLatin1(key), Qt::FindDirectChildrenOnly);
}

void FrmBrimlet::showSize(qint64 size)
{
    panel("SIZE")->setText(size <= 0 ? QStringLiteral("0") : GroupedNumber(size));
}

void FrmBrimlet::FormatToolBar(QToolBar* toolbar)
{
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
        auto* action = new QAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(b.icon))), b.tip, toolbar);
        action->setObjectName(QString::fromLatin1(b.key));
        action->setToolTip(b.tip);
        toolbar->addAction(action);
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
    bar->setMinimumHeight(Twips::toPixelsY(270, bar));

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

    QLabel* time = add("DATE", QStringLiteral("Time"), 0);
    time->setAlignment(Qt::AlignCenter);
    time->setToolTip(Formats::longDate(QDate::currentDate()));
    time->setMinimumWidth(Twips::toPixelsX(900, bar));
    const auto tick = [time] { time->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat)); };
    tick();
    auto* timer = new QTimer(bar);
    connect(timer, &QTimer::timeout, time, tick);
    timer->start(1000);
}

void FrmBrimlet::Initialize()
{
    const bool selected = !DatabasePath.isEmpty();
    for (QAction* a : {mnuRepair, mnuCompact, mnuReport})
        a->setEnabled(selected);
    for (const char* key : {"REPAIR", "COMPACT", "REPORT"})
        if (QAction* a = TbToolBar->findChild<QAction*>(QString::fromLatin1(key)))
            a->setEnabled(selected);
    mnuOpen->setEnabled(true);

    if (FileExists(DatabasePath)) {
        DatabaseSize = FileLength(DatabasePath);
        QLabel* name = panel("NAME");
        if (DatabaseSize <= 0) {
            panel("SIZE")->setText(QStringLiteral("0"));
            name->clear();
            name->setToolTip(QString());
        } else {
            showSize(DatabaseSize);
            const QString base = GetBasename(DatabasePath);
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
    setWindowTitle(QStringLiteral("Database Utilities - ")
                   + (DatabasePath.isEmpty() ? QStringLiteral("(No Database)") : DatabasePath));
}

void FrmBrimlet::SysMessage(const QString& text) { panel("STATUS")->setText(text); }

void FrmBrimlet::DatabaseSet(const QString& path)
{
    DatabasePath = path;
    Initialize();
    SettingsStore::SaveSetting(kStartUp, kDbPath, DatabasePath);
    FormTitle();
}

bool FrmBrimlet::DatabaseSelect()
{
    try {
        FileDialogRequest request;
        request.title = QStringLiteral("Select a Database");
        request.filter = qtFilterFromPipes(QStringLiteral("Data Files (*.mdb*.tvl)|*.mdb;*.tvl"));
        if (FileExists(DatabasePath)) {
            // The dialog opens in the file's folder with the file selected.
            request.folder = DatabasePath;
            request.proposedName = DatabasePath;
        }
        const QString chosen = dialogService().openFile(this, request);
        if (chosen.isEmpty())
            return false;
        DatabaseSet(chosen);
        LeftoversTell();
        return true;
    } catch (const AppError& e) {
        ErrorReport(errorText(e, " "));
        return false;
    }
}

void FrmBrimlet::LeftoversTell()
{
    const QString said = Maintenance::describeLeftovers(Maintenance::CleanLeftovers(DatabasePath), DatabasePath);
    if (!said.isEmpty())
        UserInfo(said);
}

bool FrmBrimlet::DatabaseOpen()
{
    try {
        WrkJet = Workspace::CreateWorkspace(QStringLiteral("wrkJet"), QStringLiteral("admin"), QString());
        // Not exclusive, so the report can be made while the file is only being read
        // elsewhere. A file marked read-only is opened for reading, which is all the report
        // needs.
        constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        const bool readOnly = FileExists(DatabasePath) && !(QFileInfo(DatabasePath).permissions() & anyWrite);
        dbsUtils = WrkJet->OpenDatabase(DatabasePath, false, readOnly,
                                        QStringLiteral(";pwd=") + PasswordVerifier::databasePassword());
        return true;
    } catch (const DbError& e) {
        dbsUtils.reset();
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
    const QString base = GetBasename(DatabasePath);
    const QString backupName = DatabasePath + QStringLiteral("--");
    SysMessage(QStringLiteral("Compacting ") + base + QStringLiteral(" ..."));
    const qint64 oldSize = DatabaseSize;
    try {
        {
            BusyCursor busy;
            Maintenance::CompactDatabase(DatabasePath, backupName, PasswordVerifier::databasePassword());
            Initialize();
        }
        SysMessage(base + QStringLiteral(" Compacted."));
        UserInfo(base + QStringLiteral(" Compacted.") + QLatin1Char('\r') + QStringLiteral("Old Size: ")
                 + GroupedNumber(oldSize) + QStringLiteral(" New Size: ") + GroupedNumber(DatabaseSize));
        FileRemove(backupName);
        return true;
    } catch (const AppError& e) {
        SysMessage(base + QStringLiteral(" was not compacted."));
        Initialize();
        PlainMessage(errorText(e, " "));
        return false;
    }
}

bool FrmBrimlet::DatabaseRepair()
{
    const QString base = GetBasename(DatabasePath);
    SysMessage(QStringLiteral("Repairing ") + base + QStringLiteral(" ..."));
    try {
        Maintenance::RepairResult result;
        {
            BusyCursor busy;
            result = Maintenance::RepairDatabase(DatabasePath, PasswordVerifier::databasePassword());
            Initialize();
        }
        SysMessage(base + QStringLiteral(" Repaired"));
        if (!result.wasDamaged) {
            UserInfo(DatabasePath + QStringLiteral(" repaired successfully."));
        } else {
            QString why;
            if (!result.layoutProblems.isEmpty())
                why = QStringLiteral("It differed from a company file: ") + result.layoutProblems.join(QStringLiteral("; "))
                      + QStringLiteral(".\n");
            UserInfo(DatabasePath + QStringLiteral(" was damaged and has been rebuilt.\n") + why
                     + QStringLiteral("The damaged original was kept as ") + result.damagedCopy
                     + QStringLiteral(".\n\nRows saved and lost in each table:\n") + tableLines(result.tables)
                     + QStringLiteral("\n\nWhere the damage hides how many rows a table had, the number lost is "
                                      "the least it can be. Rows kept aside were read but could not take their "
                                      "place (another row holds their number, or their values do not fit); "
                                      "they are kept in the table %1 with their values.")
                           .arg(QLatin1String(Layout::kSalvageTable)));
        }
        return true;
    } catch (const AppError& e) {
        SysMessage(base + QStringLiteral(" was not repaired."));
        PlainMessage(errorText(e, " "));
        return false;
    }
}

void FrmBrimlet::DatabaseReport()
{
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

    if (!DatabaseOpen())
        return;
    const bool written = step([&] {
        QStringList lines;
        lines << QStringLiteral("DATABASE REPORT")
              << DatabasePath + QStringLiteral(" as at: ") + Formats::longDate(QDate::currentDate());
        // An unreadable property comes back with an empty value and still gets its line.
        for (const auto& [name, value] : dbsUtils->Properties())
            lines << name + QStringLiteral(" = ") + value;
        lines << QStringLiteral("Size = ") + GroupedNumber(DatabaseSize) << QString()
              << QStringLiteral("END OF REPORT");

        // Written beside the old report and put in its place in one step.
        QSaveFile out(reportFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
            throw AppError(75, QStringLiteral("Cannot write the report '%1': %2").arg(reportFile, out.errorString()));
        out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        if (!out.commit())
            throw AppError(75, QStringLiteral("Cannot write the report '%1': %2").arg(reportFile, out.errorString()));
    });
    // An old report is not shown as if it were this one.
    if (written)
        step([&] { openReport(reportFile); });
    step([&] {
        dbsUtils->Close();
        dbsUtils.reset();
    });
}

void FrmBrimlet::TbToolBar_ButtonClick(const QString& key)
{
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
        PlainMessage(e.description());
    }
}

void FrmBrimlet::closeEvent(QCloseEvent* event)
{
    if (dbsUtils)
        dbsUtils->Close();
    dbsUtils.reset();
    QMainWindow::closeEvent(event);
}

bool FrmBrimlet::FileExists(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    const QFileInfo info(fileName);
    return info.exists() && info.isFile();
}

qint64 FrmBrimlet::FileLength(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (filePath.isEmpty() || !info.exists() || !info.isFile())
        return -1;
    return info.size();
}

QString FrmBrimlet::GetBasename(const QString& fullpath)
{
    QString path = fullpath;
    if (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QString FrmBrimlet::GroupedNumber(qint64 value)
{
    return value == 0 ? QString() : QLocale().toString(value);
}

QString FrmBrimlet::ReportPath() { return ProgramFolder::writableFile(QStringLiteral("Brimle.txt")); }

void FrmBrimlet::FileRemove(const QString& path)
{
    // Nothing to do when the file is already gone or cannot be removed.
    QFile::remove(path);
}
