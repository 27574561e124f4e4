// The Brimlet window driven as a user works it: choosing a file, compacting, repairing and
// reporting, and what it says when the file is held elsewhere or is not what it should be.
#include "BrimletWindow.h"
#include "UtilityFixture.h"
#include "common/Fixtures.h"
#include "common/SpokenName.h"
#include "common/TestRegistry.h"
#include "platform/AppInfo.h"
#include "platform/DialogService.h"
#include "platform/Formats.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/ProgramTestSupport.h"
#include "platform/SettingsStore.h"
#include "utilities/FrmBrimlet.h"
#include <QAction>
#include <QDate>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace UtilityFixture;
using namespace BrimletWindow;

namespace {
// Holds the last page the help viewer was asked to show; recordHelp is installed in initTestCase
// and read by helpShowsBrimletsPage.
QString g_helpPage;
void recordHelp(const QString& page) { g_helpPage = page; }

// Formats as the window shows sizes, with the current locale's grouping; in an English locale
// 1234567 becomes "1,234,567".
QString grouped(qint64 n) { return QLocale().toString(n); }

QStringList integrity(const QString& path)
{
    QStringList out;
    RawDb(path).rows(QStringLiteral("PRAGMA integrity_check"), out);
    return out;
}

// Deletes a whole settings section and swallows any exception, so a section that does not exist
// yet cannot fail init.
void forgetSetting(const char* section)
{
    try {
        SettingsStore::DeleteSetting(QString::fromLatin1(section));
    } catch (...) {
    }
}

// Kinds of bad input, and how each is made from a copy of the sample company.
enum class Bad { Missing, TextFile, Empty, Truncated, OverwrittenPage, WrongPassword, ReadOnlyFile, ReadOnlyFolder,
                 // Passed through the data table as an int, then turned back into a Bad to pick a
                 // branch of the switch in badInputGetsAClearMessage.
                 SpacesAndLetters };
}

class TestBrimlet : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Catches each message the window would show; tests read shown, last() and prompts() instead
    // of any dialog appearing.
    std::unique_ptr<ScopedScriptedMessages> m_msgs;
    // Queue of answers for the open dialog, plus a record of each request made to it (its folder
    // and filter).
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Paths the window asked to open as a report, in order.
    QStringList m_opened;

    // Replaces openReport so that no editor starts; failingEditorIsTold builds FrmBrimlet directly
    // to keep the real opener.
    std::unique_ptr<FrmBrimlet> window()
    {
        auto w = std::make_unique<FrmBrimlet>();
        w->openReport = [this](const QString& file) { m_opened << file; };
        return w;
    }

    // The name may include a subfolder that already exists, as the SpacesAndLetters case uses; the
    // copy's full path is returned.
    QString sampleCopy(const QString& name = QStringLiteral("company.tvl"))
    {
        return Fixtures::copyTo(Fixtures::sampleDataPath(), *m_dir, name);
    }

    // Queues the dialog's answer before triggering OPEN, because the dialog takes it from the
    // queue; an empty path is how a cancel is given.
    void choose(FrmBrimlet& w, const QString& path)
    {
        m_dialogs->answers.enqueue(path);
        trigger(w, "OPEN");
    }

