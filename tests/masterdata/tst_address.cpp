// Addresses: the two display blocks, loading, and the address window driven as a user.
#include "MasterdataTestSupport.h"
#include "common/TestRegistry.h"
#include "masterdata/Address.h"
#include "masterdata/FrmAddress.h"
#include "platform/MessageService.h"
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace MasterdataTest;

namespace {
const QChar cr(13);

// Finds the box by its object name, selects all its text and inserts the new text, so a box
// already filled from the database ends up holding only what is typed here. If the box is missing,
// QVERIFY2 records the failure and returns from this helper only.
void type(FrmAddress& w, const char* box, const QString& text)
{
    auto* e = w.findChild<QLineEdit*>(QString::fromLatin1(box));
    QVERIFY2(e, box);
    e->setFocus();
    e->selectAll();
    e->insert(text);   // as typed or pasted: the length limit applies
}

// Sends a real left mouse click, so the button reacts as it would for a user.
void click(QWidget& w, const char* name)
{
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Counts the rows straight from the open database, so tests can check that a window added exactly
// one row, or none.
long addressCount()
{
    return value(QStringLiteral("SELECT Count(*) FROM Addresses")).toInt();
}
}

// Each test function gets its own temporary directory and a freshly opened company, so rows added
// by one test never reach the next.
class TestAddress : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Records every message box shown and gives the scripted answers. Tests check that `shown` is
    // empty to prove no message appeared.
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    // Runs before each test function. CurrentAddress is reset so that fields left by an earlier
    // test cannot slip into the AddressGet checks.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        openCompany(*dir);
        CurrentAddress = AddressRecord();
    }

    // The databases are closed before the directory is removed, because the company opened in init
    // lives inside that directory.
    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // Each filled field becomes one line ending in a carriage return, and empty fields are left
    // out. In the contact block, phone and fax carry a label while name and e-mail do not. In the
    // "gaps" row, line2 and country are empty, so the address gives four lines.
    void displayBlocks_data()
    {
        // Fields: line1, line2, city, state, postcode, country | contact, phone, fax, email
        QTest::addColumn<QStringList>("address");
        QTest::addColumn<QStringList>("contact");
        QTest::addColumn<QString>("addressText");
        QTest::addColumn<QString>("contactText");
        QTest::newRow("all empty") << QStringList{"", "", "", "", "", ""} << QStringList{"", "", "", ""} << ""
                                   << "";
        QTest::newRow("gaps are skipped, every line ends")
            << QStringList{"1 Main St", "", "Springfield", "IL", "62701", ""}
            << QStringList{"Ann", "555 1234", "", ""} << "1 Main St\rSpringfield\rIL\r62701\r"
            << "Ann\rPhone: 555 1234\r";
        QTest::newRow("postcode before country")
            << QStringList{"a", "b", "c", "d", "e", "f"} << QStringList{"n", "p", "f", "e@x"} << "a\rb\rc\rd\re\rf\r"
            << "n\rPhone: p\rFax: f\re@x\r";
        QTest::newRow("e-mail alone has no label")
            << QStringList{"", "", "", "", "", ""} << QStringList{"", "", "", "me@example.com"} << ""
            << "me@example.com\r";
        // A single blank counts as a value. The address gives " \r", and a blank fax gives the
        // label, a space and the blank value: "Fax:  \r".
        QTest::newRow("blanks count as filled")
            << QStringList{" ", "", "", "", "", ""} << QStringList{"", "", " ", ""} << " \r" << "Fax:  \r";
    }

    // Copies the lists onto the record in the field order named in the data function, then builds
    // both blocks from the same record.
    void displayBlocks()
    {
        QFETCH(QStringList, address);
        QFETCH(QStringList, contact);
        QFETCH(QString, addressText);
        QFETCH(QString, contactText);
        AddressRecord a;
        a.AddressLine1 = address[0];
        a.AddressLine2 = address[1];
        a.City = address[2];
        a.State = address[3];
        a.Postcode = address[4];
        a.Country = address[5];
        a.ContactName = contact[0];
        a.PhoneNumber = contact[1];
        a.FaxNumber = contact[2];
        a.Email = contact[3];
        QCOMPARE(AddressTextBuild(a), addressText);
        QCOMPARE(ContactTextBuild(a), contactText);
    }

    // The name, with its quote marks, is passed as a parameter. The NULL contact must overwrite
    // the leftover "left over" with an empty string. AddressText is rebuilt from the loaded row,
    // giving line1 and city as two lines.
    void addressGetLoadsRowWithNulls()
    {
        CompanyDb->Execute(QStringLiteral("INSERT INTO Addresses (AddressID, AddressLine1, city, contactname) "
                                          "VALUES (?, ?, ?, NULL)"),
                           {40, QStringLiteral("O'Hara \"Yard\""), QStringLiteral("Cork")});
        CurrentAddress.ContactName = QStringLiteral("left over");
        QVERIFY(AddressGet(40));
        QCOMPARE(CurrentAddress.AddressId, 40L);
        QCOMPARE(CurrentAddress.ContactName, QString());
        QCOMPARE(CurrentAddress.AddressText, QStringLiteral("O'Hara \"Yard\"\rCork\r"));
        QCOMPARE(CurrentAddress.ContactText, QString());
    }

    // For a key that does not exist, AddressGet returns false without a message and keeps every
    // field, AddressId 5 included. It still rebuilds both texts from the kept fields, so "stale"
    // becomes "Kept\r".
    void addressGetOfMissingKeyKeepsFieldsAndRebuildsTexts()
    {
        CurrentAddress.AddressId = 5;
        CurrentAddress.City = QStringLiteral("Kept");
        CurrentAddress.Email = QStringLiteral("kept@example.com");
        CurrentAddress.AddressText = QStringLiteral("stale");
        QVERIFY(!AddressGet(9999));
        QCOMPARE(CurrentAddress.AddressId, 5L);
        QCOMPARE(CurrentAddress.AddressText, QStringLiteral("Kept\r"));
        QCOMPARE(CurrentAddress.ContactText, QStringLiteral("kept@example.com\r"));
        QVERIFY(msgs->shown.isEmpty());
    }

    // AddressId 0 opens the window for a new address. The country box holds at most 30 characters,
    // so 40 typed x's are stored as 30. After OK, the window hides, hands back the new key and
    // sets DataChanged.
    void newAddressIsStoredAndItsKeyHandedBack()
    {
        const long before = addressCount();
        FrmAddress w;
        w.AddressId = 0;
        w.show();
        type(w, "txtContactName", QStringLiteral("Seán O'Brien \"Bob\""));
        type(w, "TxtPhoneNumber", QStringLiteral("555-0101"));
        type(w, "txtAddressLine1", QStringLiteral("12 Quay's End"));
        type(w, "txtCity", QStringLiteral("Galway"));
        type(w, "TxtCountry", QString(40, QLatin1Char('x')));   // cut at 30
        click(w, "CmdOk");
        QVERIFY(!w.isVisible());
        QVERIFY(w.AddressId > 0);
        QVERIFY(w.DataChanged);
        QCOMPARE(addressCount(), before + 1);
        QVERIFY(AddressGet(w.AddressId));
        QCOMPARE(CurrentAddress.ContactName, QStringLiteral("Seán O'Brien \"Bob\""));
        QCOMPARE(CurrentAddress.AddressLine1, QStringLiteral("12 Quay's End"));
        QCOMPARE(CurrentAddress.Country, QString(30, QLatin1Char('x')));
        QCOMPARE(CurrentAddress.AddressLine2, QString());
        QCOMPARE(CurrentAddress.ContactText, QStringLiteral("Seán O'Brien \"Bob\"\rPhone: 555-0101\r"));
        QVERIFY(msgs->shown.isEmpty());
        // A level of zero shows the save did not leave a transaction open.
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
    }

    // The window loads row 41 into the boxes when shown. Only the city is retyped, so after OK the
    // same row holds the new city and the old line1, and the row count is unchanged.
    void editShowsTheRowAndStoresOnlyIt()
    {
        CompanyDb->Execute(QStringLiteral("INSERT INTO Addresses (AddressID, AddressLine1, city) VALUES (?, ?, ?)"),
                           {41, QStringLiteral("Old Road"), QStringLiteral("Old Town")});
        const long before = addressCount();
        FrmAddress w;
        w.AddressId = 41;
        w.show();
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("txtAddressLine1"))->text(), QStringLiteral("Old Road"));
        type(w, "txtCity", QStringLiteral("New Town"));
        click(w, "CmdOk");
        QCOMPARE(w.AddressId, 41L);
        QCOMPARE(addressCount(), before);
        QCOMPARE(value(QStringLiteral("SELECT city FROM Addresses WHERE AddressID = ?"), {41}).toString(),
                 QStringLiteral("New Town"));
        QCOMPARE(value(QStringLiteral("SELECT AddressLine1 FROM Addresses WHERE AddressID = ?"), {41}).toString(),
                 QStringLiteral("Old Road"));
    }

    // With no key set and nothing typed, OK stores no row, leaves AddressId at 0 and DataChanged
    // false, and shows no message.
    void okWithoutTypingStoresNothing()
    {
        const long before = addressCount();
        FrmAddress w;
        w.show();
        click(w, "CmdOk");
        QCOMPARE(w.AddressId, 0L);
        QVERIFY(!w.DataChanged);
        QCOMPARE(addressCount(), before);
        QVERIFY(msgs->shown.isEmpty());
    }

    // Key 777 has no row, so the boxes open empty. Saving then fails with one message whose prompt
    // starts "ADR005-". The typed text stays in the window, no row is created in its place, and no
    // transaction is left open.
    void deletedRowFailsToSaveAndCreatesNone()
    {
        const long before = addressCount();
        FrmAddress w;
        w.AddressId = 777;
        w.show();
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("txtCity"))->text(), QString());
        type(w, "txtCity", QStringLiteral("Nowhere"));
        click(w, "CmdOk");
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY2(msgs->last().prompt.startsWith(QLatin1String("ADR005-")), qPrintable(msgs->last().prompt));
        QVERIFY(w.isVisible());   // the window stays with what was typed
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("txtCity"))->text(), QStringLiteral("Nowhere"));
        QCOMPARE(addressCount(), before);
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
    }

    // Each row gives the answer to the save question and what must follow: whether the window
    // stays open and whether a row is stored.
    void cancelWithChangesAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<bool>("stored");
        QTest::newRow("yes stores and closes") << int(Msg::Yes) << false << true;
        QTest::newRow("no discards and closes") << int(Msg::No) << false << false;
        QTest::newRow("cancel stays") << int(Msg::Cancel) << true << false;
    }

    // Typing an e-mail makes a change, and the answer is scripted before the click so the question
    // receives it. Cancel must ask exactly one question.
    void cancelWithChangesAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, stillOpen);
        QFETCH(bool, stored);
        const long before = addressCount();
        FrmAddress w;
        w.show();
        type(w, "txtemail", QStringLiteral("it's@example.com"));
        msgs->answer(answer);
        click(w, "CmdCancel");
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("You have made changes. Do you want to save these changes?")});
        QCOMPARE(w.isVisible(), stillOpen);
        QCOMPARE(addressCount(), before + (stored ? 1 : 0));
        // When stored, the key handed back in w.AddressId finds the new row and its e-mail.
        if (stored)
            QCOMPARE(value(QStringLiteral("SELECT email FROM Addresses WHERE AddressID = ?"), {int(w.AddressId)})
                         .toString(),
                     QStringLiteral("it's@example.com"));
        w.hide();
    }

    // With nothing changed, Cancel closes at once and asks nothing.
    void cancelWithoutChangesClosesAtOnce()
    {
        FrmAddress w;
        w.show();
        click(w, "CmdCancel");
        QVERIFY(!w.isVisible());
        QVERIFY(msgs->shown.isEmpty());
    }

    // Starts at the contact-name box and follows the focus chain. Widgets that take no Tab focus,
    // such as labels, are skipped, so the Tab order must match `order` and end at the OK button.
    // The accessible names must carry each label's text, colon included.
    void labelsNameTheBoxesInReadingOrder()
    {
        FrmAddress w;
        w.show();
        const char* order[] = {"txtContactName", "TxtPhoneNumber", "txtFaxnumber", "txtemail", "txtAddressLine1",
                               "txtAddressLine2", "txtCity", "txtState", "TxtPostcode", "TxtCountry", "CmdOk"};
        QWidget* at = w.findChild<QWidget*>(QString::fromLatin1(order[0]));
        QCOMPARE(static_cast<QLineEdit*>(at)->accessibleName(), QStringLiteral("Contact Name:"));
        for (std::size_t i = 1; i < std::size(order); ++i) {
            at = at->nextInFocusChain();
            while (!(at->focusPolicy() & Qt::TabFocus))
                at = at->nextInFocusChain();
            QCOMPARE(at->objectName(), QString::fromLatin1(order[i]));
        }
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("TxtPostcode"))->accessibleName(),
                 QStringLiteral("Post/Zip Code:"));
        // Only when this environment variable is set, the window is saved as an image in the
        // folder the variable names, under a fixed title.
        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS")) {
            w.setWindowTitle(QStringLiteral("My Company - Address"));
            w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/FrmAddress.png"));
        }
    }
};

TAVREL_TEST(TestAddress)
#include "tst_address.moc"
