// Tavrel's command line before any window: help, version and wrong options are answered
// without a display, and change nothing.
#include "common/TestRegistry.h"
#include "platform/AppInfo.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class StartOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void answeredWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");   // start of standard output
        QTest::addColumn<QString>("err");   // what standard error contains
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
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        p.setProcessEnvironment(env);
        p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tavrel")), args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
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
};

TAVREL_TEST(StartOptionsTest)
#include "tst_startoptions.moc"
