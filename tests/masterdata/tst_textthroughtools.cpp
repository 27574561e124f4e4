// Text that assistive tools and on-screen keyboards put into a window's boxes is held to the
// field it is stored in, and no save stores a text longer than its field.
#include "MasterdataTestSupport.h"
#include "common/Fixtures.h"
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/Customers.h"
#include "masterdata/frmCustomers.h"
#include "platform/MessageService.h"
#include <QAccessible>
#include <QLineEdit>
#include <QtTest>
#include <memory>

using ModalDriver::box;
using ModalDriver::click;
using ModalDriver::type;
using ModalDriver::whileShown;

namespace {
QString storedName()
{
    return MasterdataTest::value(QStringLiteral("SELECT CustomerName FROM Customers")).toString();
}
}

class TestTextThroughTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        CurrentCustomer = CustomerRecord();
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // A 53-character name set through the box's accessible interface: the box keeps what its
    // field holds, and the customer is stored with it.
    void nameSetByAToolFitsItsField()
    {
        const QString spoken = QStringLiteral("Northern Territory Office Supplies and Stationery Ltd");
        QCOMPARE(spoken.size(), 53);
        frmCustomers w;
        whileShown(
            w,
            [&] {
                type(w, "txtCustomerRef", QStringLiteral("NTOS"));
                QAccessibleInterface* tool = QAccessible::queryAccessibleInterface(box(w, "txtCustomerName"));
                QVERIFY(tool);
                tool->setText(QAccessible::Value, spoken);
                QCOMPARE(box(w, "txtCustomerName")->text(), spoken.left(50));
                click(w, "CmdOk");
                QVERIFY(!w.isVisible());
            },
            [&] { w.CustomerNew(); });
        QCOMPARE(msgs->prompts(), QStringList());
        QCOMPARE(storedName(), spoken.left(50));
    }

    // The engine refuses a text longer than its column's declared size, whatever put it
    // there; one that fits is taken.
    void noTextLongerThanItsFieldIsStored_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("stored");
        QTest::newRow("50 of 50") << 50 << true;
        QTest::newRow("51 of 50") << 51 << false;
    }

    void noTextLongerThanItsFieldIsStored()
    {
        QFETCH(int, length);
        QFETCH(bool, stored);
        auto rs = CompanyDb->OpenRecordset(QStringLiteral("Customers"), dbOpenTable);
        rs->AddNew();
        rs->SetField(QStringLiteral("CustomerRef"), QStringLiteral("LONG"));
        long refused = 0;
        try {
            rs->SetField(QStringLiteral("CustomerName"), QString(length, QLatin1Char('n')));
            rs->Update();
        } catch (const DbError& e) {
            refused = e.number();
            rs->CancelUpdate();
        }
        QCOMPARE(refused, stored ? 0L : DbErr::FieldTooSmall);
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(), stored ? 1 : 0);
    }

    // A name the file already holds too long is shown and kept whole when the customer is
    // saved; a changed name of that length is refused with the engine's message, and the
    // window keeps it for the user to shorten.
    void overlongStoredNameIsKeptButNotChanged()
    {
        if (Fixtures::onServer())
            QSKIP("A server keeps no text longer than its column, so no company there holds one.");
        const QString longName(53, QLatin1Char('x'));
        const qlonglong id = MasterdataTest::insert(
            QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('OLD', ?)"), {longName});
        CustomersView->Requery();
        frmCustomers w;
        whileShown(
            w,
            [&] {
                QCOMPARE(box(w, "txtCustomerName")->text(), longName);
                type(w, "txtCustomerRef", QStringLiteral("NEWREF"));
                click(w, "CmdOk");
                QVERIFY(!w.isVisible());
            },
            [&] { w.CustomerPick(long(id)); });
        QCOMPARE(msgs->prompts(), QStringList());
        QCOMPARE(storedName(), longName);

        frmCustomers again;
        whileShown(
            again,
            [&] {
                // Edited in place: the box lets the user keep the length the text had.
                QLineEdit* name = box(again, "txtCustomerName");
                name->setFocus();
                name->setCursorPosition(0);
                QTest::keyClick(name, Qt::Key_Delete);
                QTest::keyClicks(name, QStringLiteral("y"));
                QCOMPARE(name->text().size(), 53);
                click(again, "CmdOk");
                QVERIFY(again.isVisible());
                QCOMPARE(msgs->prompts().size(), 1);
                QVERIFY2(msgs->prompts().value(0).contains(QLatin1String("too small")),
                         qPrintable(msgs->prompts().value(0)));
            },
            [&] { again.CustomerPick(long(id)); });
        QCOMPARE(storedName(), longName);
    }
};

TAVREL_TEST(TestTextThroughTools)
#include "tst_textthroughtools.moc"
