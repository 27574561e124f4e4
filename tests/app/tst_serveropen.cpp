// A company on a server opened as a user does it: from the command line, from the recent
// list and from File > Open Company on Server, with the server's password asked when it
// wants one. Against the throw-away test server; skipped without one.
#include "common/Fixtures.h"
#include "common/ModalDriver.h"
#include "common/PgTestServer.h"
#include "common/SpokenName.h"
#include "common/TestRegistry.h"
#include "database/CompanyCopy.h"
#include "database/Database.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/ServerLogin.h"
#include "database/Workspace.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "app/FrmServerOpen.h"
#include "app/Startup.h"
#include "app/frmMain.h"
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {
// The control Tab moves to from `w`.
QWidget* nextTab(QWidget* w)
{
    // Steps along the focus chain until it reaches a widget that accepts Tab focus, skipping
    // labels and other widgets without Qt::TabFocus, which is what pressing Tab would do.
    do
        w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
}

// Reads the text of the QLabel named `key`. The tests pass "STATUS" to see what the status panel
// shows for the open company.
QString panel(const frmMain& w, const char* key) { return w.findChild<QLabel*>(QString::fromLatin1(key))->text(); }

void setName(const QString& company, const QString& name)
{
    // Opens the company directly as admin, with the database password in the connection string,
    // bypassing the main window. It then overwrites CompanyName in Company Details so each copy
    // can be told apart by name.
    auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
    ws->OpenDatabase(company, true, false, QStringLiteral(";pwd=") + PasswordVerifier::databasePassword())
        ->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyName = ?"), {name});
}

// The files of the settings and the program's data that hold `text`.
QStringList filesHolding(const QByteArray& text)
{
    // Searches the XDG config and data folders recursively, hidden files included, and lists every
    // file whose raw bytes contain `text`. An empty result shows that a secret reached no settings
    // or data file.
    QStringList found;
    for (const char* place : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        QDirIterator it(qEnvironmentVariable(place), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
                found << f.fileName();
        }
    }
    return found;
}

}

class TestServerOpen : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;
    std::unique_ptr<PgTestServer> server;
    QString acme;    // the address of the company on the server
    QString file;    // a company in a file

