// The customer window driven as a user works it: typing, OK, the look-ups, deleting.
#include "MasterdataTestSupport.h"
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/Address.h"
#include "masterdata/Customers.h"
#include "masterdata/frmCustomers.h"
#include "platform/MessageService.h"
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
// Inserts a customer straight into the Customers table with a fixed credit limit of 100 and a
// discount of 5, which is why untouched rows later read "...|100|5|||". It returns the key that
// Update() gives back, and the tests pass that key to CustomerPick and as a SQL parameter.
qlonglong addCustomer(const QString& ref, const QString& name)
{
    auto rs = CompanyDb->OpenRecordset(QStringLiteral("Customers"), dbOpenTable);
    rs->AddNew();
    rs->SetField(QStringLiteral("CustomerRef"), ref);
    rs->SetField(QStringLiteral("CustomerName"), name);
    rs->SetField(QStringLiteral("CreditLimit"), 100.0);
    rs->SetField(QStringLiteral("Discount"), 5.0);
    const qlonglong id = rs->Update();
    CustomersView->Requery();   // as the pick list does before it offers a customer
    return id;
}

// Every customer row as "ref|name|limit|discount|billing|shipping|term", by key.
QStringList customerRows()
{
    QStringList rows;
    auto rs = CompanyDb->OpenRecordset(
        QStringLiteral("SELECT CustomerRef, CustomerName, CreditLimit, Discount, BillingAddressId, ShippingAddressId, "
                       "Ptermid FROM Customers ORDER BY CustomerId"),
        dbOpenSnapshot);
    // Reads every row of the snapshot, so with no customers the result is an empty list and a size
    // of 0.
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList f;
        // Seven is the number of columns in the SELECT list. A NULL address id or term turns into
        // empty text, so a customer without addresses or a term ends in "|||".
        for (int i = 0; i < 7; ++i)
            f << rs->Field(i).toString();
        rows << f.join(QLatin1Char('|'));
    }
    return rows;
}

using ModalDriver::click;
using ModalDriver::type;
using ModalDriver::box;
using ModalDriver::whileShown;
}

