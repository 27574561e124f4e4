#include "common/TestRegistry.h"
#include "platform/DialogService.h"
#include <QtTest>

class DialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void qtFilterFromPipes_data()
    {
        QTest::addColumn<QString>("pipes");
        QTest::addColumn<QString>("qt");
        QTest::newRow("one filter") << "Data Files (*.tvl)|*.tvl" << "Data Files (*.tvl)";
        QTest::newRow("two filters") << "Data Files (*.tvl)|*.tvl|Text Files (*.txt)|*.txt"
                                     << "Data Files (*.tvl);;Text Files (*.txt)";
        QTest::newRow("all files means every name") << "All Files (*.*)|*.*" << "All Files (*)";
        QTest::newRow("patterns missing in description") << "Reports|*.txt;*.log" << "Reports (*.txt *.log)";
        QTest::newRow("description with other parentheses") << "Backups (old)|*.bak" << "Backups (old) (*.bak)";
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

    void scriptedDialogsAnswerAndRecord()
    {
        DialogService* real = &dialogService();
        {
            ScriptedDialogs dialogs;
            QCOMPARE(&dialogService(), static_cast<DialogService*>(&dialogs));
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
