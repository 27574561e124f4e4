// Open With Notepad on the report window with the real opener: an editor or xdg-open that
// ends in failure is told with the window's message, not passed over.
#include "ReportsTestSupport.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "platform/AppInfo.h"
#include "platform/MessageService.h"
#include "platform/ProgramTestSupport.h"
#include "reports/FrmDateRange.h"
#include "reports/FrmReports.h"
#include <QAction>
#include <QDir>
#include <QtTest>
#include <memory>

// Each run shows a report in FrmReports, points PATH at scripts that fail, triggers Open With
// Notepad, and compares the single message that comes back.
class TestOpenNotepad : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Released in cleanup before the folder with the scripts is removed.
    std::unique_ptr<ProgramTest::ScopedEnvironment> env;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        env = std::make_unique<ProgramTest::ScopedEnvironment>();
        MasterdataTest::openCompany(*dir);
        ReportsTest::fill();
    }
    void cleanup()
    {
        CompanyDatabase::closeAll();
        env.reset();
        dir.reset();
    }

    // A VISUAL that fails, or no editor set up at all (xdg-open ends with 3).
    void failingOpenerIsTold_data()
    {
        QTest::addColumn<bool>("visual");
        QTest::addColumn<QString>("reason");
        QTest::newRow("VISUAL fails") << true << "failing-editor ended with exit code 1.";
        QTest::newRow("no editor set up")
            << false << "xdg-open ended with exit code 3: no program to open text files with is set up on this computer.";
    }
    void failingOpenerIsTold()
    {
        QFETCH(bool, visual);
        QFETCH(QString, reason);
        // The failing programs live in a bin folder inside the test's temporary folder.
        QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("bin"))));
        const QString failing = ProgramTest::script(*dir, QStringLiteral("bin/failing-editor"), "exit 1");
        ProgramTest::script(*dir, QStringLiteral("bin/xdg-open"), "exit 3");
        // bin comes first in PATH, so these scripts are found before any installed program of the
        // same name.
        env->set("PATH", dir->filePath(QStringLiteral("bin")) + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        // An empty VISUAL in the second row leaves no editor set, and the expected reason then
        // comes from xdg-open.
        env->set("VISUAL", visual ? failing : QString());
        // EDITOR is emptied so that an editor set on the machine plays no part.
        env->set("EDITOR", QString());

        FrmReports w;
        w.today = QDate(2026, 5, 1);
        // The date dialog is replaced: both dates are set empty and true lets the report go on.
        w.askDateRange = [](FrmReports&) {
            FrmDateRange::DateFrom = FrmDateRange::DateTo = QString();
            return true;
        };
        w.show();
        QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("CmdOk")), Qt::LeftButton);
        QVERIFY(w.reportShown());
        // Messages are collected only from here, so the report's own steps add none to the count.
        ScopedScriptedMessages msgs;
        w.findChild<QAction*>(QStringLiteral("mnuNotepad"))->trigger();
        // The message may come after trigger() returns, so the count is polled until it reaches
        // one.
        QTRY_COMPARE(msgs.shown.size(), 1);
        QCOMPARE(msgs.last().prompt, AppInfo::description()
                                         + QStringLiteral(" can't open notepad for the following reason : \r53 No "
                                                          "text editor could be started for ")
                                         + w.ReportFile + QStringLiteral(": ") + reason);
    }
};

TAVREL_TEST(TestOpenNotepad)
#include "tst_opennotepad.moc"
