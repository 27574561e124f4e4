// The export dialog: what it shows first, stored choices (also garbage ones), OK's checks,
// and Cancel and the close box abandoning the export.
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "reports/FrmExport.h"
#include <QCheckBox>
#include <QtTest>

using ModalDriver::click;
using ModalDriver::type;
using ModalDriver::whileShown;

// Each slot runs with the EXPORT settings section removed by init, so every dialog starts from
// first-use values unless the slot stores something first.
class TestExportDialog : public QObject
{
    Q_OBJECT

    bool run(FrmExport& w, const std::function<void()>& user)
    {
        // The result starts true and is replaced by w.run()'s return value. The tests expect false
        // after Cancel, after the close box and after OK is refused.
        bool result = true;
        whileShown(w, user, [&] { result = w.run(); });
        return result;
    }

private slots:
    // If a slot stored choices, the next slot would not see the first-use values that
    // firstUseAndOk checks: "export.txt", "," and the header unchecked.
    void init()
    {
        if (SettingsStore::HasSection(QStringLiteral("EXPORT")))
            SettingsStore::DeleteSetting(QStringLiteral("EXPORT"));
    }

    void firstUseAndOk()
    {
        // OK stores the separator and the header choice. The path stays "export.txt" because it
        // was not edited.
        FrmExport w;
        QVERIFY(run(w, [&] {
            QCOMPARE(ModalDriver::box(w, "TxtFilepath")->text(), QStringLiteral("export.txt"));
            QCOMPARE(ModalDriver::box(w, "txtSeperator")->text(), QStringLiteral(","));
            QVERIFY(!w.findChild<QCheckBox*>(QStringLiteral("ChkIncludeHeader"))->isChecked());
            type(w, "txtSeperator", QStringLiteral(";"));
            w.findChild<QCheckBox*>(QStringLiteral("ChkIncludeHeader"))->setChecked(true);
            click(w, "CmdOk");
        }));
        QCOMPARE(w.strFilePath, QStringLiteral("export.txt"));
        QCOMPARE(w.strSeperator, QStringLiteral(";"));
        QVERIFY(w.blnPrintHeaderRecord);
        // The second dialog is only constructed, never run, so its constructor by itself must load
        // the choices that OK stored.
        FrmExport again;
        QCOMPARE(ModalDriver::box(again, "txtSeperator")->text(), QStringLiteral(";"));
        QVERIFY(again.findChild<QCheckBox*>(QStringLiteral("ChkIncludeHeader"))->isChecked());
    }

    void browseFillsThePath()
    {
        // The queued answer is what the scripted file dialog returns for Browse. The recorded
        // request is then checked for the "*.cvf" filter.
        ScriptedDialogs dialogs;
        dialogs.answers.enqueue(QStringLiteral("/tmp/chosen.txt"));
        FrmExport w;
        // The result of run is not checked here; only the text that Browse put in the path box
        // matters.
        run(w, [&] { click(w, "CmdBrowse"); });
        QCOMPARE(ModalDriver::box(w, "TxtFilepath")->text(), QStringLiteral("/tmp/chosen.txt"));
        QVERIFY(dialogs.requests.at(0).filter.contains(QStringLiteral("*.cvf")));
    }

    // Each row is a stored separator that the constructor must replace with ",": more than one
    // character, a double quote, and a line break.
    void garbageStoredSeparator_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("several characters") << ",;";
        QTest::newRow("quote") << "\"";
        QTest::newRow("line break") << "\n";
    }
    void garbageStoredSeparator()
    {
        QFETCH(QString, stored);
        SettingsStore::SaveSetting(QStringLiteral("EXPORT"), QStringLiteral("Seperator"), stored);
        FrmExport w;
        QCOMPARE(ModalDriver::box(w, "txtSeperator")->text(), QStringLiteral(","));
    }

    // Each row is one bad input and the one message that OK must show for it, with the dialog
    // still open.
    void okChecks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("message");
        QTest::newRow("no path") << "" << "," << "You must enter an export file path";
        QTest::newRow("quote") << "out.txt" << "\"" << "The separator can't be a double quote";
    }
    void okChecks()
    {
        QFETCH(QString, path);
        QFETCH(QString, separator);
        QFETCH(QString, message);
        ScopedScriptedMessages msgs;
        FrmExport w;
        // The dialog must still be visible after OK, with exactly one prompt. run then returns
        // false.
        QVERIFY(!run(w, [&] {
            type(w, "TxtFilepath", path);
            type(w, "txtSeperator", separator);
            click(w, "CmdOk");
            QVERIFY(w.isVisible());
            QCOMPARE(msgs.prompts(), QStringList{message});
        }));
        // A refused OK stores nothing, so the section that init removed is still missing.
        QVERIFY(!SettingsStore::HasSection(QStringLiteral("EXPORT")));
    }

    // Both rows must behave the same: run returns false, and the path typed before leaving is
    // neither stored nor saved.
    void cancelAndCloseBoxAbandon_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("cancel") << false;
        QTest::newRow("close box") << true;
    }
    void cancelAndCloseBoxAbandon()
    {
        QFETCH(bool, closeBox);
        FrmExport w;
        QVERIFY(!run(w, [&] {
            type(w, "TxtFilepath", QStringLiteral("other.txt"));
            if (closeBox)
                w.close();
            else
                click(w, "CmdCancel");
        }));
        // strFilePath stays empty rather than "other.txt", the text typed before Cancel or the
        // close box.
        QVERIFY(w.strFilePath.isEmpty());
        QVERIFY(!SettingsStore::HasSection(QStringLiteral("EXPORT")));
    }
};

TAVREL_TEST(TestExportDialog)
#include "tst_exportdialog.moc"
