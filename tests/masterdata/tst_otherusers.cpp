// Lists open while another user works in the same server company: they show the other's
// new, changed and deleted rows within two seconds, and keep what this user set.
#include "SharedCompanyTest.h"
#include "common/TestRegistry.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/company/CompanyChanges.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/FrmPick.h"
#include "platform/MessageService.h"
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {
// The pick window's list is found by its object name, LstvItems.
QTableView* list(FrmPick& w) { return w.findChild<QTableView*>(QStringLiteral("LstvItems")); }

// names() reads the first column of each model row in view order, so it reflects the current
// search and sort.
QStringList names(FrmPick& w)
{
    QStringList out;
    const QAbstractItemModel* m = list(w)->model();
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->index(i, 0).data().toString();
    return out;
}
}

class TestOtherUsers : public SharedCompanyTest
{
    Q_OBJECT

    // Another user of the open company: a connection of its own.
    static std::unique_ptr<PgConnection> otherUser()
    {
        // The other user gets a session of its own on the same company database, opened with the
        // same password.
        return PgConnection::open(CompanyDb->path(), QString(), PasswordVerifier::databasePassword());
    }

private slots:
    void init()
    {
        if (!shared())
            QSKIP("Only a company on a server has other users at the same time.");
        QVERIFY(openShared());
    }

    void cleanup() { closeShared(); }

    void listShowsOthersChangesKeepingWhatTheUserSet()
    {
        // The names are zero-padded, "bolt 01" to "bolt 60", so that text order is numeric order.
        // The refs are B1 to B60.
        for (int i = 1; i <= 60; ++i)
            MasterdataTest::insert(QStringLiteral("INSERT INTO Products (ProductName, ProductRef, UnitPrice, taxable) "
                                                  "VALUES (?, ?, 1, false)"),
                                   {QStringLiteral("bolt %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("B%1").arg(i)});
        // "nut" does not match the search "bolt"; it is there to show the search is still applied
        // after the refresh.
        MasterdataTest::insert(QStringLiteral("INSERT INTO Products (ProductName, ProductRef) VALUES ('nut', 'N')"));
        FrmPick w;
        QVERIFY(w.PickItems(5, false));
        auto* search = w.findChild<QLineEdit*>(QStringLiteral("TxtSearch"));
        search->setText(QStringLiteral("bolt"));
        QTRY_COMPARE(names(w).size(), 60);
        const QStringList before = names(w);
        const int chosenRow = before.indexOf(QStringLiteral("bolt 30"));
        // ItemSelect is given one more than the model row index of "bolt 30".
        w.ItemSelect(chosenRow + 1);
        const long chosen = w.ItemId;
        QScrollBar* down = list(w)->verticalScrollBar();
        QVERIFY(down->maximum() > 0);
        // The list is scrolled halfway so that the refresh can be checked for keeping the scroll
        // position.
        down->setValue(down->maximum() / 2);
        const int scrolled = down->value();
        const int sortColumn = list(w)->horizontalHeader()->sortIndicatorSection();
        const Qt::SortOrder sortOrder = list(w)->horizontalHeader()->sortIndicatorOrder();

        auto other = otherUser();
        // The insert, the rename and the delete are committed as one transaction, so the list
        // receives all three together.
        other->begin();
        other->execute(QStringLiteral("INSERT INTO Products (ProductName, ProductRef, UnitPrice, taxable) "
                                      "VALUES ('bolt 99', 'B99', 1, false)"),
                       {});
        other->execute(QStringLiteral("UPDATE Products SET ProductName = 'bolt 05 long' WHERE ProductName = 'bolt 05'"), {});
        other->execute(QStringLiteral("DELETE FROM Products WHERE ProductName = 'bolt 20'"), {});
        other->commit();

        // Seeing "bolt 99" means the refresh arrived within two seconds. The checks after it then
        // hold for the same refresh.
        QTRY_VERIFY_WITH_TIMEOUT(names(w).contains(QStringLiteral("bolt 99")), 2000);
        const QStringList after = names(w);
        QVERIFY(after.contains(QStringLiteral("bolt 05 long")));
        QVERIFY(!after.contains(QStringLiteral("bolt 05")));
        QVERIFY(!after.contains(QStringLiteral("bolt 20")));
        QVERIFY(!after.contains(QStringLiteral("nut")));   // the search still applies
        // The count is 60 + 1 inserted − 1 deleted, with the renamed bolt still matching the
        // search.
        QCOMPARE(after.size(), 60);
        QCOMPARE(search->text(), QStringLiteral("bolt"));
        QCOMPARE(w.ItemId, chosen);
        // The selection is still on "bolt 30", although deleting "bolt 20" above it shifted its
        // row.
        QCOMPARE(list(w)->selectionModel()->selectedRows().value(0).data().toString(), QStringLiteral("bolt 30"));
        QCOMPARE(list(w)->horizontalHeader()->sortIndicatorSection(), sortColumn);
        QCOMPARE(list(w)->horizontalHeader()->sortIndicatorOrder(), sortOrder);
        QCOMPARE(down->value(), scrolled);
        w.close();
    }

    // Only others' changes are told, and the company details' too (the main window's
    // caption follows them).
    void noticesAreOthersOnly()
    {
        QSignalSpy told(&CompanyChanges::instance(), &CompanyChanges::changed);
        // This change goes through this program's own connection, so no notice is expected for it.
        CompanyDb->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyName = ?"), {QStringLiteral("Mine")});
        // The 300 ms wait gives a wrongly sent notice time to arrive before checking that none
        // came.
        QTest::qWait(300);
        QCOMPARE(told.count(), 0);
        auto other = otherUser();
        other->execute(QStringLiteral("UPDATE [Company Details] SET CompanyName = ?"), {QStringLiteral("Theirs")});
        QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), 2000);
        // The signal's first argument names the changed table, "Company Details".
        QCOMPARE(told.first().first().toString(), QStringLiteral("Company Details"));
    }
};

TAVREL_TEST(TestOtherUsers)
#include "tst_otherusers.moc"
