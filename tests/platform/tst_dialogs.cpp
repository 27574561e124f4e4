/*
 * Checks three parts of the dialog layer: turning filter strings written with bars into Qt's form
 * with double semicolons, the Help button that a real file dialog gets from a help context, and
 * the scripted dialog service, which answers from a list and records each request. The help test
 * drives a modal dialog through a zero-delay timer, which fires only once the dialog's own event
 * loop is running. While a ScriptedDialogs object exists, dialogService() returns it; once the
 * object is destroyed, the real service comes back.
 */
#include "common/TestRegistry.h"
#include "platform/AppInfo.h"
#include "platform/DialogService.h"
#include "platform/HelpService.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Holds the pages the help viewer was asked to show; recordPage fills it once it is set as the
// viewer. It is cleared at the start of each helpButton row.
QStringList g_pagesShown;
void recordPage(const QString& page) { g_pagesShown << page; }
}

class DialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void qtFilterFromPipes_data()
    {
        QTest::addColumn<QString>("pipes");
        QTest::addColumn<QString>("qt");
        // The bar form alternates descriptions and patterns. When a description already names its
        // patterns in parentheses, only the description is kept.
        QTest::newRow("one filter") << "Data Files (*.tvl)|*.tvl" << "Data Files (*.tvl)";
        QTest::newRow("two filters") << "Data Files (*.tvl)|*.tvl|Text Files (*.txt)|*.txt"
                                     << "Data Files (*.tvl);;Text Files (*.txt)";
        // *.* becomes *, so names without a dot also match.
        QTest::newRow("all files means every name") << "All Files (*.*)|*.*" << "All Files (*)";
        // A description without parentheses gets its patterns appended, with semicolons turned
        // into blanks.
        QTest::newRow("patterns missing in description") << "Reports|*.txt;*.log" << "Reports (*.txt *.log)";
        // Parentheses that hold no patterns do not count, so the patterns are still appended.
        QTest::newRow("description with other parentheses") << "Backups (old)|*.bak" << "Backups (old) (*.bak)";
        // A trailing bar adds no empty filter.
        QTest::newRow("trailing bar") << "Data Files (*.tvl)|*.tvl|" << "Data Files (*.tvl)";
        QTest::newRow("already qt form") << "Data Files (*.tvl)" << "Data Files (*.tvl)";
        QTest::newRow("empty") << "" << "";
    }

    void qtFilterFromPipes()
    {
        QFETCH(QString, pipes);
        QFETCH(QString, qt);
        QCOMPARE(::qtFilterFromPipes(pipes), qt);
    }

    // A dialog with a help context has a Help button that opens its page; one without has none.
    void helpButton_data()
    {
        QTest::addColumn<bool>("save");
        // A context of 0 means no help, and any value above 0 expects a Help button.
        QTest::addColumn<long>("context");
        QTest::newRow("save with help") << true << 495L;
        QTest::newRow("open with help") << false << 495L;
        QTest::newRow("save without help") << true << 0L;
    }

    void helpButton()
    {
        QFETCH(bool, save);
        QFETCH(long, context);
        g_pagesShown.clear();
        // The viewer is replaced before the dialog opens, so clicking Help records the page
        // instead of showing it. It is set back to null afterwards.
        HelpService::setViewer(&recordPage);
        FileDialogRequest r;
        r.title = QStringLiteral("New Company Database");
        r.folder = QDir::tempPath();
        r.filter = QStringLiteral("Data Files (*.tvl)");
        r.helpContext = context;

        bool shown = false;
        QAbstractButton* help = nullptr;
        // openFile and saveFile block in a modal loop, so this callback runs inside that loop. It
        // finds the dialog as the active modal widget, clicks Help if there is one, then rejects
        // the dialog so the call returns an empty path. If no file dialog is found, shown stays
        // false and the test fails.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            if (auto* box = dialog->findChild<QDialogButtonBox*>())
                help = box->button(QDialogButtonBox::Help);
            if (help)
                QTest::mouseClick(help, Qt::LeftButton);
            dialog->reject();
        });
        const QString chosen = save ? dialogService().saveFile(nullptr, r) : dialogService().openFile(nullptr, r);
        HelpService::setViewer(nullptr);
        QVERIFY(shown);
        QVERIFY(chosen.isEmpty());
        QCOMPARE(help != nullptr, context > 0);
        // The expected page comes from the program's help file name and the context, and it is
        // recorded exactly once.
        QCOMPARE(g_pagesShown, context > 0 ? QStringList{HelpService::pageFor(AppInfo::exeName() + ".hlp", context)}
                                           : QStringList());
    }

    void scriptedDialogsAnswerAndRecord()
    {
        // The real service is remembered so the test can check that it comes back after the
        // scripted one is destroyed.
        DialogService* real = &dialogService();
        {
            ScriptedDialogs dialogs;
            QCOMPARE(&dialogService(), static_cast<DialogService*>(&dialogs));
            // Answers are used in order, and an empty answer means cancel. The third call finds no
            // answer left and also cancels.
            dialogs.answers << "/tmp/a.tvl" << "";

            FileDialogRequest open;
            open.title = "Open Company";
            open.filter = "Data Files (*.tvl)";
            QCOMPARE(dialogService().openFile(nullptr, open), QString("/tmp/a.tvl"));

            FileDialogRequest save;
            save.title = "Save As";
            save.proposedName = "Copy.tvl";
            QCOMPARE(dialogService().saveFile(nullptr, save), QString());   // scripted cancel
            QCOMPARE(dialogService().saveFile(nullptr, save), QString());   // nothing left: cancel

            // Every call is recorded, including the one with no answer left, which makes three.
            QCOMPARE(dialogs.requests.size(), 3);
            QCOMPARE(dialogs.requests.at(0).title, QString("Open Company"));
            QCOMPARE(dialogs.requests.at(0).filter, QString("Data Files (*.tvl)"));
            QCOMPARE(dialogs.requests.at(1).proposedName, QString("Copy.tvl"));
        }
        QCOMPARE(&dialogService(), real);
    }
};

TAVREL_TEST(DialogsTest)
#include "tst_dialogs.moc"
