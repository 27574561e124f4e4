/*
 * Tests the settings store against its INI file. It covers defaults for missing keys, names that
 * ignore case, text that comes back unchanged, deletion of a whole section and the error for a
 * missing one, clearing a stale lock, and numbers read and written in the regional form. rawValue
 * opens the same file through QSettings directly, so a test can check the exact text another
 * program would read. cleanup empties the file and puts the default locale back to US English,
 * because the number tests change it.
 */
#include "common/TestRegistry.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include "platform/SettingsStore.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private:
    // The raw text stored under a key, as another program reading the INI file sees it.
    static QString rawValue(const QString& path)
    {
        // This goes around SettingsStore on purpose; the lower-case paths it is given must match
        // names that were saved in mixed case.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, AppInfo::exeName(), AppInfo::exeName());
        return s.value(path).toString();
    }

private slots:
    void cleanup()
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, AppInfo::exeName(), AppInfo::exeName());
        s.clear();
        s.sync();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void missingKeyGivesDefaultUnchanged()
    {
        // The default is returned exactly as given, spaces included, with no trimming.
        QCOMPARE(SettingsStore::GetSetting("Settings", "Nothing", " As Given "), QString(" As Given "));
        // With no default given, a missing key reads as a null string, not merely an empty one.
        QVERIFY(SettingsStore::GetSetting("Settings", "Nothing").isNull());
        QCOMPARE(SettingsStore::GetNumber("Settings", "Nothing", 12.5), 12.5);
        QCOMPARE(SettingsStore::GetBool("Settings", "Nothing", true), true);
        SettingsStore::SaveSetting("Settings", "Empty", "");
        // A key that was saved empty counts as present, so the empty text comes back instead of
        // the default.
        QCOMPARE(SettingsStore::GetSetting("Settings", "Empty", "default"), QString());
    }

    void namesIgnoreCase()
    {
        SettingsStore::SaveSetting("Settings", "LastFile", "/data/a.tvl");
        QCOMPARE(SettingsStore::GetSetting("SETTINGS", "lastfile"), QString("/data/a.tvl"));
        // Saving under a differently cased section and key overwrites the earlier entry rather
        // than adding a second one.
        SettingsStore::SaveSetting("settings", "LASTFILE", "/data/b.tvl");
        QCOMPARE(SettingsStore::GetSetting("Settings", "LastFile"), QString("/data/b.tvl"));
        QVERIFY(SettingsStore::HasSection("sEtTiNgS"));
        QVERIFY(QFile::exists(SettingsStore::filePath()));
    }

    void textComesBackAsWritten()
    {
        // Commas, semicolons, quotes, '=' and '%' all have a meaning in INI files; each must
        // survive the round trip unchanged.
        const QString awkward = "Smith, Jones & Co; \"quoted\" = 100%";
        SettingsStore::SaveSetting("Company", "Name", awkward);
        QCOMPARE(SettingsStore::GetSetting("Company", "Name"), awkward);
    }

    void deleteSettingRemovesTheWholeSection()
    {
        SettingsStore::SaveSetting("Window", "Left", "10");
        SettingsStore::SaveSetting("Window", "Top", "20");
        SettingsStore::SaveSetting("Other", "Kept", "yes");
        // A call with only a section name removes every key in it, whatever the case, and leaves
        // other sections alone.
        QVERIFY_THROWS_NO_EXCEPTION(SettingsStore::DeleteSetting("WINDOW"));
        QVERIFY(!SettingsStore::HasSection("Window"));
        QCOMPARE(SettingsStore::GetSetting("Window", "Left", "none"), QString("none"));
        QCOMPARE(SettingsStore::GetSetting("Other", "Kept"), QString("yes"));
    }

    void deleteSettingOfMissingSectionThrows()
    {
        try {
            SettingsStore::DeleteSetting("NeverWritten");
            QFAIL("no error for a missing section");
        } catch (const AppError& e) {
            // A missing section is reported as error 5 with the description checked on the next
            // line.
            QCOMPARE(e.number(), 5L);
            QCOMPARE(e.description(), QString("Invalid procedure call or argument"));
        }
    }

    // A lock file left by a process that died while writing is cleared at the next use of
    // the store, instead of holding every later write for half a minute.
    void lockLeftByDeadProcessIsCleared_data()
    {
        QTest::addColumn<QByteArray>("lock");
        // Two forms of leftover lock: an empty file, and one naming a process that is no longer
        // running, as the row's name says.
        QTest::newRow("empty, as a killed process leaves it") << QByteArray();
        QTest::newRow("naming a process that has ended") << QByteArray("2147483646\nTavrel\nnowhere\n");
    }

    void lockLeftByDeadProcessIsCleared()
    {
        QFETCH(QByteArray, lock);
        // Saving first creates the file and gives the read after the lock a known value.
        SettingsStore::SaveSetting(QStringLiteral("Test"), QStringLiteral("Key"), QStringLiteral("before"));
        const QString lockPath = SettingsStore::filePath() + QStringLiteral(".lock");
        {
            QFile f(lockPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(lock);
            // Back-dated by only two seconds, the lock is still far younger than the half minute
            // mentioned above, so it must be cleared for what it holds and not for its age alone.
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-2), QFileDevice::FileModificationTime));
        }

        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("Test"), QStringLiteral("Key")), QStringLiteral("before"));
        // A read on its own is enough to remove the lock; the save that follows then goes through.
        QVERIFY(!QFileInfo::exists(lockPath));
        SettingsStore::SaveSetting(QStringLiteral("Test"), QStringLiteral("Key"), QStringLiteral("after"));
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("Test"), QStringLiteral("Key")), QStringLiteral("after"));
    }

    void numbersAndBooleans_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("us") << QLocale(QLocale::English, QLocale::UnitedStates) << 1234.5 << "1234.5";
        // Numbers are stored in the default locale's form, so German writes a decimal comma; no
        // group separators are written in either locale.
        QTest::newRow("german") << QLocale(QLocale::German, QLocale::Germany) << 1234.5 << "1234,5";
        QTest::newRow("negative fraction") << QLocale(QLocale::English, QLocale::UnitedStates) << -0.1 << "-0.1";
    }

    void numbersAndBooleans()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, value);
        QFETCH(QString, stored);
        QLocale::setDefault(locale);
        SettingsStore::SaveNumber("Numbers", "Value", value);
        QCOMPARE(rawValue("numbers/value"), stored);
        QCOMPARE(SettingsStore::GetNumber("Numbers", "Value", 0), value);

        SettingsStore::SaveBool("Numbers", "Flag", true);
        // Booleans are stored as the text "True" or "False", whatever the locale.
        QCOMPARE(rawValue("numbers/flag"), QString("True"));
        QCOMPARE(SettingsStore::GetBool("Numbers", "Flag", false), true);
        SettingsStore::SaveBool("Numbers", "Flag", false);
        QCOMPARE(SettingsStore::GetBool("Numbers", "Flag", true), false);
    }

    void numbersReadInRegionalAndPlainForm_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        // Reading accepts the locale's group separators, so "1,234.5" in US English gives 1234.5.
        QTest::newRow("us grouped") << us << "1,234.5" << 1234.5;
        QTest::newRow("german regional") << de << "2,75" << 2.75;
        // Under German, plain text with a dot decimal is still read as 2.75 rather than being
        // rejected.
        QTest::newRow("german reads plain digits") << de << "2.75" << 2.75;
        // Text that is not a number gives back the default passed to GetNumber, -1.0 here.
        QTest::newRow("not a number") << us << "wide" << -1.0;
    }

    void numbersReadInRegionalAndPlainForm()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(double, expected);
        QLocale::setDefault(locale);
        SettingsStore::SaveSetting("Numbers", "Typed", text);
        QCOMPARE(SettingsStore::GetNumber("Numbers", "Typed", -1.0), expected);
    }
};

TAVREL_TEST(SettingsStoreTest)
#include "tst_settingsstore.moc"