private slots:
    void init()
    {
        if (!PgTestServer::available())
            QSKIP(PgTestServer::skipReason());
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        // DeleteSetting throws when a section does not exist yet, so each removal is caught on its
        // own. Both are cleared so stored values from an earlier test cannot affect this one.
        for (const char* s : {"DATABASE", "Settings"}) {
            try {
                SettingsStore::DeleteSetting(QString::fromLatin1(s));
            } catch (...) {   // nothing stored yet
            }
        }
        CompanyDatabase::closeAll();
        // Points the sample database at a name in the temporary folder that nothing here creates.
        CompanyDatabase::setSampleDatabasePath(dir->filePath(QStringLiteral("nosample.tvl")));
        // The order matters: the file is named first, then copied to the server, then the server
        // copy is renamed. The two companies then differ only in CompanyName, "In A File" against
        // "Acme On Server", so each test can tell which one is open.
        file = Fixtures::copyTo(Fixtures::templatePath(), *dir, QStringLiteral("file.tvl"));
        setName(file, QStringLiteral("In A File"));
        server = std::make_unique<PgTestServer>();
        acme = server->uri();
        CompanyCopy::copy(file, acme, PasswordVerifier::databasePassword());
        setName(acme, QStringLiteral("Acme On Server"));
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        CompanyDatabase::setSampleDatabasePath(QString());
        // The test server goes away only after closeAll, so no connection to it is still open when
        // it is torn down.
        server.reset();
        msgs.reset();
        dir.reset();
    }

    // Started with the address, the program opens that company and names it by database
    // and host.
    void commandLineOpensServerCompany()
    {
        // The list mimics a command line: the program name first, then the address as the only
        // argument.
        std::unique_ptr<frmMain> w = Startup::MainWindowStart({QStringLiteral("Tavrel"), acme});
        QVERIFY(w);
        QVERIFY2(msgs->shown.isEmpty(), qPrintable(msgs->prompts().join(QLatin1Char('|'))));
        QVERIFY(CompanyDb && CompanyDb->onServer());
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Acme On Server"));
        // The status panel names the company by database and host, for example "db on localhost",
        // not by the full address.
        QCOMPARE(panel(*w, "STATUS"), server->database() + QStringLiteral(" on ") + qEnvironmentVariable("PGHOST"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Tavrel Invoicing - Main Menu - Acme On Server"));
        QCOMPARE(RecentList::load().first(), acme);
    }

    // The recent list keeps the address without the password typed into it, reopens it, and
    // the same company named another way is the open one, not a second session.
    void recentListKeepsAddressWithoutPassword()
    {
        // Without PGPASSWORD there is no secret to put into the address or to look for in files,
        // so the test has nothing to prove.
        const QByteArray secret = qgetenv("PGPASSWORD");
        if (secret.isEmpty())
            QSKIP("The test server's user has no password here.");
        QString typed = acme;
        typed.replace(QStringLiteral("://%1@").arg(qEnvironmentVariable("PGUSER")),
                      QStringLiteral("://%1:%2@").arg(qEnvironmentVariable("PGUSER"), QString::fromLatin1(secret)));
        QVERIFY(typed != acme);

        frmMain w(file);
        // Opened with the password typed into the address, yet the recent list, DatabasePath and
        // the first recent menu entry all carry the plain address.
        QVERIFY(w.OpenCompanyDatabase(typed, false));
        QCOMPARE(RecentList::load().mid(0, 2), (QStringList{acme, file}));
        QCOMPARE(w.DatabasePath, acme);
        QVERIFY(!w.findChild<QAction*>(QStringLiteral("MnuDB0"))->text().contains(QString::fromLatin1(secret)));

        // Another spelling of the same address: the company is closed and opened again.
        QString same = acme;
        // Changes only the scheme spelling and the case of the host. isOpenDatabase must treat
        // this as the open company, while another database on the same server, or the file, is
        // not.
        same.replace(QStringLiteral("postgresql://"), QStringLiteral("postgres://"));
        same.replace(QStringLiteral("@localhost"), QStringLiteral("@LOCALHOST"));
        QVERIFY(CompanyDatabase::isOpenDatabase(same));
        QVERIFY(!CompanyDatabase::isOpenDatabase(PgTestServer::uriOf(QStringLiteral("other"))));
        QVERIFY(!CompanyDatabase::isOpenDatabase(file));
        // Opening the other spelling of the open company must succeed without any message.
        QVERIFY2(w.OpenCompanyDatabase(same, false), qPrintable(msgs->prompts().join(QLatin1Char('|'))));

        // File > Open starts in the documents: a server has no folder to propose.
        ScriptedDialogs dialogs;
        w.findChild<QAction*>(QStringLiteral("MnuFileOpen"))->trigger();
        QCOMPARE(QDir(dialogs.requests.at(0).folder),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));

        // Reopening the file moves the server address to the second recent slot. Its menu text
        // ends with the address stripped of any password, and triggering it brings the server
        // company back.
        QVERIFY(w.OpenCompanyDatabase(file, false));
        QAction* item = w.findChild<QAction*>(QStringLiteral("MnuDB1"));
        QVERIFY(item->text().endsWith(PgConnection::withoutPassword(same)));
        item->trigger();
        QVERIFY(CompanyDb && CompanyDb->onServer());
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Acme On Server"));
        QVERIFY2(msgs->shown.isEmpty(), qPrintable(msgs->prompts().join(QLatin1Char('|'))));
        // Last, no settings or data file may hold the password that was typed.
        QCOMPARE(filesHolding(secret), QStringList());
    }

    // The dialog as a user meets it: spoken names, reading order, defaults, Escape.
    void serverDialogForm()
    {
        // Checks the Host, Port, Database, User boxes in turn. Each must carry its caption as its
        // spoken name and be reached from the previous one by Tab, with OK after User.
        FrmServerOpen d;
        const QList<QPair<const char*, QString>> boxes = {
            {"txtHost", "Host:"}, {"txtPort", "Port:"}, {"txtDatabase", "Database:"}, {"txtUser", "User:"}};
        QWidget* previous = nullptr;
        for (const auto& [name, caption] : boxes) {
            QLineEdit* box = ModalDriver::box(d, name);
            QCOMPARE(spokenName(box), caption);
            if (previous)
                QCOMPARE(nextTab(previous), box);
            previous = box;
        }
        QCOMPARE(nextTab(previous), d.findChild<QPushButton*>(QStringLiteral("CmdOk")));
        QCOMPARE(d.txtPort->text(), QStringLiteral("5432"));
        // The user box defaults to the login name of the account running the test, read through
        // getpwuid.
        QCOMPARE(d.txtUser->text(), QString::fromLocal8Bit(getpwuid(getuid())->pw_name));
        QVERIFY(d.findChild<QPushButton*>(QStringLiteral("CmdOk"))->isDefault());

        // No database named: said, and the dialog stays.
        frmMain w(file);
        // onModal runs the first callback on the FrmServerOpen that the second callback shows
        // modally, and returns whether that dialog appeared.
        const bool shown = ModalDriver::onModal<FrmServerOpen>(
            [&](FrmServerOpen& open) {
                // An empty database name with Return keeps the dialog open and shows one message.
                // Escape then closes it.
                ModalDriver::type(open, "txtDatabase", QString());
                QTest::keyClick(&open, Qt::Key_Return);
                QVERIFY(open.isVisible());
                QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Enter the name of the database the company is in.")});
                QTest::keyClick(&open, Qt::Key_Escape);
                QVERIFY(!open.isVisible());
            },
            [&] { w.findChild<QAction*>(QStringLiteral("MnuServerOpen"))->trigger(); });
        QVERIFY(shown);
        // Nothing was opened, so the file company is still the open one.
        QCOMPARE(CompanyDb->path(), file);
    }

    // The boxes make the address, which opens (where it names the test server).
    void serverDialogBuildsAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected");   // with the test's database for "DB"
        QTest::addColumn<bool>("opens");
        const QString h = qEnvironmentVariable("PGHOST");
        const QString p = qEnvironmentVariable("PGPORT");
        const QString u = qEnvironmentVariable("PGUSER");
        // Only the first two rows name the test server and are accepted. The others just check the
        // built address: "@" and the space in a user name are percent-encoded, a socket folder is
        // encoded as the host, an IPv6 host is bracketed, and an empty user drops the "user@"
        // part.
        QTest::newRow("with port") << h << p << u << "postgresql://" + u + "@" + h + ":" + p + "/DB" << true;
        QTest::newRow("without port") << h << "" << u << "postgresql://" + u + "@" + h + "/DB" << true;
        QTest::newRow("user with @") << "db1.example.com" << "6543" << "ann@acme co"
                                     << "postgresql://ann%40acme%20co@db1.example.com:6543/DB" << false;
        QTest::newRow("socket folder") << "/var/run/postgresql" << "" << "ann"
                                       << "postgresql://ann@%2Fvar%2Frun%2Fpostgresql/DB" << false;
        QTest::newRow("IPv6 address, no user") << "::1" << "5432" << "" << "postgresql://[::1]:5432/DB" << false;
    }

    void serverDialogBuildsAddress()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(QString, expected);
        QFETCH(bool, opens);
        // Swaps the "/DB" placeholder for the test database, for example ".../DB" becomes ".../"
        // plus server->database().
        const QString want = QString(expected).replace(QLatin1String("/DB"), QLatin1Char('/') + server->database());
        frmMain w(file);
        ScriptedDialogs dialogs;   // a password asked is cancelled
        QString built;
        const bool shown = ModalDriver::onModal<FrmServerOpen>(
            [&](FrmServerOpen& d) {
                ModalDriver::type(d, "txtHost", host);
                ModalDriver::type(d, "txtPort", port);
                ModalDriver::type(d, "txtDatabase", server->database());
                ModalDriver::type(d, "txtUser", user);
                // The address is read before Return, while the dialog and its boxes are still
                // open.
                built = d.address();
                if (opens)
                    QTest::keyClick(&d, Qt::Key_Return);
            },
            [&] { w.findChild<QAction*>(QStringLiteral("MnuServerOpen"))->trigger(); });
        QVERIFY(shown);
        QCOMPARE(built, want);
        if (!opens)
            return;
        QVERIFY2(msgs->shown.isEmpty(), qPrintable(msgs->prompts().join(QLatin1Char('|'))));
        QVERIFY(CompanyDb && CompanyDb->onServer());
        QCOMPARE(CompanyDb->path(), want);
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Acme On Server"));
        QCOMPARE(RecentList::load().first(), want);
    }

    // A user with a password of their own: asked for it, again when it is wrong; cancel gives
    // up quietly. The password reaches no file.
    void passwordAskedWhenNeeded_data()
    {
        QTest::addColumn<QStringList>("typed");   // the answers, in turn; "" cancels
        QTest::addColumn<bool>("opens");
        QTest::newRow("right one") << QStringList{"Pa55 w@rd:x"} << true;
        QTest::newRow("wrong, then right") << QStringList{"guess", "Pa55 w@rd:x"} << true;
        QTest::newRow("cancelled") << QStringList{""} << false;
        QTest::newRow("wrong, then cancelled") << QStringList{"guess", ""} << false;
    }

    void passwordAskedWhenNeeded()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, opens);
        // The application's process id keeps the role name apart from roles made by other runs on
        // the same server.
        const QString role = QStringLiteral("tavrel_clerk_%1").arg(QCoreApplication::applicationPid());
        const QString address = server->addressForNewUser(role, QStringLiteral("Pa55 w@rd:x"));

        frmMain w(file);
        const QString title = w.windowTitle();
        ScriptedDialogs dialogs;
        dialogs.passwords << typed;
        {
            // Kept in its own scope, this hides PGPASSWORD only for the open call, so the server's
            // demand for a password must go through the dialog.
            PgTestServer::NoEnvironmentPassword none;
            QCOMPARE(w.OpenCompanyDatabase(address, false), opens);
        }
        // There is one request per scripted answer: a wrong answer leads to a second request, and
        // an empty answer ends the attempt.
        QCOMPARE(dialogs.passwordRequests.size(), typed.size());
        QVERIFY2(dialogs.passwordRequests.first().prompt.contains(role), qPrintable(dialogs.passwordRequests.first().prompt));
        if (typed.first() == QLatin1String("guess"))
            QVERIFY2(dialogs.passwordRequests.at(1).prompt.contains(QLatin1String("did not accept the password")),
                     qPrintable(dialogs.passwordRequests.at(1).prompt));
        // Neither a wrong password nor a cancel shows a message box.
        QVERIFY2(msgs->shown.isEmpty(), qPrintable(msgs->prompts().join(QLatin1Char('|'))));
        if (opens) {
            QCOMPARE(CompanyDb->path(), address);
            QCOMPARE(panel(w, "STATUS"), PgConnection::displayName(address));
            QCOMPARE(RecentList::load().first(), address);
        } else {
            QCOMPARE(CompanyDb->path(), file);
            QCOMPARE(w.windowTitle(), title);
            // After a cancel, no password is remembered for the address.
            QVERIFY(ServerLogin::password(address).isEmpty());
        }
        // The connection is closed and the remembered password forgotten before the files are
        // searched. The percent-encoded form is searched as well, since the address may carry the
        // password encoded.
        CompanyDatabase::closeAll();
        ServerLogin::forget(address);
        QCOMPARE(filesHolding("Pa55 w@rd:x"), QStringList());
        QCOMPARE(filesHolding("Pa55%20w%40rd"), QStringList());
        // PostgreSQL refuses to drop a role that still holds privileges, so they are revoked
        // before DROP ROLE.
        server->run(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1; REVOKE ALL ON ALL SEQUENCES IN "
                                   "SCHEMA public FROM %1; REVOKE ALL ON SCHEMA public FROM %1")
                        .arg(role));
        PgTestServer::runOn(QString(), QStringLiteral("DROP ROLE %1").arg(role));
    }

    // A server that cannot give the company: the engine's words, and the open company stays.
    void serverFaultsKeepCompany_data()
    {
        QTest::addColumn<QString>("address");   // USER@HOST:PORT: the test server's; DB: a database without company
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("words");
        // Port 1 has nothing listening, and the .invalid domain never resolves. The number is the
        // one expected after "MAI013-" in the message.
        QTest::newRow("nothing at the port") << "postgresql://USER@HOST:1/acme" << 4001L << "could not be reached";
        QTest::newRow("unknown host") << "postgresql://nohost.invalid/acme" << 4001L << "could not be reached";
        QTest::newRow("database missing") << "postgresql://USER@HOST:PORT/no_such_db" << 3024L
                                          << "Could not find the database no_such_db";
        QTest::newRow("not a company") << "postgresql://USER@HOST:PORT/DB" << 3343L << "does not hold a Tavrel company";
    }

    void serverFaultsKeepCompany()
    {
        QFETCH(QString, address);
        QFETCH(long, number);
        QFETCH(QString, words);
        // A second test server whose database holds no company, used for the "not a company" row.
        PgTestServer empty;
        const QString named = QString(address)
                                  .replace(QLatin1String("USER"), qEnvironmentVariable("PGUSER"))
                                  .replace(QLatin1String("HOST"), qEnvironmentVariable("PGHOST"))
                                  .replace(QLatin1String("PORT"), qEnvironmentVariable("PGPORT"))
                                  .replace(QLatin1String("/DB"), QLatin1Char('/') + empty.database());
        frmMain w(file);
        const QString title = w.windowTitle();
        const QStringList recent = RecentList::load();
        // Scripted dialogs record any password prompt, so the test can show that none of these
        // faults asked for one.
        ScriptedDialogs dialogs;
        QVERIFY(!w.OpenCompanyDatabase(named, false));
        // Exactly one message, starting with "MAI013-" and the number, then " : ". Afterwards the
        // open company, status panel, title and recent list are all as they were before.
        QCOMPARE(msgs->shown.size(), 1);
        const QString prompt = msgs->last().prompt;
        QVERIFY2(prompt.startsWith(QStringLiteral("MAI013-%1 : ").arg(number)), qPrintable(prompt));
        QVERIFY2(prompt.contains(words), qPrintable(prompt));
        QVERIFY(dialogs.passwordRequests.isEmpty());
        QCOMPARE(CompanyDb->path(), file);
        QCOMPARE(w.DatabasePath, file);
        QCOMPARE(panel(w, "STATUS"), file);
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(RecentList::load(), recent);
    }
};

TAVREL_TEST(TestServerOpen)
#include "tst_serveropen.moc"
