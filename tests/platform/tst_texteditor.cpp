// Opening a file in the user's text editor: which program is started with what, and that
// an editor or opener that ends in failure is told back rather than passed over.
#include "ProgramTestSupport.h"
#include "common/TestRegistry.h"
#include "platform/Processes.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

class TextEditorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ProgramTest::ScopedEnvironment> env;
    QString file, seen;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        env = std::make_unique<ProgramTest::ScopedEnvironment>();
        file = dir->filePath(QStringLiteral("report.txt"));
        seen = dir->filePath(QStringLiteral("seen.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    void cleanup()
    {
        env.reset();
        dir.reset();
    }

    // VISUAL, else EDITOR, else xdg-open (on a PATH that may hold the one below); which
    // program got the file and how it ended. "@good" is an editor that notes its
    // arguments, "@bad" one that fails; "xdg-open 3" puts an xdg-open that ends with 3 (no
    // program for text set up) first on PATH.
    void openerEndsAsTold_data()
    {
        QTest::addColumn<QString>("visual");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("xdgOpen");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("VISUAL with an option") << "@good --new" << QString() << QString() << true << QString()
                                               << "--new @file";
        QTest::newRow("VISUAL fails") << "@bad" << QString() << QString() << false << "bad-editor ended with exit code 1."
                                      << QString();
        QTest::newRow("VISUAL not found, EDITOR used")
            << "/no/such/editor" << "@good" << QString() << true << QString() << "@file";
        QTest::newRow("no editor set up")
            << QString() << QString() << "3" << false
            << "xdg-open ended with exit code 3: no program to open text files with is set up on this computer."
            << QString();
        QTest::newRow("xdg-open opens it") << QString() << QString() << "0" << true << QString() << "@file";
    }
    void openerEndsAsTold()
    {
        QFETCH(QString, visual);
        QFETCH(QString, editor);
        QFETCH(QString, xdgOpen);
        QFETCH(bool, succeeded);
        QFETCH(QString, reason);
        QFETCH(QString, arguments);
        const QString good = ProgramTest::script(*dir, QStringLiteral("good-editor"), "echo \"$@\" > '" + seen.toLocal8Bit() + "'");
        const QString bad = ProgramTest::script(*dir, QStringLiteral("bad-editor"), "exit 1");
        const auto resolved = [&](QString text) {
            return text.replace(QStringLiteral("@good"), good).replace(QStringLiteral("@bad"), bad);
        };
        env->set("VISUAL", resolved(visual));
        env->set("EDITOR", resolved(editor));
        if (!xdgOpen.isEmpty()) {
            QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("bin"))));
            ProgramTest::script(*dir, QStringLiteral("bin/xdg-open"),
                   "echo \"$@\" > '" + seen.toLocal8Bit() + "'\nexit " + xdgOpen.toLatin1());
            env->set("PATH", dir->filePath(QStringLiteral("bin")) + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        }

        std::optional<std::pair<bool, QString>> ended;
        QVERIFY(Processes::openInTextEditor(file, [&](bool ok, const QString& why) { ended.emplace(ok, why); }));
        QTRY_VERIFY(ended.has_value());
        QCOMPARE(ended->first, succeeded);
        QCOMPARE(ended->second, reason);
        if (!arguments.isEmpty()) {
            QFile f(seen);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromLocal8Bit(f.readAll()).trimmed(), QString(arguments).replace(QStringLiteral("@file"), file));
        }
    }

    // Nothing to start at all: said at once.
    void nothingToStart()
    {
        env->set("VISUAL", QString());
        env->set("EDITOR", QStringLiteral("/no/such/editor"));
        env->set("PATH", dir->path());
        bool told = false;
        QVERIFY(!Processes::openInTextEditor(file, [&](bool, const QString&) { told = true; }));
        QVERIFY(!told);
    }
};

TAVREL_TEST(TextEditorTest)
#include "tst_texteditor.moc"
