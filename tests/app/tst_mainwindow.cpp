// The main window driven as a user works it: start-up choice of database, open and new,
// the recent list, failures that must leave the open company alone, menus and toolbar.
#include "common/Fixtures.h"
#include "common/ModalDriver.h"
#include "common/SpokenName.h"
#include "common/TestRegistry.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/Schema.h"
#include "database/Workspace.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/FrmOptions.h"
#include "masterdata/FrmPick.h"
#include "masterdata/MasterdataTestSupport.h"
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "app/MainClientArea.h"
#include "app/Startup.h"
#include "shell/Startup.h"
#include "app/frmMain.h"
#include <QCryptographicHash>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QAbstractButton>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <memory>

namespace {
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

bool enabled(const frmMain& w, const char* name)
{
    QAction* a = w.findChild<QAction*>(QString::fromLatin1(name));
    return a && a->isEnabled();
}

QString panel(const frmMain& w, const char* key)
{
    QLabel* l = w.findChild<QLabel*>(QString::fromLatin1(key));
    return l ? l->text() : QStringLiteral("<missing>");
}

void click(QWidget& w, const char* name)
{
    auto* b = w.findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    QTest::mouseClick(b, Qt::LeftButton);
}

QString dbText(const char* column)
{
    return MasterdataTest::value(QStringLiteral("SELECT %1 FROM [Company Details]").arg(QString::fromLatin1(column)))
        .toString();
}

// A company database named `name` in `dir`, with the company called `company`.
QString makeCompany(const QTemporaryDir& dir, const QString& name, const QString& company)
{
    const QString path = Fixtures::copyTo(Fixtures::templatePath(), dir, name);
    auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
    auto db = ws->OpenDatabase(path, true, false, QStringLiteral(";pwd=419TQW"));
    db->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyName = ?"), {company});
    return path;
}

const char* const kDataItems[] = {"mnuCompanyDetails", "TB_COMPANY", "mnuCustomers", "TB_CUSTOMERS",
                                  "mnuInvoices", "TB_INVOICES", "mnuPayments", "TB_PAYMENTS",
                                  "mnuReports", "TB_REPORTS", "mnuProducts", "TB_PRODUCTS",
                                  "mnuImport", "MnuDeleteInvoices", "mnuRestoreBackup", "mnuHistory"};
const char* const kAlwaysItems[] = {"MnuFileOpen", "MnuNewCompanyDatabase", "mnuExit", "NEW", "OPEN",
                                    "CLOSE", "HELP", "mnuHelpContents", "mnuHelpAbout"};
}

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

    void clearSettings()
    {
        for (const char* s : {"DATABASE", "Settings", "Security", "EXPORT"}) {
            try {
                SettingsStore::DeleteSetting(QString::fromLatin1(s));
            } catch (...) {
            }
        }
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        clearSettings();
        CompanyDatabase::closeAll();
        // No sample database unless a test provides one.
        CompanyDatabase::setSampleDatabasePath(dir->filePath(QStringLiteral("nosample.tvl")));
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        CompanyDatabase::setSampleDatabasePath(QString());
        msgs.reset();
        dir.reset();
    }

    void noDatabaseState()
    {
        frmMain w{QString()};
        QVERIFY(w.DatabasePath.isEmpty());
        QVERIFY(!CompanyDb);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tavrel Invoicing - Main Menu"));
        QCOMPARE(panel(w, "HELP"), QStringLiteral("No open database."));
        QCOMPARE(spokenName(w.findChild<QLabel*>(QStringLiteral("HELP"))), QStringLiteral("Hint: No open database."));
        for (const char* item : kDataItems)
            QVERIFY2(!enabled(w, item), item);
        for (const char* item : kAlwaysItems)
            QVERIFY2(enabled(w, item), item);
        QVERIFY(msgs->shown.isEmpty());
        QCOMPARE(w.size(), QSize(640, 480));
    }

    void startUpChoice_data()
    {
        QTest::addColumn<QString>("commandLine");   // "%1" stands for the folder
        QTest::addColumn<QString>("lastUsed");
        QTest::addColumn<bool>("sample");
        QTest::addColumn<QString>("expectedCompany");
        QTest::addColumn<bool>("reported");  // the command line names no file: said before falling back
        QTest::newRow("command line") << "%1/cmd.tvl" << "%1/last.tvl" << true << "From Command Line" << false;
        QTest::newRow("upper-case extension") << "%1/UPPER.TVL" << "" << false << "Upper Case" << false;
        QTest::newRow("quoted path falls back to last used") << "\"%1/cmd.tvl\"" << "%1/last.tvl" << true
                                                             << "Last Used" << true;
        QTest::newRow("last used") << "" << "%1/last.tvl" << true << "Last Used" << false;
        QTest::newRow("deleted last used gives sample") << "" << "%1/gone.tvl" << true << "Sample Company" << false;
        QTest::newRow("last used without extension is skipped") << "" << "%1/ACME" << true << "Sample Company"
                                                                << false;
    }

    void startUpChoice()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, lastUsed);
        QFETCH(bool, sample);
        QFETCH(QString, expectedCompany);
        QFETCH(bool, reported);
        const QString d = dir->path();
        makeCompany(*dir, QStringLiteral("cmd.tvl"), QStringLiteral("From Command Line"));
        makeCompany(*dir, QStringLiteral("UPPER.TVL"), QStringLiteral("Upper Case"));
        makeCompany(*dir, QStringLiteral("last.tvl"), QStringLiteral("Last Used"));
        makeCompany(*dir, QStringLiteral("ACME"), QStringLiteral("No Extension"));
        if (sample)
            CompanyDatabase::setSampleDatabasePath(
                makeCompany(*dir, QStringLiteral("testdata.tvl"), QStringLiteral("Sample Company")));
        if (!lastUsed.isEmpty())
            SettingsStore::SaveSetting(QStringLiteral("DATABASE"), QStringLiteral("LAST_OPENED_DATABASE0"),
                                       lastUsed.contains(QLatin1String("%1")) ? lastUsed.arg(d) : lastUsed);

        const QString named = commandLine.contains(QLatin1String("%1")) ? commandLine.arg(d) : commandLine;
        frmMain w(named);
        QVERIFY(CompanyDb);
        QCOMPARE(CompanyDetails.CompanyName, expectedCompany);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tavrel Invoicing - Main Menu - ") + expectedCompany);
        QCOMPARE(panel(w, "STATUS"), w.DatabasePath);
        for (const char* item : kDataItems)
            QVERIFY2(enabled(w, item), item);
        QCOMPARE(msgs->prompts(), reported ? QStringList{QStringLiteral("Can't open database: ") + named} : QStringList());
    }

    // The program is started in a folder with a file name relative to it: that file opens,
    // although the program works in its own folder afterwards.
    void commandLineRelativeToStartFolder_data()
    {
        QTest::addColumn<QStringList>("arguments");   // after the program's name
        QTest::addColumn<QString>("expectedFile");    // in the start folder; empty: the last used
        QTest::addColumn<QString>("expectedPrompt");  // "%1" stands for the start folder
        QTest::newRow("file name") << QStringList{"c.tvl"} << "c.tvl" << "";
        QTest::newRow("path with dots") << QStringList{"./sub/../c.tvl"} << "c.tvl" << "";
        QTest::newRow("name with a blank, unquoted") << QStringList{"my", "co.tvl"} << "my co.tvl" << "";
        QTest::newRow("absolute path") << QStringList{"%1/c.tvl"} << "c.tvl" << "";
        QTest::newRow("missing file is reported") << QStringList{"gone.tvl"} << ""
                                                  << "Can't open database: %1/gone.tvl";
        QTest::newRow("developer switch") << QStringList{"-de"} << "" << "";
    }

    void commandLineRelativeToStartFolder()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expectedFile);
        QFETCH(QString, expectedPrompt);
        QTemporaryDir startDir;
        const QString start = QFileInfo(startDir.path()).canonicalFilePath();
        QDir(start).mkdir(QStringLiteral("sub"));
        makeCompany(startDir, QStringLiteral("c.tvl"), QStringLiteral("c.tvl"));
        makeCompany(startDir, QStringLiteral("my co.tvl"), QStringLiteral("my co.tvl"));
        SettingsStore::SaveSetting(QStringLiteral("DATABASE"), QStringLiteral("LAST_OPENED_DATABASE0"),
                                   makeCompany(*dir, QStringLiteral("last.tvl"), QStringLiteral("Last Used")));
        for (QString& a : arguments)
            a.replace(QLatin1String("%1"), start);

        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(start));
        std::unique_ptr<frmMain> w = Startup::MainWindowStart(QStringList{QStringLiteral("Tavrel")} + arguments);
        QDir::setCurrent(before);
        QVERIFY(w);

        QVERIFY(CompanyDb);
        if (expectedFile.isEmpty()) {
            QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Last Used"));
        } else {
            QCOMPARE(CompanyDetails.CompanyName, expectedFile);
            QCOMPARE(w->DatabasePath, start + QLatin1Char('/') + expectedFile);
            QCOMPARE(RecentList::load().first(), w->DatabasePath);
        }
        QCOMPARE(msgs->prompts(),
                 expectedPrompt.isEmpty() ? QStringList() : QStringList{expectedPrompt.arg(start)});
        QCOMPARE(w->findChild<QAction*>(QStringLiteral("MnuUtilities"))->isVisible(),
                 arguments == QStringList{QStringLiteral("-de")});
    }

    void developerMenu_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("visible");
        QTest::newRow("-de") << "-de" << true;
        QTest::newRow("upper case") << "-DE" << false;
        QTest::newRow("followed by more") << "-de x" << false;
        QTest::newRow("none") << "" << false;
    }

    void developerMenu()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, visible);
        frmMain w(commandLine);
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("MnuUtilities"))->isVisible(), visible);
    }

    // Opening something that is no usable company database reports it, leaves the open
    // company in use and changes no file.
    void failedOpenKeepsCompany_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expectedPrompt");   // start of the message
        QTest::newRow("missing") << "missing" << "Can't open database: ";
        QTest::newRow("text") << "text" << "MAI013-";
        QTest::newRow("empty") << "empty" << "MAI013-";
        QTest::newRow("random") << "random" << "MAI013-";
        QTest::newRow("damaged") << "damaged" << "MAI013-";
        QTest::newRow("wrong password") << "password" << "MAI013-3031";
        QTest::newRow("held by another") << "locked" << "MAI013-";
        QTest::newRow("no company row") << "nocompany" << "Cant find company data";
        QTest::newRow("read-only file") << "readonly" << "MAI013-";
    }

    void failedOpenKeepsCompany()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expectedPrompt);
        const QString good = makeCompany(*dir, QStringLiteral("good.tvl"), QStringLiteral("Good Company"));
        frmMain w(good);
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Good Company"));
        const QString title = w.windowTitle();

        QString bad = dir->filePath(QStringLiteral("bad company's \"file\" é.tvl"));
        std::shared_ptr<Workspace> holderWs;
        std::shared_ptr<Database> holder;
        if (kind == QLatin1String("text")) {
            Fixtures::writeFile(*dir, QFileInfo(bad).fileName(), "Dear customer,\nthis is a letter.\n");
        } else if (kind == QLatin1String("empty")) {
            Fixtures::writeFile(*dir, QFileInfo(bad).fileName(), QByteArray());
        } else if (kind == QLatin1String("random")) {
            QByteArray junk;
            for (int i = 0; i < 8192; ++i)
                junk.append(char((i * 7919 + 13) % 251));
            Fixtures::writeFile(*dir, QFileInfo(bad).fileName(), junk);
        } else if (kind == QLatin1String("damaged")) {
            QFile::copy(Fixtures::sampleDataPath(), bad);
            QFile::setPermissions(bad, QFile::ReadOwner | QFile::WriteOwner);
            QFile f(bad);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Overwrite everything after the first page: the schema and rows are gone.
            const qint64 size = f.size();
            QVERIFY(size > 8192);
            f.seek(100);
            f.write(QByteArray(size - 100, '\xA5'));
        } else if (kind == QLatin1String("password")) {
            bad = makeCompany(*dir, QStringLiteral("other.tvl"), QStringLiteral("Other"));
            SettingsStore::SaveSetting(QStringLiteral("Security"), QStringLiteral("DatabasePassword"),
                                       QStringLiteral("not the one"));
        } else if (kind == QLatin1String("locked")) {
            bad = makeCompany(*dir, QStringLiteral("other.tvl"), QStringLiteral("Other"));
            holderWs = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
            holder = holderWs->OpenDatabase(bad, true, false, QStringLiteral(";pwd=419TQW"));
        } else if (kind == QLatin1String("nocompany")) {
            bad = makeCompany(*dir, QStringLiteral("other.tvl"), QStringLiteral("Other"));
            auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
            ws->OpenDatabase(bad, true, false, QStringLiteral(";pwd=419TQW"))
                ->Execute(QStringLiteral("DELETE FROM [Company Details]"));
        } else if (kind == QLatin1String("readonly")) {
            bad = makeCompany(*dir, QStringLiteral("other.tvl"), QStringLiteral("Other"));
            QFile::setPermissions(bad, QFile::ReadOwner);
        }
        const QByteArray before = fileHash(bad);
        const QStringList recentBefore = RecentList::load();

        msgs->clear();
        QVERIFY(!w.OpenCompanyDatabase(bad, false));
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY2(msgs->last().prompt.startsWith(expectedPrompt), qPrintable(msgs->last().prompt));
        if (kind == QLatin1String("nocompany")) {
            // After the long-standing words: which file, and what to do.
            QVERIFY2(msgs->last().prompt.contains(QDir::toNativeSeparators(bad))
                         && msgs->last().prompt.contains(QLatin1String("Brimlet's Repair")),
                     qPrintable(msgs->last().prompt));
        }

        // The good company is still the open one, and usable.
        QVERIFY(CompanyDb);
        QCOMPARE(CompanyDb->path(), good);
        QCOMPARE(w.DatabasePath, good);
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Good Company"));
        QVERIFY(enabled(w, "mnuInvoices"));
        QVERIFY(CustomersView && ProductsView && InvoicesView);
        auto rs = CompanyDb->OpenRecordset(QStringLiteral("SELECT CompanyName FROM [Company Details]"), dbOpenSnapshot);
        QCOMPARE(rs->Field(0).toString(), QStringLiteral("Good Company"));

        holder.reset();
        QCOMPARE(fileHash(bad), before);
        QCOMPARE(RecentList::load(), recentBefore);
        QFile::setPermissions(bad, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The windows of a company close when another company (or none) takes its place, so
    // no list goes on acting on the ids of the old one; a failed open leaves them alone.
    void companyChangeClosesItsWindows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("expectedCompany");   // empty: none open
        QTest::newRow("another company") << "other" << true << "Beta";
        QTest::newRow("same company again") << "same" << true << "Alpha";
        QTest::newRow("reopening leaves none") << "none" << true << "";
        QTest::newRow("failed open") << "missing" << false << "Alpha";
    }

    void companyChangeClosesItsWindows()
    {
        QFETCH(QString, change);
        QFETCH(bool, closed);
        QFETCH(QString, expectedCompany);
        const QString a = makeCompany(*dir, QStringLiteral("a.tvl"), QStringLiteral("Alpha"));
        const QString b = makeCompany(*dir, QStringLiteral("b.tvl"), QStringLiteral("Beta"));
        frmMain w(a);
        w.show();
        // The menu's browse list, the editor's own list browsing, and any other window.
        w.findChild<QAction*>(QStringLiteral("mnuCustomers"))->trigger();
        FrmPick* menuList = DefaultPickIfMade();
        QVERIFY(menuList && menuList->isVisible());
        PickList = new FrmPick(&w);
        QVERIFY(PickList->PickItems(5, false));
        QDialog other(&w);
        other.show();
        QVERIFY(PickList->isVisible() && other.isVisible());

        msgs->clear();
        if (change == QLatin1String("other")) {
            QVERIFY(w.OpenCompanyDatabase(b, false));
        } else if (change == QLatin1String("same")) {
            QVERIFY(w.OpenCompanyDatabase(a, false));
        } else if (change == QLatin1String("none")) {
            CompanyDb->Execute(QStringLiteral("DELETE FROM [Company Details]"));
            QVERIFY(!w.OpenCompanyDatabase(a, false));
            QCOMPARE(msgs->prompts().size(), 1);
            QVERIFY(msgs->prompts().first().startsWith(QStringLiteral("Cant find company data\n\nThe company file ")));
        } else {
            QVERIFY(!w.OpenCompanyDatabase(dir->filePath(QStringLiteral("gone.tvl")), false));
        }

        QCOMPARE(!menuList->isVisible(), closed);
        QCOMPARE(!menuList->isLoaded(), closed);
        QCOMPARE(!PickList->isVisible(), closed);
        QCOMPARE(!PickList->isLoaded(), closed);
        QCOMPARE(!other.isVisible(), closed);
        QVERIFY(w.isVisible());
        QCOMPARE(bool(CompanyDb), !expectedCompany.isEmpty());
        if (!expectedCompany.isEmpty())
            QCOMPARE(CompanyDetails.CompanyName, expectedCompany);
        menuList->Unload();
    }

    // A window whose user keeps unsaved changes stays, and so does its company.
    void windowThatStaysKeepsItsCompany()
    {
        struct KeepsChanges : QDialog
        {
            using QDialog::QDialog;
            void closeEvent(QCloseEvent* e) override { e->ignore(); }
        };
        const QString a = makeCompany(*dir, QStringLiteral("a.tvl"), QStringLiteral("Alpha"));
        const QString b = makeCompany(*dir, QStringLiteral("b.tvl"), QStringLiteral("Beta"));
        frmMain w(a);
        const QString title = w.windowTitle();
        KeepsChanges editor(&w);
        editor.show();
        QVERIFY(!w.OpenCompanyDatabase(b, false));
        QVERIFY(editor.isVisible());
        QCOMPARE(CompanyDb->path(), a);
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Alpha"));
        QCOMPARE(w.DatabasePath, a);
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(RecentList::load().first(), a);
        // The other file is not left held.
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        QVERIFY(ws->OpenDatabase(b, true, false, QStringLiteral(";pwd=419TQW")));
    }

    void recentListOrder_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first again") << "A" << QStringList{"A", "B", "C", "D"};
        QTest::newRow("third") << "C" << QStringList{"C", "A", "B", "D"};
        QTest::newRow("last") << "D" << QStringList{"D", "A", "B", "C"};
        QTest::newRow("new") << "E" << QStringList{"E", "A", "B", "C"};
    }

    void recentListOrder()
    {
        QFETCH(QString, open);
        QFETCH(QStringList, expected);
        QStringList paths;
        for (const QString n : {"A", "B", "C", "D", "E"})
            paths << makeCompany(*dir, n + QStringLiteral(".tvl"), QStringLiteral("Company ") + n);
        auto pathOf = [&](const QString& n) { return paths.at(n.at(0).unicode() - 'A'); };
        for (int i = 0; i < 4; ++i)
            SettingsStore::SaveSetting(QStringLiteral("DATABASE"), QStringLiteral("LAST_OPENED_DATABASE%1").arg(i),
                                       paths.at(i));

        frmMain w(pathOf(QStringLiteral("A")));
        QVERIFY(w.OpenCompanyDatabase(pathOf(open), false));
        QStringList want;
        for (const QString& n : expected)
            want << pathOf(n);
        QCOMPARE(RecentList::load(), want);
        // The File menu lists them in that order, numbered from 1.
        for (int i = 0; i < 4; ++i) {
            QAction* item = w.findChild<QAction*>(QStringLiteral("MnuDB%1").arg(i));
            QVERIFY(item && item->isVisible());
            QCOMPARE(item->text(), QStringLiteral("&%1 %2").arg(i + 1).arg(want.at(i)));
        }
        QCOMPARE(w.windowTitle(), QStringLiteral("Tavrel Invoicing - Company ") + open);
    }

    void recentMenuOpensAndSkipsDeletedFile()
    {
        const QString a = makeCompany(*dir, QStringLiteral("a.tvl"), QStringLiteral("Alpha"));
        const QString b = makeCompany(*dir, QStringLiteral("b.tvl"), QStringLiteral("Beta"));
        frmMain w(a);
        QVERIFY(w.OpenCompanyDatabase(b, false));
        QAction* second = w.findChild<QAction*>(QStringLiteral("MnuDB1"));
        QVERIFY(second);
        second->trigger();
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Alpha"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tavrel Invoicing - Alpha"));

        // A listed file that has gone: the message, and Alpha stays open.
        QFile::remove(b);
        msgs->clear();
        w.findChild<QAction*>(QStringLiteral("MnuDB1"))->trigger();
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Can't open database: ") + b});
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Alpha"));
        QCOMPARE(w.DatabasePath, a);
    }

    void openDialog()
    {
        const QString a = makeCompany(*dir, QStringLiteral("a.tvl"), QStringLiteral("Alpha"));
        const QString b = makeCompany(*dir, QStringLiteral("b's folder.tvl"), QStringLiteral("Beta"));
        frmMain w(a);
        ScriptedDialogs dialogs;
        dialogs.answers << QString() << b;
        w.findChild<QAction*>(QStringLiteral("MnuFileOpen"))->trigger();   // cancelled
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Alpha"));
        QVERIFY(msgs->shown.isEmpty());
        w.findChild<QAction*>(QStringLiteral("OPEN"))->trigger();
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Beta"));
        QCOMPARE(dialogs.requests.size(), 2);
        QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("Open Company Database"));
        QCOMPARE(dialogs.requests.at(0).filter, QStringLiteral("Data Files (*.tvl)"));
    }

    // Both file dialogs start where the open company is, else in the user's documents.
    void fileDialogsStartInCompanyFolder_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("companyOpen");
        QTest::newRow("open, company open") << "MnuFileOpen" << true;
        QTest::newRow("new, company open") << "MnuNewCompanyDatabase" << true;
        QTest::newRow("open, none open") << "MnuFileOpen" << false;
        QTest::newRow("new, none open") << "MnuNewCompanyDatabase" << false;
    }

    void fileDialogsStartInCompanyFolder()
    {
        QFETCH(QString, item);
        QFETCH(bool, companyOpen);
        QDir(dir->path()).mkdir(QStringLiteral("books"));
        const QString a = makeCompany(*dir, QStringLiteral("books/a.tvl"), QStringLiteral("Alpha"));
        frmMain w(companyOpen ? a : QString());
        QCOMPARE(bool(CompanyDb), companyOpen);
        ScriptedDialogs dialogs;
        w.findChild<QAction*>(item)->trigger();
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(QDir(dialogs.requests.at(0).folder),
                 QDir(companyOpen ? dir->filePath(QStringLiteral("books"))
                                  : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    }

    void newDatabase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::newRow("opened at once") << "Fresh Co.tvl" << int(Msg::Yes);
        QTest::newRow("not opened") << "Later.tvl" << int(Msg::No);
        QTest::newRow("no extension") << "ACME" << int(Msg::Yes);
    }

    void newDatabase()
    {
        QFETCH(QString, name);
        QFETCH(int, answer);
        const QString a = makeCompany(*dir, QStringLiteral("a.tvl"), QStringLiteral("Alpha"));
        frmMain w(a);
        ScriptedDialogs dialogs;
        const QString target = dir->filePath(name);
        dialogs.answers << target;
        msgs->answer(answer);
        w.findChild<QAction*>(QStringLiteral("NEW"))->trigger();

        QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("New Company Database"));
        QCOMPARE(dialogs.requests.at(0).proposedName, QStringLiteral("MyCompanyDatabase"));
        QCOMPARE(dialogs.requests.at(0).helpContext, 495L);
        QVERIFY(QFileInfo(target).isFile());
        QCOMPARE(msgs->last().prompt, QStringLiteral("You have created a new company database: ") + target
                                          + QStringLiteral(".\nWould you like to open the new database now? ."));
        if (answer == Msg::Yes) {
            QCOMPARE(w.DatabasePath, target);
            QCOMPARE(RecentList::load().first(), target);
            QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("My Company"));
        } else {
            QCOMPARE(w.DatabasePath, a);
        }
        if (name == QLatin1String("ACME")) {
            // Not accepted as the last-used database at the next start.
            CompanyDatabase::closeAll();
            frmMain next{QString()};
            QVERIFY(!CompanyDb);
        }
    }

    void newDatabaseNeverOverwritesOpenOne()
    {
        const QString a = makeCompany(*dir, QStringLiteral("a.tvl"), QStringLiteral("Alpha"));
        frmMain w(a);
        const QByteArray before = fileHash(a);
        ScriptedDialogs dialogs;
        dialogs.answers << a;
        w.findChild<QAction*>(QStringLiteral("MnuNewCompanyDatabase"))->trigger();
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY(msgs->last().prompt.startsWith(QStringLiteral("MAI009-")));
        CompanyDatabase::closeAll();
        QCOMPARE(fileHash(a), before);
    }

    // Renaming the company in its details window shows the new name at once.
    void renamedCompanyShowsAtOnce_data()
    {
        QTest::addColumn<bool>("openedLater");
        QTest::addColumn<QString>("captionStart");
        QTest::newRow("opened at start-up") << false << "Tavrel Invoicing - Main Menu - ";
        QTest::newRow("opened from the menu") << true << "Tavrel Invoicing - ";
    }

    void renamedCompanyShowsAtOnce()
    {
        QFETCH(bool, openedLater);
        QFETCH(QString, captionStart);
        const QString a = makeCompany(*dir, QStringLiteral("a.tvl"), QStringLiteral("Alpha"));
        frmMain w(openedLater ? QString() : a);
        if (openedLater)
            QVERIFY(w.OpenCompanyDatabase(a, false));
        w.show();
        // The window is made and shown by the menu item: the user acts once it is up.
        bool shown = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, &w, [&] {
            auto* details = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!details || details->objectName() != QLatin1String("FrmOptions"))
                return;
            user.stop();
            shown = true;
            ModalDriver::type(*details, "txtCompanyName", QStringLiteral("Alpha & Sons"));
            ModalDriver::click(*details, "CmdOk");
            if (details->isVisible())
                details->QDialog::done(QDialog::Rejected);
        });
        user.start(10);
        w.findChild<QAction*>(QStringLiteral("mnuCompanyDetails"))->trigger();
        user.stop();
        QVERIFY(shown);
        QVERIFY2(msgs->shown.isEmpty(), qPrintable(msgs->prompts().join(QLatin1Char('|'))));
        QCOMPARE(w.windowTitle(), captionStart + QStringLiteral("Alpha & Sons"));
        QCOMPARE(w.findChild<MainClientArea*>()->company(), QStringLiteral("Alpha & Sons"));
    }

    void templateGuard()
    {
        const QString t = makeCompany(*dir, QStringLiteral("Template.TvL"), QStringLiteral("Template"));
        frmMain w(t);
        msgs->clear();
        w.findChild<QAction*>(QStringLiteral("mnuInvoices"))->trigger();
        QCOMPARE(msgs->shown.size(), 1);
        QCOMPARE(msgs->last().prompt, QStringLiteral("You can't add invoices to the Template Database."));
        QCOMPARE(msgs->last().helpContext, 491L);
        QCOMPARE(msgs->last().title, QStringLiteral("Tavrel Invoicing "));
    }

    void exitAsksFirst()
    {
        frmMain w{QString()};
        w.show();
        msgs->answer(Msg::No);
        w.findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
        QVERIFY(w.isVisible());
        QCOMPARE(msgs->last().prompt, QStringLiteral("Are you sure you want to Exit Tavrel Invoicing?"));
        QCOMPARE(msgs->last().defaultAnswer, int(Msg::Yes));
        msgs->answer(Msg::Yes);
        w.findChild<QAction*>(QStringLiteral("CLOSE"))->trigger();
        QVERIFY(!w.isVisible());
        // Closing wrote the placement back.
        QVERIFY(!SettingsStore::GetSetting(QStringLiteral("SETTINGS"), QStringLiteral("MAINLEFT")).isEmpty());
    }

    void unknownToolbarKey()
    {
        frmMain w{QString()};
        w.ButtonClick(QStringLiteral("FUTURE"));
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("not Coded Yet")});
    }

    // The developer's print command reaches the print service: with no printer here, its box.
    void developerTestInvoiceReachesThePrinter()
    {
        frmMain w(QStringLiteral("-de"));
        w.findChild<QAction*>(QStringLiteral("MnuTestInvoice"))->trigger();
        QCOMPARE(msgs->shown.size(), 1);
        QCOMPARE(msgs->last().title, QStringLiteral("Printer Error"));
    }

    void deleteRegSettings()
    {
        SettingsStore::SaveSetting(QStringLiteral("Settings"), QStringLiteral("MainLeft"), QStringLiteral("77"));
        SettingsStore::SaveSetting(QStringLiteral("DATABASE"), QStringLiteral("LAST_OPENED_DATABASE0"), QStringLiteral("/x.tvl"));
        SettingsStore::SaveSetting(QStringLiteral("EXPORT"), QStringLiteral("FilePath"), QStringLiteral("/tmp/out.txt"));
        frmMain w(QStringLiteral("-de"));
        w.show();
        w.findChild<QAction*>(QStringLiteral("mnuDeleteRegSettings"))->trigger();
        QCOMPARE(msgs->last().prompt, QStringLiteral("Reg Settings Deleted"));
        QVERIFY(!w.isVisible());
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("Settings"), QStringLiteral("MainLeft"), QStringLiteral("none")),
                 QStringLiteral("none"));
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("DATABASE"), QStringLiteral("LAST_OPENED_DATABASE0"),
                                           QStringLiteral("-99")),
                 QStringLiteral("-99"));
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("EXPORT"), QStringLiteral("FilePath")),
                 QStringLiteral("/tmp/out.txt"));
    }

    // Windows that keep settings are closed before the sections go, so none writes back.
    void deleteRegSettingsLeavesNothingWrittenBack()
    {
        SettingsStore::SaveSetting(QStringLiteral("DATABASE"), QStringLiteral("LAST_OPENED_DATABASE0"),
                                   makeCompany(*dir, QStringLiteral("a.tvl"), QStringLiteral("Alpha")));
        SettingsStore::SaveSetting(QStringLiteral("Settings"), QStringLiteral("ShowGrid"), QStringLiteral("1"));
        frmMain w(QStringLiteral("-de"));
        QVERIFY(CompanyDb);
        w.show();
        w.findChild<QAction*>(QStringLiteral("mnuCustomers"))->trigger();
        FrmPick* list = DefaultPickIfMade();
        QVERIFY(list && list->isVisible());

        w.findChild<QAction*>(QStringLiteral("mnuDeleteRegSettings"))->trigger();
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Reg Settings Deleted")});
        QVERIFY(!list->isVisible());
        QVERIFY(!w.isVisible());
        for (const char* key : {"ShowGrid", "MainLeft"})
            QCOMPARE(SettingsStore::GetSetting(QStringLiteral("Settings"), QString::fromLatin1(key), QStringLiteral("none")),
                     QStringLiteral("none"));
        QCOMPARE(RecentList::load(), QStringList(4, RecentList::kEmpty));
    }

    void missingLogoHidesLogoArea()
    {
        const QString a = makeCompany(*dir, QStringLiteral("a.tvl"), QStringLiteral("Alpha"));
        {
            auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
            ws->OpenDatabase(a, true, false, QStringLiteral(";pwd=419TQW"))
                ->Execute(QStringLiteral("UPDATE [Company Details] SET LogoPath = ?"),
                          {dir->filePath(QStringLiteral("gone.png"))});
        }
        frmMain w(a);
        QVERIFY(!w.findChild<QLabel*>(QStringLiteral("PicLogo"))->isVisibleTo(&w));
        QVERIFY(msgs->shown.isEmpty());

        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        const QString logoPath = dir->filePath(QStringLiteral("logo.png"));
        QVERIFY(logo.save(logoPath));
        CompanyDetails.LogoPath = logoPath;
        LogoShow();
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("PicLogo"))->isVisibleTo(&w));
    }

    void chosenLogoShowsOnTheMainWindowAfterOk()
    {
        CompanyDatabase::closeAll();
        const QString path = Fixtures::copyTo(Fixtures::templatePath(), *dir, QStringLiteral("logo.tvl"));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        const QString logo = dir->filePath(QStringLiteral("logo.bmp"));
        QVERIFY(picture.save(logo, "BMP"));

        frmMain main(path);
        auto* pic = main.findChild<QLabel*>(QStringLiteral("PicLogo"));
        QVERIFY(pic->isHidden());
        ScriptedDialogs dialogs;
        dialogs.answers.enqueue(logo);
        bool seen = false;
        // The menu command shows the window modally; work it once it is up and taking input.
        std::function<void(int)> drive = [&](int triesLeft) {
            auto* w = main.findChild<FrmOptions*>();
            if (!w || !w->isVisible() || QApplication::activeModalWidget() != w) {
                if (triesLeft > 0)
                    QTimer::singleShot(0, &main, [&drive, triesLeft] { drive(triesLeft - 1); });
                else if (w)
                    w->done(QDialog::Rejected);
                return;
            }
            seen = true;
            click(*w, "CmdLogo");
            click(*w, "CmdOk");
            if (w->isVisible())
                w->done(QDialog::Rejected);   // never leave the test waiting
        };
        QTimer::singleShot(0, &main, [&drive] { drive(1000); });
        main.mnuCompanyDetails_Click();
        QVERIFY(seen);
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests.first().filter, QStringLiteral("Logo (*.bmp *.jpg *.gif)"));
        QVERIFY(!pic->isHidden());
        QCOMPARE(pic->pixmap().size(), QSize(40, 20));
        QCOMPARE(dbText("LogoPath"), logo);
        QVERIFY(!QApplication::overrideCursor());
    }
};

TAVREL_TEST(TestMainWindow)
#include "tst_mainwindow.moc"
