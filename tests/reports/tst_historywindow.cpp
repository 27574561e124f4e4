// The History window as a user works it: the list newest first, a change's rows with the
// changed fields marked, the filters, and Undo with its question and its refusal.
#include "ReportsTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "database/company/CompanyHistory.h"
#include "masterdata/Customers.h"
#include "platform/MessageService.h"
#include "shell/FrmHistory.h"
#include "shell/HistoryListModel.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using MasterdataTest::value;

namespace {
void rename(qlonglong customer, const QString& name)
{
    // CustomerGet fills CurrentCustomer, which is copied, renamed and written back as an existing
    // record inside a transaction.
    CustomerGet(long(customer));
    CustomerRecord c = CurrentCustomer;
    c.CustomerName = name;
    auto table = CompanyDb->OpenRecordset(QStringLiteral("SELECT * FROM Customers "), dbOpenDynaset);
    CompanyWorkspace->BeginTrans();
    CustomerWrite(*table, c, true);
    CompanyWorkspace->CommitTrans();
}

QStringList listed(const FrmHistory& w)
{
    QStringList rows;
    // The Action column's text, read top to bottom, is in the order the window shows it.
    for (int r = 0; r < w.model()->rowCount(); ++r)
        rows << w.model()->index(r, HistoryListModel::Action).data().toString();
    return rows;
}
}

class TestHistoryWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    ReportsTest::Company c;

private slots:
    // Three renames leave three sets, newest first: ACME (One to Two), BETA, and ACME (to One).
    // The undo test selects them by these positions.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        MasterdataTest::openCompany(*dir);
        c = ReportsTest::fill();
        rename(c.acme, QStringLiteral("Acme One"));
        rename(c.beta, QStringLiteral("Beta One"));
        rename(c.acme, QStringLiteral("Acme Two"));
    }
    void cleanup()
    {
        CompanyDatabase::closeAll();
        dir.reset();
    }

    void listsAndShowsChanges()
    {
        FrmHistory w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(listed(w), (QStringList{QStringLiteral("Saved customer ACME"), QStringLiteral("Saved customer =BETA"),
                                         QStringLiteral("Saved customer ACME")}));
        // The newest is selected and its row shown, the changed field marked.
        auto* rows = w.findChild<QTreeWidget*>(QStringLiteral("treRows"));
        // The newest set changed one row. That row has one child per field, and each child holds
        // the field's before and after values in columns 1 and 2.
        QCOMPARE(rows->topLevelItemCount(), 1);
        QTreeWidgetItem* row = rows->topLevelItem(0);
        QCOMPARE(row->text(0), QStringLiteral("Customer ACME (changed)"));
        QTreeWidgetItem* marked = nullptr;
        for (int i = 0; i < row->childCount(); ++i)
            if (row->child(i)->text(0).startsWith(QLatin1Char('*')))
                marked = row->child(i);
        QVERIFY(marked);
        QCOMPARE(marked->text(0), QStringLiteral("* CustomerName"));
        QCOMPARE(marked->text(1), QStringLiteral("Acme One"));
        QCOMPARE(marked->text(2), QStringLiteral("Acme Two"));
        QVERIFY(marked->font(0).bold());
        // When TAVREL_TEST_SHOTS names a directory, a picture of the window is saved into it.
        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS"))
            w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/history.png"));

        // Each box is named by its caption, for a screen reader.
        auto* search = w.findChild<QLineEdit*>(QStringLiteral("txtSearch"));
        QCOMPARE(search->accessibleName(), QStringLiteral("Search"));
        QTest::keyClicks(search, QStringLiteral("beta"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(listed(w), QStringList{QStringLiteral("Saved customer =BETA")});
        QVERIFY(w.isVisible());   // Enter searches; it does not close the window
        search->clear();
        auto* kind = w.findChild<QComboBox*>(QStringLiteral("cboKind"));
        // Only customer sets exist, so the Invoice kind lists nothing, and with nothing selected
        // Undo is disabled.
        kind->setCurrentIndex(kind->findText(QStringLiteral("Invoice")));
        QCOMPARE(listed(w), QStringList());
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("cmdUndo"))->isEnabled());
    }

    void undoAsksThenUndoesOrRefuses()
    {
        FrmHistory w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* list = w.findChild<QTableView*>(QStringLiteral("lstChanges"));
        auto* undo = w.findChild<QPushButton*>(QStringLiteral("cmdUndo"));

        // The oldest change of ACME has a later one on top: refused, and said why.
        list->selectRow(2);
        {
            ScopedScriptedMessages msgs;
            msgs.answer(Msg::Yes);
            QTest::mouseClick(undo, Qt::LeftButton);
            QCOMPARE(msgs.shown.size(), 2);
            QVERIFY2(msgs.last().prompt.contains(QStringLiteral("Customer ACME was changed since")),
                     qPrintable(msgs.last().prompt));
        }
        QCOMPARE(value(QStringLiteral("SELECT CustomerName FROM Customers WHERE CustomerId = ?"), {c.acme}).toString(),
                 QStringLiteral("Acme Two"));

        // No to the question changes nothing.
        list->selectRow(0);
        {
            ScopedScriptedMessages msgs;
            msgs.answer(Msg::No);
            QTest::mouseClick(undo, Qt::LeftButton);
            QCOMPARE(msgs.shown.size(), 1);
        }
        QCOMPARE(listed(w).size(), 3);

        {
            ScopedScriptedMessages msgs;
            msgs.answer(Msg::Yes);
            QTest::mouseClick(undo, Qt::LeftButton);
            // Yes undoes the newest rename, putting back "Acme One". The list then shows the
            // undo's own set first and marks the undone set "(undone)".
            QCOMPARE(msgs.last().prompt, QStringLiteral("Undone: Saved customer ACME"));
        }
        QCOMPARE(value(QStringLiteral("SELECT CustomerName FROM Customers WHERE CustomerId = ?"), {c.acme}).toString(),
                 QStringLiteral("Acme One"));
        QCOMPARE(listed(w).first(), QStringLiteral("Undid: Saved customer ACME"));
        QCOMPARE(listed(w).at(1), QStringLiteral("Saved customer ACME (undone)"));
    }

    // Opened for one record, it lists that record's changes alone until Show All.
    void oneRecord()
    {
        CompanyHistory::Filter f;
        f.table = QStringLiteral("Customers");
        f.key = c.beta;
        // The filter keeps only BETA's sets, and the caption goes into the title after "History of
        // ". The list is already filled before the window is shown.
        FrmHistory w(nullptr, f, QStringLiteral("Customer =BETA"));
        QCOMPARE(w.windowTitle(), QStringLiteral("History of Customer =BETA"));
        QCOMPARE(listed(w), QStringList{QStringLiteral("Saved customer =BETA")});
        w.show();
        // Show All drops the one-record filter, so all three sets are listed.
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("cmdShowAll")), Qt::LeftButton);
        QCOMPARE(listed(w).size(), 3);
    }
};

TAVREL_TEST(TestHistoryWindow)
#include "tst_historywindow.moc"