// Each test gets a fresh temporary folder, a recorder for scripted message replies and an opened
// company from init(), and cleanup() takes them down again. The window is driven through the
// ModalDriver helpers while it is shown.
class TestCustomerWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Collects each message the window shows and hands back the answers queued with answer().
    // Tests read it through prompts(), shown and last().
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    // The folder must exist before openCompany places the company in it. CurrentCustomer is reset
    // to an empty record so that no test starts with a customer left over from the one before.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        CurrentCustomer = CustomerRecord();
    }

    // The company databases are closed before the folder holding their files is removed.
    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // Inserting 70 sevens shows each box's length limit, because insert() is cut at maxLength:
    // txtDiscount keeps 5 characters and txtCustomerName keeps 50. The accessible name of each box
    // must equal its label caption.
    void controlsAndCaptions()
    {
        frmCustomers w;
        const struct
        {
            const char* name;
            const char* label;
            int maxLength;
        } boxes[] = {{"txtCustomerName", "Customer Name:", 50},
                     {"txtCustomerRef", "Customer Reference:", 12},
                     {"txtCreditLimit", "Credit Limit:", 12},
                     {"txtDiscount", "Discount%:", 5}};
        for (const auto& b : boxes) {
            QLineEdit* e = box(w, b.name);
            QVERIFY2(e, b.name);
            e->insert(QString(70, QLatin1Char('7')));   // typed or pasted: cut at the limit
            QCOMPARE(e->text().size(), b.maxLength);
            QCOMPARE(e->accessibleName(), QString::fromLatin1(b.label));
        }
        // Reading order: each Tab goes to the next control.
        const char* order[] = {"txtCustomerName", "txtCustomerRef", "CmdDefault",     "CmdPterms",
                               "txtCreditLimit",  "txtDiscount",    "CmdBilladdress", "CmdShipAddress", "CmdHistory",
                               "CmdOk"};
        // For each pair of neighbouring controls, the loop walks the focus chain from the earlier
        // one and skips widgets that take no Tab focus. The first widget that does take Tab focus
        // must carry the next name. The walk stops if it comes back round to where it started.
        for (std::size_t i = 1; i < std::size(order); ++i) {
            QWidget* from = w.findChild<QWidget*>(QString::fromLatin1(order[i - 1]));
            QVERIFY2(from, order[i - 1]);
            QWidget* next = from->nextInFocusChain();
            while (next != from && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            QCOMPARE(next->objectName(), QString::fromLatin1(order[i]));
        }
        // Enter presses OK, because OK is the default button.
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("CmdOk"))->isDefault());

        // Runs only when the shots variable names a folder. The address editor is replaced by a
        // lambda that returns a fixed address, so pressing Billing fills the labels without
        // opening a dialog before the window is grabbed.
        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS")) {
            const QString shots = qEnvironmentVariable("TAVREL_TEST_SHOTS");
            w.editAddress = [](long, const QString&) {
                AddressRecord a;
                a.AddressLine1 = QStringLiteral("12 Harbour Road");
                a.City = QStringLiteral("Portsmouth");
                a.Postcode = QStringLiteral("PO1 3AB");
                a.ContactName = QStringLiteral("Ann O'Hara");
                a.PhoneNumber = QStringLiteral("023 9283 0000");
                return AddressWrite(a);
            };
            whileShown(
                w,
                [&] {
                    type(w, "txtCustomerName", QStringLiteral("Acme Tools and Hardware Ltd"));
                    click(w, "CmdDefault");
                    click(w, "CmdBilladdress");
                    // With a scale factor set, the file name gets "-x2", so the scaled picture
                    // does not overwrite the unscaled one.
                    const QString suffix = qEnvironmentVariable("QT_SCALE_FACTOR").isEmpty() ? QString()
                                                                                           : QStringLiteral("-x2");
                    QVERIFY(w.grab().save(shots + QStringLiteral("/customers") + suffix + QStringLiteral(".png")));
                    // Queues No for the question about unsaved changes, so leaving the filled-in
                    // new customer stores nothing.
                    msgs->answer(Msg::No);
                },
                [&] { w.CustomerNew(); });
        }
    }

    // Each row gives the four typed values, the messages expected in the order they are shown, and
    // the widget that should hold the focus afterwards. In "no reference" the amounts are "x", yet
    // only one message appears, which shows the reference check stops validation before the amount
    // checks run.
    void validationMessagesInOrder_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("focus");

        QTest::newRow("no reference") << "" << "" << "x" << "x"
                                      << QStringList{"You must enter a unique Customer Reference"} << "txtCustomerRef";
        QTest::newRow("blank reference") << "   " << "Acme" << "1" << "1"
                                         << QStringList{"You must enter a unique Customer Reference"} << "txtCustomerRef";
        QTest::newRow("no name") << "ACME" << "  " << "x" << "x" << QStringList{"You must enter a Customer Name"}
                                 << "txtCustomerName";
        // "o'taken" collides with the "O'TAKEN" added in the test body. This holds because the
        // reference box turns typing into upper case, and the quote in it must not break the
        // uniqueness look-up.
        QTest::newRow("reference of another customer")
            << "o'taken" << "Acme" << "x" << "x" << QStringList{"Customer Reference must be a unique value"}
            << "txtCustomerRef";
        QTest::newRow("discount over 100") << "ACME" << "Acme" << "1" << "101"
                                           << QStringList{"Percentage value cannot exceed %100"} << "txtDiscount";
        QTest::newRow("negative limit") << "ACME" << "Acme" << "-5" << "1"
                                        << QStringList{"Value cannot be less than 0"} << "txtCreditLimit";
        // When both amounts are wrong, the discount message comes first and the limit message
        // second, but the focus ends on the credit limit box.
        QTest::newRow("both amounts, focus on the limit")
            << "ACME" << "Acme" << "-5" << "-1"
            << QStringList{"Percentage value cannot be less than 0", "Value cannot be less than 0"}
            << "txtCreditLimit";
    }

    void validationMessagesInOrder()
    {
        QFETCH(QString, ref);
        QFETCH(QString, name);
        QFETCH(QString, limit);
        QFETCH(QString, discount);
        QFETCH(QStringList, messages);
        QFETCH(QString, focus);
        // Another customer exists so the uniqueness check has something to collide with. The rows
        // are captured beforehand to prove that a refused OK changes none of them.
        addCustomer(QStringLiteral("O'TAKEN"), QStringLiteral("Other"));
        const QStringList before = customerRows();

        frmCustomers w;
        QString focused;
        // The second callable opens the window (CustomerNew here, CustomerPick elsewhere), and the
        // first drives it while it is up.
        whileShown(
            w,
            [&] {
                type(w, "txtCustomerRef", ref);
                type(w, "txtCustomerName", name);
                type(w, "txtCreditLimit", limit);
                type(w, "txtDiscount", discount);
                // Messages raised while typing are dropped, so only those from OK are compared.
                msgs->clear();
                click(w, "CmdOk");
                // A refused OK leaves the window open.
                QVERIFY(w.isVisible());
                focused = w.focusWidget() ? w.focusWidget()->objectName() : QString();
                msgs->answer(Msg::No);
            },
            [&] { w.CustomerNew(); });
        QStringList shown = msgs->prompts();
        // The save question comes from closing the window, not from validation, so it is removed
        // before the messages are compared.
        shown.removeAll(QStringLiteral("You have made changes. Do you want to save these changes?"));
        QCOMPARE(shown, messages);
        QCOMPARE(focused, focus);
        QCOMPARE(customerRows(), before);
    }

    void newCustomerIsStoredWithTermAndAddresses()
    {
        // Term 8 must exist so that the picked term can be shown in LblPterm and stored as
        // Ptermid.
        CompanyDb->Execute(QStringLiteral("INSERT INTO PaymentTerms (PtermId, PaymentTerm) VALUES (8, '30 days')"));
        frmCustomers w;
        // The term picker is replaced by a lambda that chooses term 8 without a dialog and returns
        // true as if the user had confirmed.
        w.pickPaymentTerm = [](long& id, QString& text) {
            id = 8;
            text = QStringLiteral("30 days");
            return true;
        };
        QStringList captions;
        // Records each caption it is asked with, and writes an address whose first line depends on
        // whether the caption ends in "Billing Address".
        w.editAddress = [&](long id, const QString& caption) {
            captions << caption;
            AddressRecord a;
            a.AddressId = id;
            a.AddressLine1 = caption.endsWith(QLatin1String("Billing Address")) ? QStringLiteral("1 High St")
                                                                                 : QStringLiteral("2 Dock Rd");
            return AddressWrite(a);
        };
        whileShown(
            w,
            [&] {
                QCOMPARE(w.windowTitle(), QStringLiteral("Customer - New Customer"));
                type(w, "txtCustomerName", QStringLiteral(" O'Hara \"Big\" Ltd"));
                type(w, "txtCustomerRef", QStringLiteral("  o'hara"));
                QCOMPARE(box(w, "txtCustomerRef")->text(), QStringLiteral("  O'HARA"));
                type(w, "txtCreditLimit", QStringLiteral("2500.5"));
                type(w, "txtDiscount", QStringLiteral("12.5"));
                click(w, "CmdPterms");
                QCOMPARE(w.findChild<QLabel*>(QStringLiteral("LblPterm"))->text(), QStringLiteral("30 days"));
                click(w, "CmdBilladdress");
                click(w, "CmdShipAddress");
                QVERIFY(w.findChild<QLabel*>(QStringLiteral("LblBillingAddress"))->text().contains(
                    QLatin1String("1 High St")));
                QVERIFY(w.findChild<QLabel*>(QStringLiteral("lblShippingAddress"))->text().contains(
                    QLatin1String("2 Dock Rd")));
                click(w, "CmdOk");
                QVERIFY(!w.isVisible());
            },
            [&] { w.CustomerNew(); });
        // A valid new customer is saved with no message at all.
        QCOMPARE(msgs->prompts(), QStringList());
        // The captions use the trimmed name: " O'Hara \"Big\" Ltd" becomes "O'Hara \"Big\" Ltd -
        // Billing Address".
        QCOMPARE(captions, (QStringList{QStringLiteral("O'Hara \"Big\" Ltd - Billing Address"),
                                        QStringLiteral("O'Hara \"Big\" Ltd - Shipping Address")}));
        const QStringList rows = customerRows();
        QCOMPARE(rows.size(), 1);
        // The reference is stored trimmed, while the name keeps its leading space. The limit
        // 2500.5 and discount 12.5 are stored as typed, and the row ends with term 8.
        QVERIFY2(rows[0].startsWith(QLatin1String("O'HARA| O'Hara \"Big\" Ltd|2500.5|12.5|")), qPrintable(rows[0]));
        QVERIFY2(rows[0].endsWith(QLatin1String("|8")), qPrintable(rows[0]));
        // The shipping id of the new customer must point at the "2 Dock Rd" row written by the
        // second address call.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT a.AddressLine1 FROM Customers c JOIN Addresses a "
                                                      "ON a.AddressID = c.ShippingAddressId")),
                 QVariant(QStringLiteral("2 Dock Rd")));
        // DataChanged stays set after the window closes, so a caller can tell that a customer was
        // stored.
        QVERIFY(w.DataChanged);
    }

    // Each row gives the typed limit, the number expected in the database, and the box text when
    // the customer is opened again. "12345678.99" comes back as "12,345,678.99", which is 13
    // characters, one more than the 12 the box accepts when typed.
    void amountsAreStoredWhole_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");   // when the customer is opened again
        QTest::newRow("ten digits") << "1234567890" << 1234567890.0 << "1,234,567,890.00";
        QTest::newRow("cents of a large limit") << "12345678.99" << 12345678.99 << "12,345,678.99";
        QTest::newRow("largest accepted") << "2147483647.4" << 2147483647.4 << "2,147,483,647.40";
    }

    // The formatted limit is longer than what may be typed: it is kept whole, also when the
    // customer is opened and saved again.
    void amountsAreStoredWhole()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        // The customer is made through addCustomer so that CustomerPick can open it by key.
        const qlonglong id = addCustomer(QStringLiteral("ACME"), QStringLiteral("Acme"));
        const auto limit = [id] {
            return MasterdataTest::value(QStringLiteral("SELECT CreditLimit FROM Customers WHERE CustomerId = ?"), {id})
                .toDouble();
        };
        frmCustomers first;
        whileShown(
            first,
            [&] {
                type(first, "txtCreditLimit", typed);
                click(first, "CmdOk");
            },
            [&] { first.CustomerPick(long(id)); });
        // The first save stores exactly the typed number, with nothing cut off.
        QCOMPARE(limit(), stored);

        // Refreshes the customers view, as addCustomer does, so the second window reads the limit
        // just saved.
        CustomersView->Requery();
        frmCustomers again;
        QString reopened;
        whileShown(
            again,
            [&] {
                // The text is read before OK, in the grouped two-decimal form the window shows.
                reopened = box(again, "txtCreditLimit")->text();
                click(again, "CmdOk");
            },
            [&] { again.CustomerPick(long(id)); });
        QCOMPARE(reopened, shown);
        // Saving the longer formatted text unchanged keeps the stored number. For example,
        // "2,147,483,647.40" has 16 characters and still comes back as 2147483647.4.
        QCOMPARE(limit(), stored);
        QCOMPARE(msgs->prompts(), QStringList());
    }

    // Filled address blocks neither widen nor lengthen the window.
    void windowKeepsItsSizeWithAddresses()
    {
        // Every address field is filled with 30 Ws, long enough to widen a label that is allowed
        // to grow.
        frmCustomers w;
        w.editAddress = [](long, const QString&) {
            AddressRecord a;
            for (QString* f : {&a.AddressLine1, &a.AddressLine2, &a.City, &a.State, &a.Postcode, &a.Country,
                               &a.ContactName, &a.PhoneNumber, &a.FaxNumber, &a.Email})
                *f = QString(30, QLatin1Char('W'));
            return AddressWrite(a);
        };
        QSize before;
        QSize after;
        whileShown(
            w,
            [&] {
                before = w.size();
                click(w, "CmdBilladdress");
                click(w, "CmdShipAddress");
                QVERIFY(w.findChild<QLabel*>(QStringLiteral("LblBillingContact"))->text().startsWith(QLatin1Char('W')));
                // Lay out again from the inside out, as the event loop would.
                for (QWidget* part : w.findChildren<QWidget*>()) {
                    if (part->layout())
                        part->layout()->activate();
                }
                w.layout()->activate();
                after = w.size();
                msgs->answer(Msg::No);
            },
            [&] { w.CustomerNew(); });
        // The size taken after the forced layout pass must equal the size before the addresses
        // were filled in.
        QCOMPARE(after, before);
    }

    // An address whose row is gone shows as empty, not as the address read before it.
    void missingAddressShowsEmpty()
    {
        // An address is written and read back first, so there is an earlier address whose text
        // could linger in the labels.
        AddressRecord other;
        other.AddressLine1 = QStringLiteral("9 Elsewhere");
        other.ContactName = QStringLiteral("Someone Else");
        QVERIFY(AddressGet(AddressWrite(other)));
        const qlonglong id = addCustomer(QStringLiteral("ACME"), QStringLiteral("Acme"));
        // Points the billing address at an id other than the one just written.
        CompanyDb->Execute(QStringLiteral("UPDATE Customers SET BillingAddressId = 4711 WHERE CustomerId = ?"), {id});
        CustomersView->Requery();
        frmCustomers w;
        QStringList shown;
        whileShown(
            w,
            [&] {
                for (const char* name : {"LblBillingAddress", "LblBillingContact"})
                    shown << w.findChild<QLabel*>(QString::fromLatin1(name))->text();
            },
            [&] { w.CustomerPick(long(id)); });
        // Both the billing address label and the billing contact label must be empty.
        QCOMPARE(shown, (QStringList{QString(), QString()}));
    }

    // A reference whose uniqueness cannot be counted is not taken for a free one.
    void uncountedReferenceIsRefused()
    {
        // setText fills the boxes without typing; all four values pass their own checks, so only
        // the reference count can fail.
        frmCustomers w;
        box(w, "txtCustomerRef")->setText(QStringLiteral("ACME"));
        box(w, "txtCustomerName")->setText(QStringLiteral("Acme"));
        box(w, "txtCreditLimit")->setText(QStringLiteral("0"));
        box(w, "txtDiscount")->setText(QStringLiteral("0"));
        // After the rename, the counting query on CustomerRef cannot run.
        CompanyDb->Execute(QStringLiteral("ALTER TABLE Customers RENAME COLUMN CustomerRef TO Reference"));
        QVERIFY(!w.CustomerValidate());
        // Exactly one message is shown, and its title ends in " RecordCount", the step that
        // failed.
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY(msgs->last().title.endsWith(QLatin1String(" RecordCount")));
    }

    // The edited customer sits between two others, which shows the update rewrites that row in
    // place and leaves its neighbours alone.
    void existingCustomerIsUpdatedInPlace()
    {
        addCustomer(QStringLiteral("FIRST"), QStringLiteral("First"));
        const qlonglong id = addCustomer(QStringLiteral("ACME"), QStringLiteral("Acme"));
        addCustomer(QStringLiteral("LAST"), QStringLiteral("Last"));
        frmCustomers w;
        whileShown(
            w,
            [&] {
                QCOMPARE(w.windowTitle(), QStringLiteral("Customer - Acme"));
                // The stored limit 100 is shown as "100.00", while the discount 5 is shown as "5".
                QCOMPARE(box(w, "txtCreditLimit")->text(), QStringLiteral("100.00"));
                QCOMPARE(box(w, "txtDiscount")->text(), QStringLiteral("5"));
                                type(w, "txtCustomerName", QStringLiteral("Acme \"New\""));
                click(w, "CmdOk");
            },
            [&] { w.CustomerPick(long(id)); });
        QCOMPARE(msgs->prompts(), QStringList());
        // Rows are ordered by key, so an unchanged order means no row was re-added; only the
        // middle name differs.
        QCOMPARE(customerRows(), (QStringList{QStringLiteral("FIRST|First|100|5|||"),
                                              QStringLiteral("ACME|Acme \"New\"|100|5|||"),
                                              QStringLiteral("LAST|Last|100|5|||")}));
    }

    void customerDeletedMeanwhileIsNotWritten()
    {
        addCustomer(QStringLiteral("FIRST"), QStringLiteral("First"));
        const qlonglong id = addCustomer(QStringLiteral("ACME"), QStringLiteral("Acme"));
        addCustomer(QStringLiteral("LAST"), QStringLiteral("Last"));
        frmCustomers w;
        bool stayedOpen = false;
        whileShown(
            w,
            [&] {
                // The row is removed behind the open window, before anything is typed.
                CompanyDb->Execute(QStringLiteral("DELETE FROM Customers WHERE CustomerId = ?"), {id});
                type(w, "txtCustomerName", QStringLiteral("Acme New"));
                click(w, "CmdOk");
                stayedOpen = w.isVisible();
                msgs->answer(Msg::No);
            },
            [&] { w.CustomerPick(long(id)); });
        // The window stays open, the first message says nothing was saved, the deleted customer is
        // not written back, and no transaction is left open.
        QVERIFY(stayedOpen);
        QCOMPARE(msgs->prompts().value(0),
                 QStringLiteral("This customer no longer exists, so your changes were not saved."));
        QCOMPARE(customerRows(), (QStringList{QStringLiteral("FIRST|First|100|5|||"),
                                              QStringLiteral("LAST|Last|100|5|||")}));
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
    }

    // "invoices" chooses the setup: no invoice, one invoice for the customer, or an Invoices table
    // renamed so the count fails. An answer of 0 queues nothing, because the invoice refusal is
    // not a question.
    void deleteRules_data()
    {
        QTest::addColumn<QString>("invoices");   // "none", "one", "unreadable"
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("with invoices") << "one" << 0 << "You can't delete customers who have invoices" << false;
        QTest::newRow("yes") << "none" << int(Msg::Yes) << "Are you sure you want to delete this customer ?" << true;
        QTest::newRow("no") << "none" << int(Msg::No) << "Are you sure you want to delete this customer ?" << false;
        // The expected message is empty here; the test then only checks that the error text names
        // the Invoices table.
        QTest::newRow("count unreadable") << "unreadable" << int(Msg::Yes) << "" << false;
    }

    void deleteRules()
    {
        QFETCH(QString, invoices);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        const qlonglong id = addCustomer(QStringLiteral("O'HARA"), QStringLiteral("O'Hara"));
        if (invoices == QLatin1String("one"))
            CompanyDb->Execute(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId) VALUES (1, ?)"), {id});
        if (invoices == QLatin1String("unreadable"))
            CompanyDb->Execute(QStringLiteral("ALTER TABLE Invoices RENAME TO InvoicesGone"));
        frmCustomers w;
        if (answer)
            msgs->answer(answer);
        // CustomerDelete reports whether the row went. Every row shows exactly one message,
        // whether it is a question, a refusal or an error.
        QCOMPARE(w.CustomerDelete(long(id)), deleted);
        QCOMPARE(msgs->shown.size(), 1);
        if (!message.isEmpty())
            QCOMPARE(msgs->last().prompt, message);
        else
            QVERIFY2(msgs->last().prompt.contains(QLatin1String("Invoices")), qPrintable(msgs->last().prompt));
        // DataChanged and the number of customer rows both follow the deletion: 0 rows when
        // deleted, 1 when kept.
        QCOMPARE(w.DataChanged, deleted);
        QCOMPARE(customerRows().size(), deleted ? 0 : 1);
    }
};

TAVREL_TEST(TestCustomerWindow)
#include "tst_customerwindow.moc"