private slots:
    void initTestCase()
    {
        // As the program's main sets it.
        AppInfo::setDescription(QStringLiteral("Brimlet Database Utilities"));
        // Help requests go to recordHelp for the whole test case; cleanupTestCase clears the
        // viewer again.
        HelpService::setViewer(recordHelp);
    }

    void cleanupTestCase() { HelpService::setViewer(nullptr); }

    void init()
    {
        // Both sections are cleared before each test so that a stored path or password from an
        // earlier test cannot reach a new window's start.
        forgetSetting("StartUp");
        forgetSetting("Security");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_msgs = std::make_unique<ScopedScriptedMessages>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_opened.clear();
    }

    void cleanup()
    {
        m_dialogs.reset();
        m_msgs.reset();
        // A folder made read-only by a test must be writable again to be removed.
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir.reset();
    }

    void startState_data()
    {
        // The stored setting is the file name saved as DBPath, or empty for none; selected says
        // whether that file exists.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("selected");
        QTest::newRow("first start, nothing stored") << QString() << false;
        QTest::newRow("stored file was deleted") << QStringLiteral("gone.tvl") << false;
        QTest::newRow("stored file is there") << QStringLiteral("company.tvl") << true;
    }

    void startState()
    {
        QFETCH(QString, stored);
        QFETCH(bool, selected);
        // An empty stored name saves no setting at all, which is the first-start case.
        const QString path = stored.isEmpty() ? QString() : m_dir->filePath(stored);
        if (selected)
            sampleCopy(stored);
        if (!path.isEmpty())
            SettingsStore::SaveSetting(QStringLiteral("StartUp"), QStringLiteral("DBPath"), path);

        auto w = window();
        // The window reads DBPath as it is built, and takes it only when the file exists; a
        // deleted file leaves the selection empty.
        QCOMPARE(w->DatabasePath, selected ? path : QString());
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("Database Utilities - ") + (selected ? path : QStringLiteral("(No Database)")));
        // Commands that need a file are enabled exactly when one is selected, in both the toolbar
        // and the menu.
        for (const char* name : {"REPAIR", "COMPACT", "REPORT", "mnuRepair", "mnuCompact", "mnuReport"})
            QVERIFY2(enabled(*w, name) == selected, name);
        for (const char* name : {"OPEN", "mnuOpen", "HELP", "mnuHelp", "CLOSE", "mnuExit"})
            QVERIFY2(enabled(*w, name), name);
        QCOMPARE(panel(*w, "NAME"), selected ? QStringLiteral("company.tvl") : QString());
        // With no file the SIZE panel shows "0", not an empty string.
        QCOMPARE(panel(*w, "SIZE"), selected ? grouped(QFileInfo(path).size()) : QStringLiteral("0"));
        QCOMPARE(panel(*w, "STATUS"), QStringLiteral("Press F1 for help"));
        // The NAME label's spoken name carries the file name only when a file is selected.
        QCOMPARE(spokenName(w->findChild<QLabel*>(QStringLiteral("NAME"))),
                 selected ? QStringLiteral("Database name: company.tvl") : QStringLiteral("Database name"));
        QVERIFY(m_msgs->shown.isEmpty());
    }

    void cancellingOpenKeepsTheSelection()
    {
        const QString first = sampleCopy(QStringLiteral("first.tvl"));
        const QString second = sampleCopy(QStringLiteral("second.tvl"));
        auto w = window();
        choose(*w, first);
        QCOMPARE(w->DatabasePath, first);

        choose(*w, QString());  // the user cancels
        // The cancelled dialog was opened at the current file with the data-file filter, and
        // cancelling changed neither the selection nor the stored setting.
        QCOMPARE(m_dialogs->requests.last().folder, first);
        QCOMPARE(m_dialogs->requests.last().filter, QStringLiteral("Data Files (*.mdb *.tvl)"));
        QCOMPARE(w->DatabasePath, first);
        QCOMPARE(w->windowTitle(), QStringLiteral("Database Utilities - ") + first);
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("StartUp"), QStringLiteral("DBPath")), first);

        choose(*w, second);
        QCOMPARE(panel(*w, "NAME"), QStringLiteral("second.tvl"));
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("StartUp"), QStringLiteral("DBPath")), second);
        // The next start picks up where this one left off.
        QCOMPARE(window()->DatabasePath, second);
    }

    void compactionShowsOldAndNewSize()
    {
        const QString path = sampleCopy();
        // Adding and deleting rows leaves free pages, so that compaction has something to shrink.
        addAndDeleteRows(path);
        const auto before = dump(path);
        const qint64 oldSize = QFileInfo(path).size();
        auto w = window();
        choose(*w, path);

        trigger(*w, "COMPACT");

        const qint64 newSize = QFileInfo(path).size();
        QVERIFY(newSize < oldSize);
        QCOMPARE(m_msgs->shown.size(), 1);
        // The prompt puts "\r" between its two lines, with both sizes in grouped form.
        QCOMPARE(m_msgs->last().prompt, QStringLiteral("company.tvl Compacted.\rOld Size: %1 New Size: %2")
                                            .arg(grouped(oldSize), grouped(newSize)));
        QCOMPARE(m_msgs->last().icon, Msg::Icon::Information);
        QCOMPARE(m_msgs->last().title, QStringLiteral("Brimlet Database Utilities"));
        QCOMPARE(panel(*w, "STATUS"), QStringLiteral("company.tvl Compacted."));
        QCOMPARE(panel(*w, "SIZE"), grouped(newSize));
        QCOMPARE(w->DatabaseSize, newSize);
        // No file named with a "--" suffix is left beside the company file.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("--")));
        // Compaction changes the bytes but must leave every row as it was.
        QCOMPARE(dump(path), before);
    }

    // The file remembered from the last run is looked at as Brimlet starts: the temporary
    // files of a compaction that was cut off go, and the user is told.
    void leftoversOfRememberedFileGoAtStart()
    {
        const QString path = sampleCopy();
        const QByteArray company = fileBytes(path);
        SettingsStore::SaveSetting(QStringLiteral("StartUp"), QStringLiteral("DBPath"), path);
        // Named after the company file with a ".compacting-" suffix; building the window alone
        // must remove it, since the path is stored as DBPath.
        const QString temporary = path + QStringLiteral(".compacting-a1b2c3");
        Fixtures::writeFile(*m_dir, QFileInfo(temporary).fileName(), "half a file");

        auto w = window();

        QVERIFY(!QFileInfo::exists(temporary));
        QCOMPARE(m_msgs->shown.size(), 1);
        QVERIFY2(m_msgs->last().prompt.contains(temporary), qPrintable(m_msgs->last().prompt));
        // The company file itself is untouched by the cleanup.
        QCOMPARE(fileBytes(path), company);
    }

    // A file named on the command line is looked at as one chosen in the open dialog: what
    // a compaction or a purge that was cut off left beside it goes, and the user is told.
    void leftoversOfFileNamedAtStartGo_data()
    {
        // Each row lists the files left beside the company file; all of them must be gone after
        // DatabaseSet.
        QTest::addColumn<QStringList>("leftovers");
        QTest::newRow("compaction") << QStringList{QStringLiteral("company.tvl.compacting-a1b2c3")};
        QTest::newRow("purge's backup copy") << QStringList{QStringLiteral("company.before-purge-20260314-092653.tvl.part"),
                                                          QStringLiteral("company.before-purge-20260314-092653.tvl.part-journal")};
    }

    void leftoversOfFileNamedAtStartGo()
    {
        QFETCH(QStringList, leftovers);
        const QString path = sampleCopy();
        const QByteArray company = fileBytes(path);
        for (const QString& name : leftovers)
            Fixtures::writeFile(*m_dir, name, "half a file");
        // StartUp was cleared in init, so building the window finds nothing to clean up and says
        // nothing.
        auto w = window();
        QVERIFY(m_msgs->shown.isEmpty());

        // As the program's main does with the file on its command line.
        w->DatabaseSet(path);

        QCOMPARE(w->DatabasePath, path);
        // After DatabaseSet the folder holds only the company file, and a single message names the
        // full path of each removed file.
        QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("company.tvl")});
        QCOMPARE(m_msgs->shown.size(), 1);
        for (const QString& name : leftovers)
            QVERIFY2(m_msgs->last().prompt.contains(m_dir->filePath(name)), qPrintable(m_msgs->last().prompt));
        QCOMPARE(fileBytes(path), company);
    }

    void fileHeldByAnotherProgramIsLeftAlone_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("compact") << QStringLiteral("COMPACT");
        QTest::newRow("repair") << QStringLiteral("REPAIR");
    }

    void fileHeldByAnotherProgramIsLeftAlone()
    {
        QFETCH(QString, key);
        const QString path = sampleCopy();
        addAndDeleteRows(path);
        auto w = window();
        choose(*w, path);
        const QByteArray before = fileBytes(path);
        {
            // The other process holds the file only within this block; the command runs while it
            // is held.
            OtherProcessHold tavrel(path);
            QVERIFY(tavrel.holding());
            trigger(*w, key.toLatin1().constData());
        }
        QCOMPARE(m_msgs->shown.size(), 1);
        // The refusal starts with code 5 and offers only OK; neither the file's bytes nor the
        // folder change.
        QVERIFY2(m_msgs->last().prompt.startsWith(
                     QStringLiteral("5 The company file 'company.tvl' is in use by another program")),
                 qPrintable(m_msgs->last().prompt));
        QCOMPARE(m_msgs->last().buttons, Msg::Buttons::Ok);
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("company.tvl")});
    }

    void repairSaysWhatItDid_data()
    {
        QTest::addColumn<bool>("damage");
        QTest::newRow("sound file") << false;
        QTest::newRow("damaged page") << true;
    }

    void repairSaysWhatItDid()
    {
        QFETCH(bool, damage);
        const QString path = sampleCopy();
        const auto original = dump(path);
        // The leaf is found before any damage, so its table and row count say which rows the
        // repair should report as lost.
        const LeafPage leaf = firstLeafOfLargestTable(path);
        if (damage)
            QVERIFY(overwritePage(path, leaf));
        auto w = window();
        choose(*w, path);

        trigger(*w, "REPAIR");

        QCOMPARE(m_msgs->shown.size(), 1);
        QCOMPARE(panel(*w, "STATUS"), QStringLiteral("company.tvl Repaired"));
        const QString prompt = m_msgs->last().prompt;
        if (!damage) {
            QCOMPARE(prompt, path + QStringLiteral(" repaired successfully."));
            QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("company.tvl")});
            return;
        }
        const QStringList entries = folderEntries(m_dir->path());
        // A rebuilt file leaves two entries: the company file and the damaged copy kept aside.
        QCOMPARE(entries.size(), 2);
        const QString aside = m_dir->filePath(entries.at(1));
        QVERIFY(entries.at(1).startsWith(QLatin1String("company.tvl.damaged-")));
        QVERIFY2(prompt.startsWith(path + QStringLiteral(" was damaged and has been rebuilt.")), qPrintable(prompt));
        QVERIFY2(prompt.contains(QStringLiteral("kept as ") + aside), qPrintable(prompt));
        // If the table held 500 rows and the overwritten leaf held 40, the prompt must say
        // "500-40=460 saved, 40 lost" as "460 saved, 40 lost".
        const qsizetype total = original.value(leaf.table).size();
        QVERIFY2(prompt.contains(QStringLiteral("%1: %2 saved, %3 lost")
                                     .arg(leaf.table, grouped(total - leaf.rows), grouped(leaf.rows))),
                 qPrintable(prompt));
        // A table outside the overwritten page keeps every row.
        QVERIFY2(prompt.contains(QStringLiteral("Customers: %1 saved, 0 lost")
                                     .arg(grouped(original.value(QStringLiteral("Customers")).size()))),
                 qPrintable(prompt));
        QCOMPARE(integrity(path), QStringList{QStringLiteral("t:ok")});
        QCOMPARE(panel(*w, "SIZE"), grouped(QFileInfo(path).size()));
    }

    void reportListsThePropertiesAndEnds()
    {
        const QString path = sampleCopy();
        const QString report = FrmBrimlet::ReportPath();
        // A long older report is written first: the new one must replace it entirely, or its
        // leftover tail would break the check of the last four lines. It holds 200 copies of a
        // 53-byte line, 10,600 bytes.
        QVERIFY(writeBytes(report, QByteArray("an older report that is much longer than the new one\n").repeated(200), 0));
        auto w = window();
        choose(*w, path);

        trigger(*w, "REPORT");

        QVERIFY2(m_msgs->shown.isEmpty(), qPrintable(m_msgs->prompts().join(QLatin1Char('\n'))));
        QCOMPARE(m_opened, QStringList{report});
        // Splitting on "\n" leaves an empty last element when the file ends with a newline; the
        // check of the last four lines counts on it.
        const QStringList lines = QString::fromUtf8(fileBytes(report)).split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 8);
        QCOMPARE(lines.at(0), QStringLiteral("DATABASE REPORT"));
        QCOMPARE(lines.at(1), path + QStringLiteral(" as at: ") + Formats::longDate(QDate::currentDate()));
        RawDb raw(path);
        QVERIFY(lines.contains(QStringLiteral("Page size = %1").arg(raw.number(QStringLiteral("PRAGMA page_size")))));
        QVERIFY(lines.contains(QStringLiteral("Page count = %1").arg(raw.number(QStringLiteral("PRAGMA page_count")))));
        QVERIFY(lines.contains(QStringLiteral("Format = Tavrel company database")));
        // No line may mention the password verifier or its derivation.
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(QLatin1String("PasswordVerifier")) && !line.contains(QLatin1String("pbkdf2")),
                     qPrintable(line));
        }
        // The file ends with the size, an empty line and the closing line.
        QCOMPARE(lines.mid(lines.size() - 4),
                 (QStringList{QStringLiteral("Size = ") + grouped(QFileInfo(path).size()), QString(),
                              QStringLiteral("END OF REPORT"), QString()}));
        // After the report the window holds no dbsUtils.
        QVERIFY(!w->dbsUtils);
    }

    // Each command column gives the start of the one message expected; an empty value means no
    // message, and for the report it also means the report is opened. A "%1" is replaced by the
    // file's path.
    void badInputGetsAClearMessage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("compact");  // start of the message for each command;
        QTest::addColumn<QString>("repair");   // "" = no message (the report)
        QTest::addColumn<QString>("report");
        const QString rebuilt = QStringLiteral("%1 was damaged and has been rebuilt.");
        const QString missing = QStringLiteral("3024 The company file '%1' was not found");
        QTest::newRow("missing file") << int(Bad::Missing) << missing << missing << missing;
        const QString notOurs = QStringLiteral("3343 The file 'company.tvl' is not a Tavrel company file.");
        QTest::newRow("text file named .tvl") << int(Bad::TextFile) << notOurs << notOurs << notOurs;
        QTest::newRow("empty file") << int(Bad::Empty) << notOurs << notOurs << notOurs;
        // A damaged file is refused by compact, rebuilt by repair and reported without a message.
        QTest::newRow("truncated database") << int(Bad::Truncated) << "11 The company file 'company.tvl' is damaged."
                                            << rebuilt << "";
        QTest::newRow("overwritten page") << int(Bad::OverwrittenPage) << "11 The company file 'company.tvl' is damaged."
                                          << rebuilt
                                          << "";
        const QString password =
            QStringLiteral("3031 The company file 'company.tvl' was made with another database password");
        QTest::newRow("wrong password setting") << int(Bad::WrongPassword) << password << password << password;
        // A read-only file or folder is refused by compact, but repair and the report still
        // succeed.
        QTest::newRow("read-only file") << int(Bad::ReadOnlyFile) << "3027 The company file 'company.tvl' is read-only"
                                        << "%1 repaired successfully." << "";
        QTest::newRow("read-only folder") << int(Bad::ReadOnlyFolder) << "3027 The folder" << "%1 repaired successfully."
                                          << "";
        // With spaces and letters beyond ASCII in the folder and file name, every command
        // succeeds; the compact message begins with the file name.
        QTest::newRow("spaces and letters beyond ASCII in the path")
            << int(Bad::SpacesAndLetters) << "Før Ålesund – company.tvl Compacted." << "%1 repaired successfully."
            << "";
    }

    // Compact, repair and report one after the other on a file that is not as it should be:
    // each says clearly what is wrong, and the file is never made worse.
    void badInputGetsAClearMessage()
    {
        QFETCH(int, kind);
        QFETCH(QString, compact);
        QFETCH(QString, repair);
        QFETCH(QString, report);
        const Bad bad = Bad(kind);
        // Most cases build the file at this path; SpacesAndLetters replaces it with the path in
        // the new subfolder.
        QString path = m_dir->filePath(QStringLiteral("company.tvl"));
        switch (bad) {
        case Bad::Missing: break;
        case Bad::TextFile:
            Fixtures::writeFile(*m_dir, QStringLiteral("company.tvl"), QByteArray("Invoice 1, 12.50\n").repeated(500));
            break;
        case Bad::Empty: Fixtures::writeFile(*m_dir, QStringLiteral("company.tvl"), QByteArray()); break;
        case Bad::Truncated: {
            sampleCopy();
            QFile f(path);
            // Cuts the copy to six tenths of its size, e.g. 1,000,000 bytes to 600,000.
            QVERIFY(f.resize(f.size() * 6 / 10));
            break;
        }
        case Bad::OverwrittenPage:
            sampleCopy();
            QVERIFY(overwritePage(path, firstLeafOfLargestTable(path)));
            break;
        case Bad::WrongPassword:
            sampleCopy();
            SettingsStore::SaveSetting(QStringLiteral("Security"), QStringLiteral("DatabasePassword"),
                                       QStringLiteral("not the password"));
            break;
        case Bad::ReadOnlyFile:
            sampleCopy();
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            break;
        case Bad::ReadOnlyFolder:
            sampleCopy();
            // The folder loses write permission; cleanup restores it so it can be removed.
            QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
            break;
        case Bad::SpacesAndLetters:
            QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Før Ålesund")));
            path = sampleCopy(QStringLiteral("Før Ålesund/Før Ålesund – company.tvl"));
            QVERIFY(!path.isEmpty());
            break;
        }
        // The folder's entries, the file's bytes and its rows are taken before any command, so
        // each step can be checked against them.
        const QString folder = QFileInfo(path).absolutePath();
        const QStringList entriesBefore = folderEntries(folder);
        const QByteArray bytesBefore = fileBytes(path);
        const auto rowsBefore = dump(path);
        auto w = window();
        choose(*w, path);

        // Clears the messages before each command so that only that command's messages are
        // counted.
        const auto expectMessage = [&](const char* key, const QString& expected) {
            m_msgs->clear();
            trigger(*w, key);
            if (expected.isEmpty()) {
                QVERIFY2(m_msgs->shown.isEmpty(), qPrintable(m_msgs->prompts().join(QLatin1Char('\n'))));
                return;
            }
            QCOMPARE(m_msgs->shown.size(), 1);
            // Only a template with "%1" gets the path; the others are compared as written.
            const QString start = expected.contains(QLatin1String("%1")) ? expected.arg(path) : expected;
            QVERIFY2(m_msgs->last().prompt.startsWith(start), qPrintable(m_msgs->last().prompt));
        };

        expectMessage("COMPACT", compact);
        // A compaction that succeeded may change the bytes but not the rows; a refused one must
        // change neither the bytes nor the folder.
        if (compact.contains(QLatin1String("Compacted."))) {
            QCOMPARE(dump(path), rowsBefore);
        } else {
            QCOMPARE(fileBytes(path), bytesBefore);
            QCOMPARE(folderEntries(folder), entriesBefore);
        }

        const QByteArray beforeRepair = fileBytes(path);
        expectMessage("REPAIR", repair);
        // The repair column is compared with the template as written, before any "%1" is replaced.
        if (repair == QLatin1String("%1 was damaged and has been rebuilt.")) {
            // The damaged file is kept as it was; the one in its place is sound.
            QStringList added = folderEntries(folder);
            // The added entries are those after the repair minus those before; exactly one must be
            // left, holding the bytes from before the repair.
            for (const QString& e : entriesBefore)
                added.removeAll(e);
            QCOMPARE(added.size(), 1);
            QCOMPARE(fileBytes(QDir(folder).filePath(added.first())), beforeRepair);
            QCOMPARE(integrity(path), QStringList{QStringLiteral("t:ok")});
        } else {
            QCOMPARE(fileBytes(path), beforeRepair);
        }

        const QByteArray beforeReport = fileBytes(path);
        expectMessage("REPORT", report);
        QCOMPARE(fileBytes(path), beforeReport);
        // The report is opened only when it succeeds without a message.
        QCOMPARE(m_opened.size(), report.isEmpty() ? 1 : 0);
    }

    // Both kinds of separator are accepted, whichever comes last; a trailing separator is dropped
    // before the last part is taken, and the root gives an empty name.
    void getBasename_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::newRow("backslashes") << "C:\\Data\\company.tvl" << "company.tvl";
        QTest::newRow("slashes") << "/home/ann/company.tvl" << "company.tvl";
        QTest::newRow("mixed, slash last") << "C:\\Data/Shop/company.tvl" << "company.tvl";
        QTest::newRow("mixed, backslash last") << "/home/ann\\company.tvl" << "company.tvl";
        QTest::newRow("trailing slash") << "/home/ann/Accounts/" << "Accounts";
        QTest::newRow("trailing backslash") << "C:\\Data\\" << "Data";
        QTest::newRow("name only") << "company.tvl" << "company.tvl";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("root") << "/" << "";
    }

    void getBasename()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QCOMPARE(FrmBrimlet::GetBasename(path), base);
    }

    // The report is shown by the real opener: an editor that starts and then fails is told
    // when it ends, not passed over.
    void failingEditorIsTold()
    {
        // Uses FrmBrimlet directly, so openReport is the real opener; the editor named by VISUAL
        // is a script that exits with code 1.
        ProgramTest::ScopedEnvironment env;
        const QString failing = ProgramTest::script(*m_dir, QStringLiteral("failing-editor"), "exit 1");
        env.set("VISUAL", failing);
        FrmBrimlet w;
        const QString report = m_dir->filePath(QStringLiteral("Brimle.txt"));
        w.openReport(report);
        // The message comes only once the editor has ended, so the check waits for it.
        QTRY_COMPARE(m_msgs->shown.size(), 1);
        QVERIFY2(m_msgs->last().prompt.contains(QStringLiteral("No text editor could be started to show '%1'.").arg(report)),
                 qPrintable(m_msgs->last().prompt));
        QVERIFY(m_msgs->last().prompt.contains(QStringLiteral("exit code 1")));
    }

    void unknownToolbarKeyIsReported()
    {
        auto w = window();
        // A key with no button gives an exclamation message that names the key.
        w->TbToolBar_ButtonClick(QStringLiteral("PRINT"));
        QCOMPARE(m_msgs->shown.size(), 1);
        QCOMPARE(m_msgs->last().prompt, QStringLiteral("Can't find button: PRINT"));
        QCOMPARE(m_msgs->last().icon, Msg::Icon::Exclamation);
    }

    void helpShowsBrimletsPage()
    {
        g_helpPage.clear();
        auto w = window();
        // Help shows no message and asks the viewer for Brimlet's page.
        trigger(*w, "HELP");
        QVERIFY(m_msgs->shown.isEmpty());
        QCOMPARE(g_helpPage, QStringLiteral("qrc:/help/brimlet.html"));
    }
};

TAVREL_TEST(TestBrimlet)
#include "tst_brimlet.moc"
