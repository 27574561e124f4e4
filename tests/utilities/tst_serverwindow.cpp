// Brimlet's window on a company on a server: its address typed in the window, then the
// same three buttons as for a file.
#include "BrimletWindow.h"
#include "UtilityFixture.h"
#include "common/Fixtures.h"
#include "common/PgTestServer.h"
#include "common/TestRegistry.h"
#include "database/CompanyCopy.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/ServerLogin.h"
#include "platform/AppInfo.h"
#include "platform/DialogService.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "utilities/FrmBrimlet.h"
#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace UtilityFixture;
using namespace BrimletWindow;

namespace {
// Types the text in the address field and presses Enter, as a user does.
void typeAddress(FrmBrimlet& w, const QString& text)
{
    // If the field is missing, QVERIFY records the failure and returns from this helper only, so
    // the calling test goes on and fails at its own checks.
    auto* field = w.findChild<QLineEdit*>(QStringLiteral("txtServer"));
    QVERIFY(field);
    // Clearing first makes the typed text replace what the field already shows, such as an address
    // remembered from an earlier window.
    field->clear();
    QTest::keyClicks(field, text);
    // keyClicks only types the characters; the tests count on the Return key press to make the
    // window act on the text, and check its effects right after this call.
    QTest::keyClick(field, Qt::Key_Return);
}

}

// Each test slot gets a fresh temporary directory and a fresh capture of the window's messages
// from init, and both are released in cleanup.
class TestServerWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the messages the window shows during one test; the tests read shown, last() and
    // prompts() from it.
    std::unique_ptr<ScopedScriptedMessages> m_msgs;

