// Brimlet run from a script: the real program, started without a display, on good, damaged,
// held and wrong files, checked by its exit status, what it prints and what the file holds.
#include "UtilityFixture.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/History.h"
#include "database/CompanyCopy.h"
#include "database/PasswordVerifier.h"
#include "database/Workspace.h"
#include "database/Database.h"
#include "platform/AppInfo.h"
#include "utilities/CommandLine.h"
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace UtilityFixture;

namespace {
// Formats a count with the default locale's digit grouping, the form the expected output lines are
// built with; in an English locale 1234567 becomes "1,234,567".
QString grouped(qint64 n) { return QLocale().toString(n); }
}

// Each test gets a fresh temporary folder from init and loses it in cleanup, so whatever one run
// of the program leaves beside a file never reaches the next test.
class TestCommandLine : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // The copy is always named company.tvl, which the relative names passed to the program and the
    // expected messages below rely on.
    QString sampleCopy() { return Fixtures::copyTo(Fixtures::sampleDataPath(), *m_dir, QStringLiteral("company.tvl")); }

    // Every run is given this test's folder, which the relative file names used below resolve
    // against.
    Run brimlet(const QStringList& args) { return runBrimlet(m_dir->path(), args); }

private slots:
    void init()
    {
        // The folder is made anew here rather than once per class, so counts of folder entries
        // start from the sample copy alone.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Resetting the pointer destroys the QTemporaryDir, which by default deletes the folder with
    // all it holds.
    void cleanup() { m_dir.reset(); }

    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        // The action is stored as an int so the data table needs no meta-type registered for
        // CommandLine::Action.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("file");
        using A = CommandLine::Action;
        // With no arguments the parse still yields the window action, with an empty file.
        QTest::newRow("nothing: the window") << QStringList{} << int(A::Window) << "";
        QTest::newRow("a file: the window") << QStringList{"a.tvl"} << int(A::Window) << "a.tvl";
        QTest::newRow("compact") << QStringList{"--compact", "a.tvl"} << int(A::Compact) << "a.tvl";
        QTest::newRow("repair") << QStringList{"--repair", "dir/a b.tvl"} << int(A::Repair) << "dir/a b.tvl";
        QTest::newRow("report") << QStringList{"--report", "a.tvl"} << int(A::Report) << "a.tvl";
        // The option has to come before its file; the same words in the other order are refused.
        QTest::newRow("file before the option") << QStringList{"a.tvl", "--compact"} << int(A::Wrong) << "";
        QTest::newRow("option without its file") << QStringList{"--repair"} << int(A::Wrong) << "";
        QTest::newRow("two operations") << QStringList{"--compact", "a.tvl", "--repair", "a.tvl"} << int(A::Wrong)
                                        << "";
        QTest::newRow("two files") << QStringList{"a.tvl", "b.tvl"} << int(A::Wrong) << "";
        QTest::newRow("unknown option") << QStringList{"--shrink", "a.tvl"} << int(A::Wrong) << "";
        QTest::newRow("help") << QStringList{"--help"} << int(A::Help) << "";
        QTest::newRow("version") << QStringList{"--version"} << int(A::Version) << "";
        // Help takes nothing after it, so adding a file turns the request into a wrong one.
        QTest::newRow("help with a file") << QStringList{"--help", "a.tvl"} << int(A::Wrong) << "";
        // For a copy the file column holds the source; the target is a further argument, and
        // leaving it out is wrong.
        QTest::newRow("copy") << QStringList{"--copy", "a.tvl", "postgresql://db1/acme"} << int(A::Copy) << "a.tvl";
        QTest::newRow("copy without a target") << QStringList{"--copy", "a.tvl"} << int(A::Wrong) << "";
        QTest::newRow("prune history") << QStringList{"--prune-history", "2025-01-01", "a.tvl"} << int(A::PruneHistory)
                                       << "a.tvl";
        // Only a date written as year-month-day is accepted after --prune-history.
        QTest::newRow("prune history, not a date") << QStringList{"--prune-history", "01/02/2025", "a.tvl"}
                                                   << int(A::Wrong) << "";
        QTest::newRow("prune history without a file") << QStringList{"--prune-history", "2025-01-01"} << int(A::Wrong)
                                                      << "";
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, file);
        const CommandLine::Request r = CommandLine::parse(args);
        QCOMPARE(int(r.action), action);
        // For a wrong request only a non-empty problem text is required; the file is not compared,
        // so the empty file column of those rows is never read.
        if (r.action == CommandLine::Action::Wrong)
            QVERIFY(!r.problem.isEmpty());
        else
            QCOMPARE(r.file, file);
    }

    void helpVersionAndWrongOptions()
    {
        const Run help = brimlet({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY2(help.out.startsWith(QLatin1String("Usage: Brimlet")), qPrintable(help.out));
        QVERIFY(help.out.contains(QLatin1String("--compact FILE")));

        // Help and version both end with status 0 and print to the output stream.
        const Run version = brimlet({"--version"});
        QCOMPARE(version.status, 0);
        // The expected text is built from AppInfo, so the test follows the version the program is
        // built with.
        QCOMPARE(version.out, QStringLiteral("Brimlet %1.%2.%3\n")
                                  .arg(AppInfo::versionMajor())
                                  .arg(AppInfo::versionMinor())
                                  .arg(AppInfo::versionRevision()));

        const QString path = sampleCopy();
        const QByteArray before = fileBytes(path);
        const Run wrong = brimlet({"--shrink", path});
        // A bad command line ends with status 2, apart from the status 1 given when an operation
        // fails on a file; nothing goes to the output stream and the file keeps its bytes.
        QCOMPARE(wrong.status, 2);
        QVERIFY(wrong.out.isEmpty());
        QVERIFY2(wrong.err.contains(QLatin1String("unknown option '--shrink'")), qPrintable(wrong.err));
        QVERIFY(wrong.err.contains(QLatin1String("Usage: Brimlet")));
        QCOMPARE(fileBytes(path), before);
    }

    void compactWinsBackRoomAndKeepsEveryRow()
    {
        const QString path = sampleCopy();
        // Adding and then deleting rows leaves free space inside the file, which the strict size
        // drop checked below depends on.
        addAndDeleteRows(path);
        const qint64 oldSize = QFileInfo(path).size();
        // The rows are dumped before compaction and compared after it, so a smaller file cannot
        // come from dropped rows.
        const auto rows = dump(path);

        // A name relative to the current folder, as a user types it.
        const Run r = brimlet({"--compact", "company.tvl"});

        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        const qint64 newSize = QFileInfo(path).size();
        QVERIFY(newSize < oldSize);
        // With an old size of 1234567 and a new one of 987654 the expected text is "company.tvl
        // Compacted.\nOld Size: 1,234,567 New Size: 987,654\n".
        QCOMPARE(r.out, QStringLiteral("company.tvl Compacted.\nOld Size: %1 New Size: %2\n")
                            .arg(grouped(oldSize), grouped(newSize)));
        QCOMPARE(dump(path), rows);
        // Only the compacted file may remain: no backup or temporary file is left beside it.
        QCOMPARE(folderEntries(m_dir->path()), (QStringList{"company.tvl"}));
    }

    // The changes made before the day go from the history, with their rows; the later ones
    // and the company's own records stay.
    void pruneHistoryBeforeADay()
    {
        const QString path = sampleCopy();
        {
            // The workspace lives in an inner block so the file is closed before the program is
            // run on it.
            auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QStringLiteral("admin"), QString());
            auto db = ws->OpenDatabase(path, true, false, QStringLiteral(";pwd=") + PasswordVerifier::defaultPassword());
            // The two days fall one second either side of the cut-off, so only the first is before
            // 2025-01-01 and a change made at midnight of that day is kept.
            for (const char* day : {"2024-12-31 23:59:59", "2025-01-01 00:00:00"}) {
                ws->BeginTrans();
                {
                    const ChangeSet set(*db, QStringLiteral("Saved customer X"), QLatin1String(History::kCustomer));
                    db->Execute(QStringLiteral("UPDATE Customers SET CustomerName = CustomerName || '.'"));
                    // The change set's own time is overwritten after its edit, giving each set a
                    // fixed day instead of the time the test ran.
                    db->Execute(QStringLiteral("UPDATE TavrelChangeSets SET ChangedAt = ? WHERE ChangeSetId = ?"),
                                {QString::fromLatin1(day), set.id()});
                }
                ws->CommitTrans();
            }
        }
        const auto rows = dump(path);
        const Run r = brimlet({"--prune-history", "2025-01-01", "company.tvl"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("Removed 1 change from the history of company.tvl")), qPrintable(r.out));
        QStringList left;
        // Values come back with a type prefix, as in "t:ok" below, so the kept time is matched
        // with contains rather than compared whole.
        QVERIFY(RawDb(path).rows(QStringLiteral("SELECT ChangedAt FROM TavrelChangeSets"), left));
        QCOMPARE(left.size(), 1);
        QVERIFY2(left.first().contains(QStringLiteral("2025-01-01 00:00:00")), qPrintable(left.first()));
        QVERIFY(RawDb(path).rows(QStringLiteral("SELECT DISTINCT ChangeSetId FROM TavrelChangeRows"), left));
        QCOMPARE(left.size(), 1);
        // The edits themselves stay in Customers and Invoices; pruning removes only their history.
        for (const QString& table : {QStringLiteral("Customers"), QStringLiteral("Invoices")})
            QCOMPARE(dump(path).value(table), rows.value(table));

        const Run report = brimlet({"--report", "company.tvl"});
        QVERIFY2(report.out.contains(QStringLiteral("History = 1 change, ")), qPrintable(report.out));
    }

    void repairRebuildsADamagedFile()
    {
        const QString path = sampleCopy();
        // The leaf page chosen holds leaf.rows rows of leaf.table; overwriting it loses exactly
        // those rows. With 1200 rows and 20 on the page, the line expected below reads "Invoice
        // Details: 1,180 saved, 20 lost".
        const LeafPage leaf = firstLeafOfLargestTable(path);
        const qsizetype total = dump(path).value(leaf.table).size();
        QVERIFY(overwritePage(path, leaf));
        const QByteArray damaged = fileBytes(path);

        const Run r = brimlet({"--repair", path});

        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith(path + QStringLiteral(" was damaged and has been rebuilt.\n")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("\n%1: %2 saved, %3 lost\n")
                                    .arg(leaf.table, grouped(total - leaf.rows), grouped(leaf.rows))),
                 qPrintable(r.out));
        QStringList ok;
        RawDb(path).rows(QStringLiteral("PRAGMA integrity_check"), ok);
        QCOMPARE(ok, QStringList{QStringLiteral("t:ok")});
        const QStringList entries = folderEntries(m_dir->path());
        // The rebuilt file and one more entry remain; that second entry must hold the damaged
        // bytes as they were before the repair.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(fileBytes(m_dir->filePath(entries.at(1))), damaged);

        // Once rebuilt, the file is sound.
        const Run again = brimlet({"--repair", path});
        QCOMPARE(again.status, 0);
        // A sound file is not rebuilt again; the second run reports success only.
        QCOMPARE(again.out, path + QStringLiteral(" repaired successfully.\n"));
    }

    // A copy holds every row of the original; a target that exists is refused and kept.
    void copyKeepsEveryRowAndRefusesATakenTarget()
    {
        const QString path = sampleCopy();
        const QString target = m_dir->filePath(QStringLiteral("moved.tvl"));

        const Run r = brimlet({"--copy", path, target});

        QCOMPARE(r.status, 0);
        // The copy reports its progress per table on the error stream, so that stream is not
        // expected to be empty.
        QVERIFY2(r.err.contains(QLatin1String("Invoices: ")), qPrintable(r.err));
        const QList<CompanyCopy::TableSum> original = sumsOf(path);
        QCOMPARE(sumsOf(target), original);
        // The count guards keep the equal sums from passing on a sample with few or empty tables.
        QVERIFY(original.size() > 5);
        QVERIFY(original.at(4).rows > 0);

        const QByteArray before = fileBytes(target);
        const Run again = brimlet({"--copy", path, target});
        // A target that exists gives status 1 and keeps its bytes.
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.contains(QLatin1String("already exists")), qPrintable(again.err));
        QCOMPARE(fileBytes(target), before);
    }

    void reportPrintsWhatItWrites()
    {
        const QString path = sampleCopy();
        const QByteArray before = fileBytes(path);

        const Run r = brimlet({"--report", path});

        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("DATABASE REPORT"));
        QVERIFY(lines.at(1).startsWith(path + QStringLiteral(" as at: ")));
        QVERIFY(lines.contains(QStringLiteral("Format = Tavrel company database")));
        QVERIFY(lines.contains(QStringLiteral("Size = ") + grouped(QFileInfo(path).size())));
        // The report's written copy is looked for in the folder of the running test executable,
        // and must match the printed text exactly.
        const QString written = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Brimle.txt"));
        QCOMPARE(QString::fromUtf8(fileBytes(written)), r.out);
        // A report reads the company file and never writes it.
        QCOMPARE(fileBytes(path), before);
    }

    // Temporary files of a cut-off compaction are removed and a kept backup is told of on
    // the error stream; the report itself stays as it was.
    void leftoversAreClearedAndTold()
    {
        const QString path = sampleCopy();
        const QString temporary = path + QStringLiteral(".compacting-a1b2c3");
        // The temporary name carries a compaction suffix and the backup ends in "--"; the first is
        // removed, the second kept.
        const QString backup = path + QStringLiteral("--");
        QVERIFY(writeBytes(temporary, QByteArray("half a file"), 0));
        QVERIFY(writeBytes(backup, fileBytes(path), 0));

        const Run r = brimlet({"--report", path});

        QCOMPARE(r.status, 0);
        QVERIFY(!QFileInfo::exists(temporary));
        QVERIFY(QFileInfo::exists(backup));
        QVERIFY2(r.err.contains(temporary) && r.err.contains(backup), qPrintable(r.err));
        // Messages about leftovers go only to the error stream, so the report still starts with
        // its heading.
        QVERIFY(r.out.startsWith(QStringLiteral("DATABASE REPORT\n")));
    }

    // Each operation on a file it cannot work on fails with the window's message, a status
    // other than 0, and the file as it was.
    void failuresChangeNothing_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("message");
        // Each of three operations meets each of three bad files, giving nine rows; only
        // compaction also meets a damaged file, since repair succeeds on one.
        for (const char* option : {"--compact", "--repair", "--report"}) {
            const QByteArray o(option);
            const QString name = QString::fromLatin1(option);
            QTest::newRow(o + " held by Tavrel") << name << "held"
                                              << "5 The company file 'company.tvl' is in use by another program";
            // The missing-file message names the full path, filled in for "%1" when compared; the
            // other messages name only "company.tvl".
            QTest::newRow(o + " missing") << name << "missing" << "3024 The company file '%1' was not found";
            QTest::newRow(o + " not a database") << name << "text"
                                              << "3343 The file 'company.tvl' is not a Tavrel company file";
        }
        QTest::newRow("--compact damaged") << "--compact" << "damaged" << "11 The company file 'company.tvl' is damaged.";
    }

    void failuresChangeNothing()
    {
        QFETCH(QString, option);
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        QString path = m_dir->filePath(QStringLiteral("company.tvl"));
        // The "missing" fixture leaves no file at all; every other fixture starts from the sample
        // copy.
        if (fixture == QLatin1String("text"))
            Fixtures::writeFile(*m_dir, QStringLiteral("company.tvl"), QByteArray("Invoice 1, 12.50\n").repeated(500));
        else if (fixture != QLatin1String("missing"))
            sampleCopy();
        if (fixture == QLatin1String("damaged"))
            QVERIFY(overwritePage(path, firstLeafOfLargestTable(path)));
        const QByteArray before = fileBytes(path);
        // The folder listing is kept so any backup or temporary file left by a failed run shows
        // up.
        const QStringList entries = folderEntries(m_dir->path());

        Run r;
        if (fixture == QLatin1String("held")) {
            // The hold lasts only for this block, so the other process lets go of the file as soon
            // as the run is over.
            OtherProcessHold tavrel(path);
            QVERIFY(tavrel.holding());
            r = brimlet({option, path});
        } else {
            r = brimlet({option, path});
        }

        // Every failure in this table ends with status 1, prints nothing to the output stream and
        // leaves the folder as it was.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QVERIFY2(r.err.startsWith(message.contains(QLatin1String("%1")) ? message.arg(path) : message), qPrintable(r.err));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(folderEntries(m_dir->path()), entries);
    }
};

TAVREL_TEST(TestCommandLine)
#include "tst_commandline.moc"
