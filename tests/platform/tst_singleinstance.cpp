// One running copy per user and desktop session: a later copy of the same session reaches
// the first and asks it to come forward; any other copy starts on its own.
#include "common/TestRegistry.h"
#include "platform/SingleInstance.h"
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {
QString freshKey() { return QStringLiteral("tavrel-test-") + QUuid::createUuid().toString(QUuid::Id128); }

// Sets an environment variable for as long as it lives; an empty value unsets it.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        set(value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    void set(const QByteArray& value)
    {
        if (value.isEmpty())
            qunsetenv(m_name);
        else
            qputenv(m_name, value);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
}

class TestSingleInstance : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> runtime;
    std::unique_ptr<ScopedEnv> runtimeEnv, displayEnv, waylandEnv;

private slots:
    void init()
    {
        // Each test is a session of its own, apart from any real one on this machine.
        runtime = std::make_unique<QTemporaryDir>();
        runtimeEnv = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime->path().toUtf8());
        displayEnv = std::make_unique<ScopedEnv>("DISPLAY", ":0");
        waylandEnv = std::make_unique<ScopedEnv>("WAYLAND_DISPLAY", QByteArray());
    }

    void cleanup()
    {
        waylandEnv.reset();
        displayEnv.reset();
        runtimeEnv.reset();
        runtime.reset();
    }

    void secondCopyActivatesTheFirst()
    {
        const QString key = freshKey();
        SingleInstance first(key);
        SingleInstance second(key);
        QVERIFY(!first.activateRunningCopy(200));   // nobody is running yet
        QVERIFY(first.listen());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        QVERIFY(second.activateRunningCopy(2000));
        if (activated.isEmpty())
            QVERIFY(activated.wait(2000));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toString(), QString());
    }

    // A later copy started with a company file hands it to the first, whatever its name holds.
    void fileIsHandedToTheFirstCopy_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << QStringLiteral("/home/ann/Companies/shop.tvl");
        QTest::newRow("blanks, line ends, percent and letters beyond ASCII")
            << QStringLiteral("/home/ann/Før Ålesund/50% off\nnew\nline.tvl");
        QTest::newRow("long") << QStringLiteral("/") + QString(3000, QLatin1Char('x')) + QStringLiteral(".tvl");
    }

    void fileIsHandedToTheFirstCopy()
    {
        QFETCH(QString, file);
        const QString key = freshKey();
        SingleInstance first(key);
        SingleInstance second(key);
        QVERIFY(first.listen());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        QVERIFY(second.activateRunningCopy(2000, file));
        if (activated.isEmpty())
            QVERIFY(activated.wait(2000));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toString(), file);
    }

    void leftoverSocketOfACrashedCopyIsTakenOver()
    {
        const QString key = freshKey();
        {
            // A server that went away without cleaning up leaves no one answering.
            SingleInstance crashed(key);
            QVERIFY(crashed.listen());
        }
        SingleInstance next(key);
        QVERIFY(!next.activateRunningCopy(200));
        QVERIFY(next.listen());
    }

    // Something holds the name but never answers (a hung copy, or another program):
    // the new copy is not told to end, and starts as the one that answers from now on.
    void silentHolderOfTheNameDoesNotStopTheNextCopy()
    {
        const QString key = freshKey();
        QLocalServer silent;
        QVERIFY(silent.listen(SingleInstance(key).serverName()));
        SingleInstance next(key);
        QVERIFY(!next.activateRunningCopy(300));
        QVERIFY(next.listen());
        SingleInstance later(key);
        QSignalSpy activated(&next, &SingleInstance::activationRequested);
        QVERIFY(later.activateRunningCopy(2000));
        QCOMPARE(activated.count(), 1);
    }

    // Copies in other desktop sessions (another runtime folder, another display) each run
    // on their own; the name tells the user and the session apart.
    void otherSessionsRunTheirOwnCopy_data()
    {
        QTest::addColumn<bool>("otherRuntimeFolder");
        QTest::addColumn<QByteArray>("otherDisplay");
        QTest::addColumn<bool>("sameSession");
        QTest::newRow("same session") << false << QByteArray(":0") << true;
        QTest::newRow("other runtime folder") << true << QByteArray(":0") << false;
        QTest::newRow("other display") << false << QByteArray(":1") << false;
    }

    void otherSessionsRunTheirOwnCopy()
    {
        QFETCH(bool, otherRuntimeFolder);
        QFETCH(QByteArray, otherDisplay);
        QFETCH(bool, sameSession);
        const QString key = freshKey();
        SingleInstance first(key);
        QVERIFY(first.listen());
        QVERIFY(first.serverName().startsWith(runtime->path() + QLatin1Char('/')));
        const passwd* account = ::getpwuid(::getuid());
        QVERIFY(account);
        QVERIFY2(first.serverName().contains(QString::fromLocal8Bit(account->pw_name)), qPrintable(first.serverName()));

        QTemporaryDir otherRuntime;
        if (otherRuntimeFolder)
            runtimeEnv->set(otherRuntime.path().toUtf8());
        displayEnv->set(otherDisplay);
        SingleInstance second(key);
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        QCOMPARE(second.activateRunningCopy(sameSession ? 2000 : 300), sameSession);
        QCOMPARE(activated.count(), sameSession ? 1 : 0);
        if (!sameSession)
            QVERIFY(second.listen());
    }
};

TAVREL_TEST(TestSingleInstance)
#include "tst_singleinstance.moc"