private slots:
    // Runs once before any test, so every window built below sees the same application
    // description.
    void initTestCase() { AppInfo::setDescription(QStringLiteral("Brimlet Database Utilities")); }

    void init()
    {
        // Any exception from removing the StartUp section is ignored. Each test still starts with
        // no remembered company, which matters because one test saves DBPath and a new window
        // reads it back.
        try {
            SettingsStore::DeleteSetting(QStringLiteral("StartUp"));
        } catch (...) {
        }
        // A new directory per test, so fixture copies from one test never reach the next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Created after the directory and reset before it in cleanup.
        m_msgs = std::make_unique<ScopedScriptedMessages>();
    }

    void cleanup()
    {
        m_msgs.reset();
        m_dir.reset();
    }

    // Something that is not an address is refused with a message; nothing is selected.
    void notAnAddressIsRefused()
    {
        FrmBrimlet w;
        auto* field = w.findChild<QLineEdit*>(QStringLiteral("txtServer"));
        QVERIFY(field);
        // The address field must carry this accessible name, so it can be found by assistive
        // tools.
        QCOMPARE(field->accessibleName(), QStringLiteral("Server address"));

        // The text is typed and submitted exactly as a user would enter it.
        typeAddress(w, QStringLiteral("db1/acme"));

        // Exactly one message is expected, and it must quote the refused text.
        QCOMPARE(m_msgs->shown.size(), 1);
        QVERIFY2(m_msgs->last().prompt.contains(QLatin1String("'db1/acme' is not a server address")),
                 qPrintable(m_msgs->last().prompt));
        // A refused address leaves no company selected, so the Report action stays disabled.
        QVERIFY(w.DatabasePath.isEmpty());
        QVERIFY(!enabled(w, "REPORT"));
    }

    // A typed address selects the server company and is remembered; report, compact and
    // repair then work on it as the command line does.
    void reportCompactAndRepairAnAddress()
    {
        // Without a test database server this test is skipped rather than failed.
        if (!PgTestServer::available())
            QSKIP(PgTestServer::skipReason());
        PgTestServer server;
        // The sample company file is first copied into the temporary directory and then onto the
        // server with the database password, so each run starts from the same data.
        CompanyCopy::copy(Fixtures::copyTo(Fixtures::sampleDataPath(), *m_dir, QStringLiteral("company.tvl")),
                          server.uri(), PasswordVerifier::databasePassword());
        // These sums are compared again at the end, to show that none of the three actions changed
        // the data.
        const auto before = sumsOf(server.uri());
        // Panels and messages show this display name, while the title and saved setting use the
        // full URI.
        const QString display = PgConnection::displayName(server.uri());
        QStringList opened;
        FrmBrimlet w;
        // The report file is recorded here instead of being opened, so the test can read it.
        w.openReport = [&opened](const QString& file) { opened << file; };

        typeAddress(w, server.uri());

        // A good address raises no message; if one does appear, its prompts are joined into the
        // failure text.
        QVERIFY2(m_msgs->shown.isEmpty(), qPrintable(m_msgs->prompts().join(QLatin1Char('\n'))));
        QCOMPARE(w.DatabasePath, server.uri());
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("StartUp"), QStringLiteral("DBPath")), server.uri());
        QCOMPARE(panel(w, "NAME"), display);
        QCOMPARE(w.windowTitle(), QStringLiteral("Database Utilities - ") + server.uri());
        for (const char* key : {"REPORT", "COMPACT", "REPAIR"})
            QVERIFY2(enabled(w, key), key);

        trigger(w, "REPORT");
        QVERIFY2(m_msgs->shown.isEmpty(), qPrintable(m_msgs->prompts().join(QLatin1Char('\n'))));
        QCOMPARE(opened, QStringList{FrmBrimlet::ReportPath()});
        const QStringList lines = QString::fromUtf8(fileBytes(opened.first())).split(QLatin1Char('\n'));
        // The second line of the report names the address and today's long date.
        QCOMPARE(lines.at(1), server.uri() + QStringLiteral(" as at: ") + Formats::longDate(QDate::currentDate()));
        // The row and byte counts may contain digits, commas, points or spaces, so any number
        // grouping passes.
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^Table Invoices = [\\d,.\\s]+ rows, [\\d,.\\s]+ bytes$")))
                         .size() == 1,
                 qPrintable(lines.join(QLatin1Char('\n'))));

        trigger(w, "COMPACT");
        QCOMPARE(m_msgs->shown.size(), 1);
        // The compact message has the display name, then "Compacted.", a carriage return and the
        // old size.
        QVERIFY2(m_msgs->last().prompt.startsWith(display + QStringLiteral(" Compacted.\rOld Size: ")),
                 qPrintable(m_msgs->last().prompt));
        QCOMPARE(m_msgs->last().icon, Msg::Icon::Information);
        QCOMPARE(panel(w, "STATUS"), display + QStringLiteral(" Compacted."));

        trigger(w, "REPAIR");
        // Repair adds a second message, which says the server's own tools must do the repair.
        QCOMPARE(m_msgs->shown.size(), 2);
        QVERIFY2(m_msgs->last().prompt.contains(QLatin1String("repaired by the server's own tools")),
                 qPrintable(m_msgs->last().prompt));
        QCOMPARE(panel(w, "STATUS"), display + QStringLiteral(" was not repaired."));
        QCOMPARE(sumsOf(server.uri()), before);

        // The next run starts with the same company, and looks for nothing beside it.
        FrmBrimlet again;
        // A new window opens with the remembered address, and the unchanged message count shows it
        // raised nothing new.
        QCOMPARE(again.DatabasePath, server.uri());
        QCOMPARE(m_msgs->shown.size(), 2);
    }

    // A server user with a password of their own: asked for it when the address is typed,
    // again when it is wrong; the report then runs with it. Cancel selects nothing.
    void passwordAskedWhenTheServerWantsOne_data()
    {
        // Each row lists the answers the password dialog will give, in order.
        QTest::addColumn<QStringList>("typed");   // the answers, in turn; "" cancels
        QTest::newRow("wrong, then right") << QStringList{"guess", "s3cret pw"};
        QTest::newRow("cancelled") << QStringList{""};
    }

    void passwordAskedWhenTheServerWantsOne()
    {
        QFETCH(QStringList, typed);
        if (!PgTestServer::available())
            QSKIP(PgTestServer::skipReason());
        PgTestServer server;
        CompanyCopy::copy(Fixtures::copyTo(Fixtures::sampleDataPath(), *m_dir, QStringLiteral("company.tvl")),
                          server.uri(), PasswordVerifier::databasePassword());
        // The process id makes the role name unique, so separate runs against one server do not
        // clash.
        const QString role = QStringLiteral("brimlet_clerk_%1").arg(QCoreApplication::applicationPid());
        const QString address = server.addressForNewUser(role, QStringLiteral("s3cret pw"));
        // Only the last answer decides the outcome. In "wrong, then right" the last answer is
        // "s3cret pw", so given is true. In "cancelled" the only answer is "", so given is false.
        const bool given = !typed.last().isEmpty();
        // This guard and the scripted dialogs stay in scope until the test ends, so both apply
        // while the window connects.
        PgTestServer::NoEnvironmentPassword none;
        ScriptedDialogs dialogs;
        dialogs.passwords << typed;
        FrmBrimlet w;
        QStringList opened;
        w.openReport = [&opened](const QString& file) { opened << file; };

        typeAddress(w, address);

        // One password request is expected per scripted answer: two for wrong-then-right and one
        // for cancel.
        QCOMPARE(dialogs.passwordRequests.size(), typed.size());
        QVERIFY2(dialogs.passwordRequests.first().prompt.contains(role), qPrintable(dialogs.passwordRequests.first().prompt));
        if (typed.size() > 1)
            QVERIFY2(dialogs.passwordRequests.at(1).prompt.contains(QLatin1String("did not accept the password")),
                     qPrintable(dialogs.passwordRequests.at(1).prompt));
        QVERIFY2(m_msgs->shown.isEmpty(), qPrintable(m_msgs->prompts().join(QLatin1Char('\n'))));
        // Cancelling leaves DatabasePath empty, and Report stays disabled to match.
        QCOMPARE(w.DatabasePath, given ? address : QString());
        QCOMPARE(enabled(w, "REPORT"), given);
        if (given) {
            trigger(w, "REPORT");
            QVERIFY2(m_msgs->shown.isEmpty(), qPrintable(m_msgs->prompts().join(QLatin1Char('\n'))));
            QCOMPARE(opened.size(), 1);
        }
        // Whatever happens, the saved address must not contain the password.
        QVERIFY(!SettingsStore::GetSetting(QStringLiteral("StartUp"), QStringLiteral("DBPath")).contains(QLatin1String("s3cret")));
        // Called last, after all checks, with the same address that was typed.
        ServerLogin::forget(address);
    }
};

TAVREL_TEST(TestServerWindow)
#include "tst_serverwindow.moc"
