// Tavrel's command line before any window: help, version and wrong options are answered
// without a display, and change nothing; a file given to a second Tavrel opens in the first.
#include "common/TestRegistry.h"
#include "common/Fixtures.h"
#include "platform/AppInfo.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

class StartOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Both "after a file" rows check that an option is still recognised when a file name comes
    // before it; an unknown option gives exit code 2 and the usage text follows on standard error.
    void answeredWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");   // start of standard output
        QTest::addColumn<QString>("err");   // what standard error contains
        // The expected line follows the build's own version numbers: 1, 4 and 0 give "Tavrel
        // 1.4.0\n".
        const QString version = QStringLiteral("Tavrel %1.%2.%3\n")
                                    .arg(AppInfo::versionMajor())
                                    .arg(AppInfo::versionMinor())
                                    .arg(AppInfo::versionRevision());
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: Tavrel [COMPANY.tvl]" << "";
        QTest::newRow("help after a file") << QStringList{"a.tvl", "-h"} << 0 << "Usage: Tavrel" << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << version << "";
        QTest::newRow("unknown option") << QStringList{"--fast"} << 2 << ""
                                        << "Tavrel: unknown option '--fast'\n\nUsage: Tavrel";
        QTest::newRow("unknown option after a file") << QStringList{"a.tvl", "-x"} << 2 << "" << "unknown option '-x'";
    }

    void answeredWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // A fresh temporary home per row; the XDG folders point inside it so the emptiness check
        // at the end sees anything the program wrote.
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables the program has no display to open a window on, so a row passes
        // only if the option is answered before any window starts.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        p.setProcessEnvironment(env);
        p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tavrel")), args);
        // The 60 second bound turns a hang into a failed check instead of a stalled run.
        QVERIFY(p.waitForFinished(60000));
        // A normal exit is required so a crash cannot pass with a matching code.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        // An empty expectation is strict: the stream must then have no output at all.
        if (out.isEmpty())
            QVERIFY2(stdOut.isEmpty(), qPrintable(stdOut));
        else
            QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
        if (err.isEmpty())
            QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
        else
            QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        // Nothing was set up: no settings, no copy of the sample company.
        QVERIFY(QDir(home.path()).isEmpty());
    }

    // The first copy opens first.tvl on the offscreen platform; once its settings name that path,
    // a second copy is given second.tvl and must exit with 0, after which the first copy's
    // settings must name the second file's full path.
    void fileGoesToTheRunningCopy()
    {
        QTemporaryDir home;
        const QString first = Fixtures::copyTo(Fixtures::sampleDataPath(), home, QStringLiteral("first.tvl"));
        const QString second = Fixtures::copyTo(Fixtures::sampleDataPath(), home, QStringLiteral("second.tvl"));
        // XDG_RUNTIME_DIR points here, and both processes get the same environment, so they share
        // this runtime folder.
        QDir(home.path()).mkdir(QStringLiteral("run"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tavrel"));
        // A file counts as opened when its full path appears anywhere in the text of this settings
        // file.
        const QString settings = home.filePath(QStringLiteral("config/Tavrel/Tavrel.ini"));
        const auto settingsHold = [&](const QString& path) {
            QFile f(settings);
            return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(path);
        };
        // Polls every 100 ms for up to 60 seconds while events are processed, then checks once
        // more so a condition met during the last wait still counts.
        const auto waitFor = [](const std::function<bool()>& done) {
            QElapsedTimer waited;
            waited.start();
            while (!done() && waited.elapsed() < 60000)
                QTest::qWait(100);
            return done();
        };

        QProcess running;
        running.setProcessEnvironment(env);
        running.start(program, {first});
        QVERIFY(running.waitForStarted());
        QVERIFY2(waitFor([&] { return settingsHold(first); }), "the first copy did not open its file");
        // Its listening socket is up once the window has opened the file.
        QProcess later;
        later.setProcessEnvironment(env);
        // Only the relative name is passed, so the check passes only if it was resolved against
        // this working directory into the absolute path settingsHold looks for.
        later.setWorkingDirectory(home.path());
        later.start(program, {QStringLiteral("second.tvl")});
        QVERIFY(later.waitForFinished(60000));
        QCOMPARE(later.exitCode(), 0);
        // The result is kept before the kill so the running copy is stopped even when the check
        // below fails and returns early.
        const bool opened = waitFor([&] { return settingsHold(second); });
        running.kill();
        running.waitForFinished(10000);
        QVERIFY2(opened, "the running copy did not open the file handed to it");
    }
};

TAVREL_TEST(StartOptionsTest)
#include "tst_startoptions.moc"
