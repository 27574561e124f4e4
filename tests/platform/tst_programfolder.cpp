/*
 * Tests where the program finds files beside itself and in a writable folder, and how it picks an
 * outside program to start. The programs configured for the calculator and system information are
 * read from the same per-user INI file that QSettings opens here under the executable's name.
 * cleanup empties that file after every test, so the settings saved in configuredProgramsComeFirst
 * do not carry into later tests or later runs.
 */
#include "common/TestRegistry.h"
#include "platform/ProgramFolder.h"
#include "platform/Processes.h"
#include "platform/SettingsStore.h"
#include "platform/AppInfo.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class ProgramFolderTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function, so each test starts with no saved settings.
    void cleanup()
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, AppInfo::exeName(), AppInfo::exeName());
        s.clear();
        s.sync();
    }

    void installedFileIsFoundBesideTheProgram()
    {
        const QString name = QStringLiteral("tst_programfolder_probe.txt");
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        // The probe file is removed first so that the first comparison really runs with the file
        // missing, even if a failed earlier run left it behind.
        QFile::remove(beside);
        QCOMPARE(ProgramFolder::installedFile(name), beside);   // missing: the place it belongs

        QFile f(beside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(ProgramFolder::installedFile(name), beside);
        QFile::remove(beside);
    }

    void writableFileLiesInAWritableFolder()
    {
        const QString path = ProgramFolder::writableFile(QStringLiteral("tst_probe_report.txt"));
        QCOMPARE(QFileInfo(path).fileName(), QString("tst_probe_report.txt"));
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
        f.close();
        QFile::remove(path);
    }

    void findProgramTakesTheFirstThatExists()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath("calc.sh");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        QCOMPARE(Processes::findProgram({script}), QString());   // not executable yet
        // Only with the owner's execute bit set does findProgram accept the script.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The missing name is skipped and the script, listed before "sh", is the one returned: the
        // order of the list decides, not just whether a program exists.
        QCOMPARE(Processes::findProgram({"no-such-program-tavrel", script, "sh"}), script);
        // A bare name is looked up on PATH, so only the file name is compared; the folder it is
        // found in differs between machines.
        QCOMPARE(QFileInfo(Processes::findProgram({"no-such-program-tavrel", "sh"})).fileName(), QString("sh"));
        QCOMPARE(Processes::findProgram({"no-such-program-tavrel"}), QString());
    }

    void configuredProgramsComeFirst()
    {
        // The section is written in a different case from the next line's, since section names
        // ignore case; the calculator entry is expected back whole, option included.
        SettingsStore::SaveSetting("SETTINGS", "calculator", "my-calc --basic");
        SettingsStore::SaveSetting("Settings", "SystemInfo", "my-info");
        QCOMPARE(Processes::calculatorProgram(), QString("my-calc --basic"));
        QCOMPARE(Processes::systemInfoProgram(), QString("my-info"));
    }
};

TAVREL_TEST(ProgramFolderTest)
#include "tst_programfolder.moc"
