// The main window's Reports entry and Delete Paid Invoices.
#include "common/Fixtures.h"
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/MasterdataTestSupport.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "reports/FrmDateRange.h"
#include "reports/FrmReports.h"
#include "app/frmMain.h"
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// Walks every top-level widget and returns the first visible FrmReports. Hidden report windows are
// ignored, so once the window is closed this returns nullptr, which the first test relies on.
FrmReports* reportWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* r = qobject_cast<FrmReports*>(w); r && r->isVisible())
            return r;
    }
    return nullptr;
}

// Runs `user` on the date range dialog once it is shown modally; closes it afterwards.
void onDateRange(const std::function<void(FrmDateRange&)>& user)
{
    // A zero-delay single shot only fires when the event loop runs. That happens inside the modal
    // dialog's own loop, started by the action triggered after this call, so onDateRange must be
    // called before the trigger.
    QTimer::singleShot(0, [user] {
        auto* d = qobject_cast<FrmDateRange*>(QApplication::activeModalWidget());
        // QVERIFY here only returns from the lambda; the failure is still recorded against the
        // running test.
        QVERIFY(d);
        user(*d);
        // Rejects only a dialog that `user` left open, so one already closed by a button click is
        // not closed a second time.
        if (d->isVisible())
            d->reject();
    });
}
}

class TestReportsMenu : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;
    QString company;

private slots:
    // Runs before each test. It gives each test a fresh copy of the template company in its own
    // temporary folder, and removes the RPT3 settings section so values stored there by an earlier
    // run cannot carry over.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        company = Fixtures::copyTo(Fixtures::templatePath(), *dir, QStringLiteral("company.tvl"));
        if (SettingsStore::HasSection(QStringLiteral("RPT3")))
            SettingsStore::DeleteSetting(QStringLiteral("RPT3"));
    }
    // Databases are closed before the temporary folder is removed, so the copied company file is
    // not held open while it is deleted.
    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void reportsHideTheMainWindowWhileOpen()
    {
        frmMain w(company);
        w.show();
        w.findChild<QAction*>(QStringLiteral("TB_REPORTS"))->trigger();
        FrmReports* reports = reportWindow();
        QVERIFY(reports);
        QVERIFY(!w.isVisible());
        reports->close();
        QVERIFY(w.isVisible());
        QVERIFY(!reportWindow());
    }

    // The purge asks for its own period with Cancel as default; Cancel does nothing, a
    // period without paid invoices says so.
    void deletePaidInvoicesAsksForThePeriod()
    {
        frmMain w(company);
        onDateRange([](FrmDateRange& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Delete Paid Invoices"));
            QVERIFY(d.findChild<QPushButton*>(QStringLiteral("CmdCancel"))->isDefault());
            ModalDriver::click(d, "CmdCancel");
        });
        // Clears the recorded messages so the check after the trigger sees only what the cancelled
        // purge shows, which must be nothing.
        msgs->clear();
        w.findChild<QAction*>(QStringLiteral("MnuDeleteInvoices"))->trigger();
        QVERIFY(msgs->shown.isEmpty());

        // The second pass confirms with Last Year. The only prompt expected is the no-records
        // message, so nothing in the copied company is purged for that period.
        onDateRange([](FrmDateRange& d) {
            auto* list = d.findChild<QComboBox*>(QStringLiteral("CboDateRange"));
            list->setCurrentIndex(list->findText(QStringLiteral("Last Year")));
            ModalDriver::click(d, "CmdOk");
        });
        w.findChild<QAction*>(QStringLiteral("MnuDeleteInvoices"))->trigger();
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("No records requiring deletion found.")});
    }
};

TAVREL_TEST(TestReportsMenu)
#include "tst_reportsmenu.moc"
