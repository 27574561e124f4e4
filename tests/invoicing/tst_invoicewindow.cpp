// The invoice window driven as a user works it: picking a customer, typing lines, saving,
// reopening, the checks before saving, and deleting from the invoice list.
#include "InvoiceWindowDriver.h"
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/FrmInvoices.h"
#include "invoicing/InvoiceLineGrid.h"
#include "invoicing/InvoiceOpeners.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/FrmPick.h"
#include "masterdata/MasterdataTestSupport.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "shell/Openers.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <memory>

using InvoiceWindowDriver::action;
using InvoiceWindowDriver::addLine;
using InvoiceWindowDriver::label;
using InvoiceWindowDriver::typeLine;
using ModalDriver::retype;
using ModalDriver::box;
using ModalDriver::whileShown;

namespace {
using MasterdataTest::insert;

// Returns the text of the status-bar label whose object name is key, such as "ROWS" or "ACTION".
QString panel(FrmInvoices& w, const char* key)
{
    return w.findChild<QStatusBar*>()->findChild<QLabel*>(QString::fromLatin1(key))->text();
}

// Unlike the store tests' helper, a Null quantity reads "null", the quantity and price come
// through QVariant::toString, and taxable is 1 or 0, as in "Leaflets|3|19.99|1".
QStringList storedLines(qlonglong invoiceId)
{
    QStringList out;
    auto rs = CompanyDb->OpenRecordset(
        QStringLiteral("SELECT InvoiceLine, Quantity, UnitPrice, taxable FROM [Invoice Details] WHERE InvoiceId = ? "
                       "ORDER BY InvoiceDetailId"),
        dbOpenSnapshot, dbReadOnly, {invoiceId});
    for (; !rs->Eof(); rs->MoveNext())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(rs->Field(0).toString(), rs->Field(1).isNull() ? QStringLiteral("null") : rs->Field(1).toString(),
                        rs->Field(2).toString(), QString::number(rs->Field(3).toInt()));
    return out;
}

// Counts every invoice row, whichever window or list wrote it.
qlonglong invoiceCount() { return MasterdataTest::value(QStringLiteral("SELECT COUNT(*) FROM Invoices")).toLongLong(); }
}

// Drives FrmInvoices and the invoice list through their actions, keys and boxes. It checks both
// what the user sees and what ends up in the company database.
class TestInvoiceWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;
    // Id of the "OHARA" customer inserted by init, picked by every window through prepare.
    qlonglong customer = 0;

    // A window whose look-ups pick the test customer and nothing else.
    void prepare(FrmInvoices& w, long customerId = -1)
    {
        // A customerId of -1 means the customer from init. Any other id is passed on, so a test
        // could make the look-ups pick someone else.
        InvoiceWindowDriver::lookUpsPick(w, customerId == -1 ? long(customer) : customerId);
    }

    // Stores an invoice as a user would and returns its id.
    qlonglong saveNew(const std::function<void(FrmInvoices&)>& lines)
    {
        // A whole new-invoice save done through the driver. The largest InvoiceId is taken as its
        // id, which holds while nothing else inserts invoices meanwhile.
        InvoiceWindowDriver::saveNew(long(customer), lines);
        return MasterdataTest::value(QStringLiteral("SELECT MAX(InvoiceId) FROM Invoices")).toLongLong();
    }

private slots:
    // Installed once for all tests, so the invoice list's Update action opens FrmInvoices.
    void initTestCase()
    {
        // The invoice list opens the real editor, as in the program.
        InvoiceOpeners::install();
    }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        // GST at 10% gives the caption "&Calculate GST at 10%" and the label "GST:" that
        // newInvoiceIsStoredAndReopened expects.
        CompanyDetails.TaxHeading = QStringLiteral("GST");
        CompanyDetails.SalesTaxRate = 10;
        CompanyDetails.NextInvoiceNumber = 1001;
        SaveCompanyDetails();
        // Payment term 3 is inserted before the customer that refers to it, so the customer's
        // terms can be shown as "30 days".
        CompanyDb->Execute(QStringLiteral("INSERT INTO PaymentTerms (PtermId, PaymentTerm) VALUES (3, '30 days')"));
        // The name holds an apostrophe and quotes, to check that titles and labels show it
        // unchanged. Credit limit and discount start at 0, so the tests get undiscounted totals
        // unless they change them.
        customer = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName, CreditLimit, Discount, Ptermid) "
                                         "VALUES (?, ?, ?, ?, 3)"),
                          {QStringLiteral("OHARA"), QStringLiteral("O'Hara \"Print\" Ltd"), 0.0, 0.0});
        // Requeried so the customer look-up sees the new row.
        CustomersView->Requery();
    }

    void cleanup()
    {
        // The databases are closed before the temporary directory is removed.
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void newInvoiceIsStoredAndReopened()
    {
        // Set before the window opens, so picking the customer brings a 10% discount and a
        // $5,000.00 limit.
        CompanyDb->Execute(QStringLiteral("UPDATE Customers SET Discount = 10, CreditLimit = 5000 WHERE CustomerId = ?"),
                           {customer});
        CustomersView->Requery();
        FrmInvoices w;
        prepare(w);
        // The second lambda opens a new invoice and the first drives the window while it is shown.
        whileShown(
            w,
            [&] {
                // A new invoice's title has two spaces before "New Invoice".
                QCOMPARE(w.windowTitle(), QStringLiteral("Invoice -  New Invoice"));
                QCOMPARE(box(w, "TxtInvoiceNumber")->text(), QStringLiteral("1001"));
                QCOMPARE(box(w, "TxtInvoiceDate")->text(), Formats::entryDate(QDate::currentDate()));
                auto* tax = w.findChild<QCheckBox*>(QStringLiteral("ChkCalcTax"));
                QVERIFY(tax->isChecked());
                QCOMPARE(tax->text(), QStringLiteral("&Calculate GST at 10%"));
                QCOMPARE(label(w, "LblTax"), QStringLiteral("GST:"));
                QVERIFY(action(w, "MnuSave")->isEnabled());
                // Printing needs a saved invoice, so it is off until the first save.
                QVERIFY(!action(w, "MnuPrint")->isEnabled());

                action(w, "MnuPickaCustomer")->trigger();
                QCOMPARE(label(w, "LblCustomerName"), QStringLiteral("O'Hara \"Print\" Ltd"));
                QCOMPARE(label(w, "LblPaymentTerms"), QStringLiteral("30 days"));
                QCOMPARE(label(w, "LblCreditLimit"), QStringLiteral("$5,000.00"));
                QCOMPARE(box(w, "txtDiscount")->text(), QStringLiteral("10"));

                // 3 × 19.99 = 59.97, less the 10% discount = 53.973, shown as $53.97. The line is
                // taxable.
                typeLine(w, QStringLiteral("Leaflets, 'A5'"), QStringLiteral("3"), QStringLiteral("19.99"),
                         QStringLiteral("y"));
                // An empty quantity counts as one unit: 40 less 10% = $36.00. The line is untaxed.
                addLine(w, QStringLiteral("Delivery"), QString(), QStringLiteral("40"), QStringLiteral("n"));
                QCOMPARE(w.grid()->cell(0, InvoiceLineGrid::LineTotal), QStringLiteral("$53.97"));
                QCOMPARE(w.grid()->cell(1, InvoiceLineGrid::LineTotal), QStringLiteral("$36.00"));
                // Sub total 53.97 + 36.00 = 89.97. Tax is 10% of the taxable 53.97 = 5.397, shown
                // as $5.40. The total is 89.97 + 5.40 = 95.37.
                QCOMPARE(label(w, "LblSubTotal"), QStringLiteral("$89.97"));
                QCOMPARE(label(w, "LblTotaltax"), QStringLiteral("$5.40"));
                QCOMPARE(label(w, "LblInvoiceTotal"), QStringLiteral("$95.37"));
                QCOMPARE(panel(w, "ROWS"), QStringLiteral("Line 2 of 2"));

                // The proposed 1001 is replaced with 5000; the counter still moves to 1002 on
                // save.
                retype(box(w, "TxtInvoiceNumber"), QStringLiteral("5000"));
                action(w, "MnuSave")->trigger();
                QCOMPARE(msgs->prompts(), QStringList());
                QCOMPARE(w.windowTitle(), QStringLiteral("Invoice - 5000 O'Hara \"Print\" Ltd"));
                QVERIFY(!action(w, "MnuSave")->isEnabled());
                QVERIFY(action(w, "MnuPrint")->isEnabled());
                QVERIFY(action(w, "MnuPrintPreview")->isEnabled());
                // After the save the window shows the invoice as reloaded, so Print and Print
                // Preview come on.
                QCOMPARE(panel(w, "ACTION"), QStringLiteral("OPENED"));
                // Print and Print Preview ask for the saved invoice by its id.
                QList<QPair<QString, long>> asked;
                // Both openers are replaced by recorders that capture the local list.
                for (const QString& name : {Openers::kDocumentPrint, Openers::kDocumentPreview})
                    Openers::set(name, [&asked, name](QWidget*, long id) {
                        asked.append({name, id});
                        return false;
                    });
                action(w, "MnuPrint")->trigger();
                action(w, "MnuPrintPreview")->trigger();
                // Emptied again at once, so no later call reaches a lambda holding a reference to
                // the local list.
                Openers::set(Openers::kDocumentPrint, {});
                Openers::set(Openers::kDocumentPreview, {});
                const long saved = long(MasterdataTest::value(QStringLiteral("SELECT InvoiceId FROM Invoices")).toLongLong());
                QCOMPARE(asked, (QList<QPair<QString, long>>{{Openers::kDocumentPrint, saved}, {Openers::kDocumentPreview, saved}}));
                // Reloaded from the database: the empty quantity is empty again.
                QCOMPARE(w.grid()->cell(1, InvoiceLineGrid::Quantity), QString());
                QCOMPARE(w.grid()->cell(1, InvoiceLineGrid::Text), QStringLiteral("Delivery"));

                // The first line is edited after the reload. Any change sets the ACTION panel to
                // CHANGED and turns printing off until saved again.
                retype(w.grid()->editBox(InvoiceLineGrid::Text), QStringLiteral("Leaflets"));
                QCOMPARE(panel(w, "ACTION"), QStringLiteral("CHANGED"));
                QVERIFY(!action(w, "MnuPrint")->isEnabled());
                QVERIFY(!action(w, "MnuPrintPreview")->isEnabled());
                // The second save rewrites the same invoice instead of adding another.
                action(w, "MnuSave")->trigger();
            },
            [&] { w.InvoiceNew(); });
        // DataChanged stays true after the window is gone, because it saved.
        QVERIFY(w.DataChanged);
        // One invoice, since the second save updated the first.
        QCOMPARE(invoiceCount(), 1LL);
        const qlonglong id = MasterdataTest::value(QStringLiteral("SELECT InvoiceId FROM Invoices")).toLongLong();
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT InvoiceNumber FROM Invoices")).toDouble(), 5000.0);
        // Only the first save took a number: 1001 becomes 1002 although the invoice is 5000.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble(), 1002.0);
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT Discount FROM Invoices")).toDouble(), 10.0);
        // The renamed first line replaced the old one, and the empty quantity was stored as Null.
        QCOMPARE(storedLines(id), (QStringList{QStringLiteral("Leaflets|3|19.99|1"), QStringLiteral("Delivery|null|40|0")}));
    }

    void closingNewInvoiceAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<qlonglong>("stored");
        // No closes without saving, Cancel keeps the window open, and Yes saves first, leaving one
        // invoice.
        QTest::newRow("no") << int(Msg::No) << true << 0LL;
        QTest::newRow("cancel") << int(Msg::Cancel) << false << 0LL;
        QTest::newRow("yes saves") << int(Msg::Yes) << true << 1LL;
    }

    void closingNewInvoiceAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(qlonglong, stored);
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                action(w, "MnuPickaCustomer")->trigger();
                typeLine(w, QStringLiteral("Design"), QStringLiteral("2"), QStringLiteral("50"), QStringLiteral("Y"));
                // The answer is scripted before Close, so the closing question receives it.
                msgs->answer(answer);
                action(w, "MnuClose")->trigger();
                QCOMPARE(msgs->prompts().value(0),
                         QStringLiteral("You have made changes. Do you want to save these changes?"));
                QCOMPARE(!w.isVisible(), closed);
            },
            [&] { w.InvoiceNew(); });
        QCOMPARE(invoiceCount(), stored);
    }

    void figuresOnScreen_data()
    {
        QTest::addColumn<QStringList>("lines");   // "text|quantity|price|tax"
        QTest::addColumn<bool>("taxBox");
        QTest::addColumn<QStringList>("totals");  // sub total, tax, invoice total
        QTest::addColumn<bool>("red");
        // 100 taxable plus 50 untaxed: the sub total is 150, tax is 10% of 100 = 10, and the total
        // is 160. The init customer has no discount.
        QTest::newRow("taxable and not") << QStringList{"Print|1|100|Y", "Fold|1|50|N"} << true
                                         << QStringList{"$150.00", "$10.00", "$160.00"} << false;
        QTest::newRow("box unchecked") << QStringList{"Print|1|100|Y"} << false
                                       << QStringList{"$100.00", "$0.00", "$100.00"} << false;
        QTest::newRow("only untaxed") << QStringList{"Fold|2|25|N"} << true
                                      << QStringList{"$50.00", "$0.00", "$50.00"} << false;
        // -20 + 5 = -15; tax is 10% of -15 = -1.50; the total is -16.50, and only this negative
        // total is shown in red.
        QTest::newRow("credit") << QStringList{"Refund|1|-20|Y", "Fee|1|5|Y"} << true
                                << QStringList{"-$15.00", "-$1.50", "-$16.50"} << true;
        // Quantity 0 and no quantity each count as one: 40 + 40 = 80.
        QTest::newRow("zero and no quantity count one") << QStringList{"A|0|40|N", "B||40|N"} << true
                                                        << QStringList{"$80.00", "$0.00", "$80.00"} << false;
        // 10^15 × 1 + 9,999,999,999,999 = 1,009,999,999,999,999. This is below 2^53, so a double
        // holds it exactly and the screen must show every digit.
        QTest::newRow("huge") << QStringList{"Big|1000000000000000|1|N", "Dear|1|9999999999999|N"} << true
                              << QStringList{"$1,009,999,999,999,999.00", "$0.00", "$1,009,999,999,999,999.00"}
                              << false;
    }

    void figuresOnScreen()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, taxBox);
        QFETCH(QStringList, totals);
        QFETCH(bool, red);
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                for (int i = 0; i < lines.size(); ++i) {
                    const QStringList f = lines[i].split(QLatin1Char('|'));
                    // The first row is typed into the empty line and every later one is added as a
                    // new line.
                    if (i == 0)
                        typeLine(w, f[0], f[1], f[2], f[3]);
                    else
                        addLine(w, f[0], f[1], f[2], f[3]);
                }
                auto* tax = w.findChild<QCheckBox*>(QStringLiteral("ChkCalcTax"));
                // A new invoice starts with the tax box checked, so one click turns tax off.
                if (!taxBox)
                    QTest::mouseClick(tax, Qt::LeftButton);
                QCOMPARE(QStringList({label(w, "LblSubTotal"), label(w, "LblTotaltax"), label(w, "LblInvoiceTotal")}),
                         totals);
                const QColor colour =
                    w.findChild<QLabel*>(QStringLiteral("LblInvoiceTotal"))->palette().color(QPalette::WindowText);
                // Red is compared on the total label's WindowText colour.
                QCOMPARE(colour == QColor(Qt::red), red);
            },
            [&] { w.InvoiceNew(); });
    }

    void checksBeforeSaving_data()
    {
        QTest::addColumn<bool>("pickCustomer");
        QTest::addColumn<QStringList>("line");   // text, quantity, price (pasted as is)
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("focus");
        const QStringList good{"Design", "1", "10"};
        const QString today = Formats::shortDate(QDate::currentDate());
        // Each row carries one fault, or a pair, with the messages in the order shown and the box
        // expected to hold the focus after the failed save.
        QTest::newRow("letters pasted in quantity") << true << QStringList{"Design", "ab", "10"} << today << "0" << "1001"
                                                    << QStringList{"ab is not a valid value"} << "TxtQuantity";
        QTest::newRow("no line text") << true << QStringList{"", "2", "10"} << today << "0" << "1001"
                                      << QStringList{"You must enter something on the invoice line"} << "Txtinvoiceline";
        // "1O" ends in a capital letter O, not a zero.
        QTest::newRow("letters pasted in price") << true << QStringList{"Design", "1", "1O"} << today << "0" << "1001"
                                                 << QStringList{"1O is not a valid value"} << "TxtUnitPrice";
        // Without a customer the empty date gives the format message, not the "You must enter"
        // one, and the focus ends on the date box.
        QTest::newRow("no customer, no date")
            << false << good << "" << "0" << "1001"
            << QStringList{"No customer selected", "Invoice date is not a valid date format"} << "TxtInvoiceDate";
        QTest::newRow("empty date") << true << good << "" << "0" << "1001"
                                    << QStringList{"You must enter an Invoice date"} << "TxtInvoiceDate";
        // Month-first order: 31 February does not exist.
        QTest::newRow("31 February") << true << good << "2/31/2026" << "0" << "1001"
                                     << QStringList{"Invoice date is not a valid date format"} << "TxtInvoiceDate";
        // Invoice 77 is inserted by the test itself. The message's two parts are joined by a
        // carriage return.
        QTest::newRow("number taken") << true << good << today << "0" << "77"
                                      << QStringList{"Invoice: 77 already exists.\rYou must enter a unique invoice number"}
                                      << "TxtInvoiceNumber";
        // A non-numeric number gives the same message on save as a taken one.
        QTest::newRow("number not numeric") << true << good << today << "0" << "A1"
                                            << QStringList{"You must enter a unique invoice number"}
                                            << "TxtInvoiceNumber";
    }

    void checksBeforeSaving()
    {
        QFETCH(bool, pickCustomer);
        QFETCH(QStringList, line);
        QFETCH(QString, date);
        QFETCH(QString, discount);
        QFETCH(QString, number);
        QFETCH(QStringList, messages);
        QFETCH(QString, focus);
        // Invoice 77 exists for every row, but only the "number taken" row types that number.
        insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate) VALUES (77, ?, '2026-01-01')"),
               {customer});
        InvoicesView->Requery();
        const qlonglong before = invoiceCount();
        FrmInvoices w;
        prepare(w);
        QString focused;
        whileShown(
            w,
            [&] {
                if (pickCustomer)
                    action(w, "MnuPickaCustomer")->trigger();
                InvoiceLineGrid* g = w.grid();
                // Pasted rather than typed: the boxes refuse letters at the key.
                g->editBox(InvoiceLineGrid::Text)->setText(line[0]);
                g->editBox(InvoiceLineGrid::Quantity)->setText(line[1]);
                g->editBox(InvoiceLineGrid::Price)->setText(line[2]);
                box(w, "TxtInvoiceDate")->setText(date);
                box(w, "txtDiscount")->setText(discount);
                // The number is retyped rather than set, so the window receives it as if typed.
                retype(box(w, "TxtInvoiceNumber"), number);
                msgs->clear();
                // The No is for the closing question when the window is shut afterwards; it is
                // removed from the messages below.
                msgs->answer(Msg::No);   // the closing question at the end
                action(w, "MnuSave")->trigger();
                // Captured while the window is still up, since closing it moves the focus.
                focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                QVERIFY(w.isVisible());
            },
            [&] { w.InvoiceNew(); });
        QStringList shown = msgs->prompts();
        shown.removeAll(QStringLiteral("You have made changes. Do you want to save these changes?"));
        QCOMPARE(shown, messages);
        QCOMPARE(focused, focus);
        QCOMPARE(invoiceCount(), before);
        // A refused save leaves the counter at 1001.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble(), 1001.0);
    }

    void failedSaveKeepsTheWindowAndItsEntries_data()
    {
        QTest::addColumn<QString>("event");   // the statement that fails
        QTest::addColumn<QString>("table");
        QTest::newRow("lines") << "INSERT" << "Invoice Details";
        QTest::newRow("next invoice number") << "UPDATE" << "Company Details";
    }

    void failedSaveKeepsTheWindowAndItsEntries()
    {
        QFETCH(QString, event);
        QFETCH(QString, table);
        // With no condition, every matching write to the table fails, whichever line or update it
        // is.
        Fixtures::refuseWrites(*CompanyDb, event, table, QString(), QStringLiteral("disk full"));
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                action(w, "MnuPickaCustomer")->trigger();
                typeLine(w, QStringLiteral("Banner"), QStringLiteral("1"), QStringLiteral("120"), QStringLiteral("Y"));
                action(w, "MnuSave")->trigger();
                // One message names the number 1001 and carries the database's reason.
                QCOMPARE(msgs->prompts().size(), 1);
                QVERIFY(msgs->prompts()[0].contains(QStringLiteral(" could not save changes to Invoice: 1001 for the "
                                                                   "following reason: ")));
                QVERIFY(msgs->prompts()[0].contains(QStringLiteral("disk full")));
                QVERIFY(w.isVisible());
                QCOMPARE(w.grid()->cell(0, InvoiceLineGrid::Text), QStringLiteral("Banner"));
                QVERIFY(action(w, "MnuSave")->isEnabled());
                // The failed save did not take a number, so the retry below still uses 1001.
                QCOMPARE(CompanyDetails.NextInvoiceNumber, 1001.0);

                // Once the cause is gone the same entries save.
                Fixtures::allowWrites(*CompanyDb, table);
                action(w, "MnuSave")->trigger();
                QVERIFY(!action(w, "MnuSave")->isEnabled());
            },
            [&] { w.InvoiceNew(); });
        QVERIFY(w.DataChanged);
        QCOMPARE(invoiceCount(), 1LL);
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT InvoiceNumber FROM Invoices")).toDouble(), 1001.0);
        // The retry took the number, moving the counter once to 1002.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble(), 1002.0);
    }

    // The invoice list refills when DataChanged is true: a failed save must not hide an
    // earlier one made in the same window, nor keep showing an invoice that is gone.
    void listLearnsOfWhatASaveFound_data()
    {
        QTest::addColumn<bool>("storedFirst");     // opened from the list rather than new
        QTest::addColumn<bool>("savedBefore");     // saved once in this window before the failure
        QTest::addColumn<bool>("deletedMeanwhile");
        QTest::addColumn<bool>("dataChanged");
        // A lone failed save leaves the list alone. A good save before the failure must still
        // refill it. An invoice found deleted must also make the list refill, so that it stops
        // showing it.
        QTest::newRow("only save fails") << false << false << false << false;
        QTest::newRow("save fails after a good one") << false << true << false << true;
        QTest::newRow("opened invoice deleted meanwhile") << true << false << true << true;
        QTest::newRow("saved, then deleted meanwhile") << false << true << true << true;
    }

    void listLearnsOfWhatASaveFound()
    {
        QFETCH(bool, storedFirst);
        QFETCH(bool, savedBefore);
        QFETCH(bool, deletedMeanwhile);
        QFETCH(bool, dataChanged);
        // Stored-first rows save an invoice through another window, then open it here with
        // InvoicePick.
        const qlonglong stored = storedFirst ? saveNew([](FrmInvoices& w) {
            typeLine(w, QStringLiteral("Flyers"), QStringLiteral("1"), QStringLiteral("80"), QStringLiteral("N"));
        }) : 0;
        msgs->clear();
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                if (!storedFirst) {
                    action(w, "MnuPickaCustomer")->trigger();
                    typeLine(w, QStringLiteral("Flyers"), QStringLiteral("1"), QStringLiteral("80"), QStringLiteral("N"));
                }
                if (savedBefore) {
                    action(w, "MnuSave")->trigger();
                    QVERIFY(!action(w, "MnuSave")->isEnabled());
                }
                // Changing the quantity gives the save below something to write.
                retype(w.grid()->editBox(InvoiceLineGrid::Quantity), QStringLiteral("2"));
                // Deleting every invoice makes the save find its invoice gone; otherwise the line
                // inserts fail.
                if (deletedMeanwhile)
                    CompanyDb->Execute(QStringLiteral("DELETE FROM Invoices"));
                else
                    Fixtures::refuseWrites(*CompanyDb, QStringLiteral("INSERT"), QStringLiteral("Invoice Details"),
                                           QString(), QStringLiteral("disk full"));
                msgs->clear();
                action(w, "MnuSave")->trigger();
                // Either way the user sees one message, and Save stays on for another try.
                QCOMPARE(msgs->prompts().size(), 1);
                QVERIFY(action(w, "MnuSave")->isEnabled());
            },
            [&] {
                if (storedFirst)
                    w.InvoicePick(long(stored));
                else
                    w.InvoiceNew();
            });
        QCOMPARE(w.DataChanged, dataChanged);
    }

    // A payment is never deleted with its invoice, whatever the payments add up to.
    void deleteRefusedWhileAnyPaymentIsKept_data()
    {
        QTest::addColumn<QList<double>>("payments");
        QTest::addColumn<bool>("refused");
        QTest::newRow("no payment") << QList<double>{} << false;
        QTest::newRow("a cent paid") << QList<double>{0.01} << true;
        QTest::newRow("credit note refunded") << QList<double>{-214.50} << true;
        QTest::newRow("payment reversed") << QList<double>{50, -50} << true;
    }

    void deleteRefusedWhileAnyPaymentIsKept()
    {
        QFETCH(QList<double>, payments);
        QFETCH(bool, refused);
        // A credit of -214.50, to show that refunds count as payments too.
        const qlonglong id = saveNew([](FrmInvoices& w) {
            typeLine(w, QStringLiteral("Returned stock"), QStringLiteral("1"), QStringLiteral("-214.50"),
                     QStringLiteral("N"));
        });
        double total = 0;
        for (double amount : payments) {
            insert(QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentAmount, PaymentDate) VALUES (?, ?, '2026-03-02')"),
                   {id, amount});
            total += amount;
        }
        // TotalPayments is set to the payments' sum, so the reversed pair leaves it at 0 and still
        // the delete is refused.
        CompanyDb->Execute(QStringLiteral("UPDATE Invoices SET TotalPayments = ? WHERE InvoiceId = ?"), {total, id});
        InvoicesView->Requery();

        // Deleted from the invoice list, as a user does.
        FrmPick list;
        list.PickItems(1, false);
        // The invoice from saveNew is the only one, so it is the item picked.
        QCOMPARE(list.ItemId, long(id));
        msgs->clear();
        // Yes is scripted only where the confirmation question is expected.
        if (!refused)
            msgs->answer(Msg::Yes);
        list.findChild<QAction*>(QStringLiteral("mnuDelete"))->trigger();
        QCOMPARE(msgs->prompts(),
                 QStringList{refused ? QStringLiteral("You can't delete invoices which have payments against them.")
                                     : QStringLiteral("Are you sure you want to delete this invoice ?")});
        QCOMPARE(invoiceCount(), refused ? 1LL : 0LL);
        // The payments are never deleted, whether the invoice went or stayed.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT COUNT(*) FROM Payments")).toLongLong(),
                 qlonglong(payments.size()));
        // The list drops the row only when the invoice is deleted.
        QCOMPARE(list.findChild<QAbstractItemView*>(QStringLiteral("LstvItems"))->model()->rowCount(), refused ? 1 : 0);
        list.Unload();
    }

    // A row button does not pull the edit bar away from the row the checks put it on, so
    // the correction typed next lands in the faulty line.
    void rowButtonLeavesTheBarOnAFaultyRow()
    {
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                InvoiceLineGrid* g = w.grid();
                typeLine(w, QStringLiteral("Design"), QString(), QStringLiteral("10"), QStringLiteral("N"));
                g->editBox(InvoiceLineGrid::Quantity)->setText(QStringLiteral("ab"));   // pasted
                // Adding a second line leaves the faulty first line behind.
                addLine(w, QStringLiteral("Proof"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("N"));
                msgs->clear();
                QTest::mouseClick(g->rowButton(1), Qt::LeftButton);
                QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("ab is not a valid value")});
                QCOMPARE(g->CurrentLine(), 0);
                QCOMPARE(QApplication::focusWidget(), g->editBox(InvoiceLineGrid::Quantity));
                retype(g->editBox(InvoiceLineGrid::Quantity), QStringLiteral("2"));
                QCOMPARE(g->cell(0, InvoiceLineGrid::Quantity), QStringLiteral("2"));
                QCOMPARE(g->cell(1, InvoiceLineGrid::Quantity), QStringLiteral("1"));

                // Once every row passes, the button moves the bar.
                msgs->clear();
                QTest::mouseClick(g->rowButton(1), Qt::LeftButton);
                QCOMPARE(msgs->prompts(), QStringList());
                QCOMPARE(g->CurrentLine(), 1);
                QCOMPARE(label(w, "LblSubTotal"), QStringLiteral("$25.00"));
            },
            [&] { w.InvoiceNew(); });
    }

    // The number is checked when the box is left and when saving, never while it is typed.
    void invoiceNumberCheckedWhenLeft_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("whenLeft");
        QTest::addColumn<QStringList>("whenSaved");
        const QStringList notNumeric{QStringLiteral("Invoice number must be numeric")};
        const QStringList notUnique{QStringLiteral("You must enter a unique invoice number")};
        QTest::newRow("another number") << QStringLiteral("2002") << QStringList() << QStringList();
        QTest::newRow("letters") << QStringLiteral("20x") << notNumeric << notUnique;
        QTest::newRow("left empty") << QString() << notNumeric << notUnique;
    }

    void invoiceNumberCheckedWhenLeft()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, whenLeft);
        QFETCH(QStringList, whenSaved);
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                action(w, "MnuPickaCustomer")->trigger();
                typeLine(w, QStringLiteral("Design"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("N"));
                QLineEdit* number = box(w, "TxtInvoiceNumber");
                // Selecting all and pressing Backspace empties the box the way a user would before
                // typing.
                number->setFocus();
                number->selectAll();
                msgs->clear();
                QTest::keyClick(number, Qt::Key_Backspace);
                QTest::keyClicks(number, typed);
                // Typing alone shows nothing, whatever is typed.
                QCOMPARE(msgs->prompts(), QStringList());
                QCOMPARE(number->text(), typed);

                QTest::keyClick(number, Qt::Key_Tab);
                // Lets the handling started by leaving the box run before its messages are read.
                QCoreApplication::processEvents();
                QCOMPARE(msgs->prompts(), whenLeft);
                // A refused number is left in the box as typed, not replaced.
                QCOMPARE(number->text(), typed);

                msgs->clear();
                action(w, "MnuSave")->trigger();
                QCOMPARE(msgs->prompts(), whenSaved);
            },
            [&] { w.InvoiceNew(); });
        // An empty result reads as an empty string, so a refused save shows no stored invoice. The
        // accepted 2002 is read back as an integer.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT CAST(InvoiceNumber AS INTEGER) FROM Invoices")).toString(),
                 whenSaved.isEmpty() ? typed : QString());
    }

    // On a stored invoice any edit of its number is a change, a letter typed over it too:
    // Save comes on and closing asks, so the stored number is never silently dropped.
    void everyEditOfTheNumberIsAChange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a letter") << QStringLiteral("A");
        QTest::newRow("emptied") << QString();
        QTest::newRow("another number") << QStringLiteral("2002");
    }

    void everyEditOfTheNumberIsAChange()
    {
        QFETCH(QString, typed);
        // Stored under the proposed 1001, then opened with InvoicePick below.
        const qlonglong id = saveNew([](FrmInvoices& w) {
            typeLine(w, QStringLiteral("Cards"), QStringLiteral("1"), QStringLiteral("160"), QStringLiteral("N"));
        });
        msgs->clear();
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                QVERIFY(!action(w, "MnuSave")->isEnabled());
                // A letter, an empty box or another number: each edit counts as a change.
                retype(box(w, "TxtInvoiceNumber"), typed);
                QVERIFY(action(w, "MnuSave")->isEnabled());
                QVERIFY(!action(w, "MnuPrint")->isEnabled());
                QCOMPARE(panel(w, "ACTION"), QStringLiteral("CHANGED"));
                msgs->clear();
                // Cancel keeps the window open, so the edited number is not lost unasked.
                msgs->answer(Msg::Cancel);
                action(w, "MnuClose")->trigger();
                QCOMPARE(msgs->prompts().value(0),
                         QStringLiteral("You have made changes. Do you want to save these changes?"));
                QVERIFY(w.isVisible());
            },
            [&] { w.InvoicePick(long(id)); });
    }

    void invoiceWithPaymentsIsReadOnly()
    {
        const qlonglong id = saveNew([](FrmInvoices& w) {
            typeLine(w, QStringLiteral("Cards"), QStringLiteral("1"), QStringLiteral("160"), QStringLiteral("N"));
        });
        // 60 of the invoice's 160 is marked paid.
        CompanyDb->Execute(QStringLiteral("UPDATE Invoices SET TotalPayments = 60 WHERE InvoiceId = ?"), {id});
        InvoicesView->Requery();
        msgs->clear();
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                QCOMPARE(label(w, "LblAmountPaid"), QStringLiteral("$60.00"));
                // Amount due is 160 - 60 = 100. The account balance is also 100, since this is the
                // customer's only invoice.
                QCOMPARE(label(w, "LblAmountDue"), QStringLiteral("$100.00"));
                QCOMPARE(label(w, "LblAccountBalance"), QStringLiteral("$100.00"));
                for (const char* name : {"TxtInvoiceNumber", "TxtInvoiceDate", "txtDiscount"})
                    QVERIFY2(!box(w, name)->isEnabled(), name);
                QVERIFY(!w.grid()->editBox(InvoiceLineGrid::Text)->isEnabled());
                QVERIFY(!w.findChild<QCheckBox*>(QStringLiteral("ChkCalcTax"))->isEnabled());
                for (const char* name : {"MnuPickaCustomer", "MnuPickaProduct", "MnuInsertNewLineHere", "MnuSave"})
                    QVERIFY2(!action(w, name)->isEnabled(), name);
                // Even the row button is off, so the bar cannot move onto a line for editing.
                QVERIFY(!w.grid()->rowButton(0)->isEnabled());
            },
            [&] { w.InvoicePick(long(id)); });
        QVERIFY(msgs->prompts().isEmpty());

        // Refused while paid; asked and deleted with its lines once it is not.
        QVERIFY(!w.InvoiceDelete(long(id)));
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("You can't delete invoices which have payments against them.")});
        QVERIFY(!w.DataChanged);
        // With the total back at 0 the delete goes ahead to the confirmation question.
        CompanyDb->Execute(QStringLiteral("UPDATE Invoices SET TotalPayments = 0 WHERE InvoiceId = ?"), {id});
        InvoicesView->Requery();
        msgs->clear();
        msgs->answer(Msg::No);
        // Answering No deletes nothing and returns false.
        QVERIFY(!w.InvoiceDelete(long(id)));
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Are you sure you want to delete this invoice ?")});
        QCOMPARE(invoiceCount(), 1LL);
        msgs->answer(Msg::Yes);
        // Yes deletes the invoice and its lines and sets DataChanged.
        QVERIFY(w.InvoiceDelete(long(id)));
        QVERIFY(w.DataChanged);
        QCOMPARE(invoiceCount(), 0LL);
        QVERIFY(storedLines(id).isEmpty());
    }

    // An opened invoice keeps its own rate; the caption names the rate that applies.
    void openedInvoiceKeepsItsTaxRate_data()
    {
        QTest::addColumn<double>("storedRate");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tax");
        // The company rate is 10. An invoice stored at 0 opens with tax off, and the caption names
        // the company's 10%.
        QTest::newRow("stored without tax") << 0.0 << false << "Calculate GST at 10%" << QStringLiteral("$0.00");
        // Stored at 12.5 the box is checked and the caption names 12.5%. The one unit of 100 (Null
        // quantity, taxable, no discount) gives tax 12.50.
        QTest::newRow("stored at an old rate") << 12.5 << true << "Calculate GST at 12.5%" << QStringLiteral("$12.50");
    }

    void openedInvoiceKeepsItsTaxRate()
    {
        QFETCH(double, storedRate);
        QFETCH(bool, checked);
        QFETCH(QString, caption);
        QFETCH(QString, tax);
        // Inserted by SQL, so the stored rate is not replaced by the company rate on saving.
        const qlonglong id = insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, TaxRate, "
                                                   "Discount, TotalPayments) VALUES (900, ?, '2026-03-01', ?, 0, 0)"),
                                    {customer, storedRate});
        insert(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, taxable) "
                              "VALUES (?, 'Print', NULL, 100, true)"),
               {id});
        InvoicesView->Requery();
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                auto* box = w.findChild<QCheckBox*>(QStringLiteral("ChkCalcTax"));
                QCOMPARE(box->isChecked(), checked);
                QCOMPARE(box->text(), caption);
                QCOMPARE(label(w, "LblTotaltax"), tax);
                QCOMPARE(w.windowTitle(), QStringLiteral("Invoice - 900 O'Hara \"Print\" Ltd"));
                QVERIFY(!action(w, "MnuSave")->isEnabled());
                // Opening it changes nothing: Save is off and the window is in Opened mode.
                QCOMPARE(w.editMode(), FrmInvoices::Mode::Opened);
            },
            [&] { w.InvoicePick(long(id)); });
        QVERIFY(msgs->prompts().isEmpty());
    }

    void invoiceListOpensTheEditorAndDeletes()
    {
        const qlonglong id = saveNew([](FrmInvoices& w) {
            typeLine(w, QStringLiteral("Posters"), QStringLiteral("2"), QStringLiteral("30"), QStringLiteral("Y"));
        });
        FrmPick list;
        list.PickItems(1, false);
        QCOMPARE(list.ItemId, long(id));
        QString caption;
        // Queued before the Update action. It runs once the editor is the active modal window,
        // reads its title and closes it, so the trigger below can return.
        QTimer::singleShot(0, &list, [&] {
            if (auto* w = qobject_cast<FrmInvoices*>(QApplication::activeModalWidget())) {
                caption = w->windowTitle();
                w->close();
            }
        });
        list.findChild<QAction*>(QStringLiteral("MnuUpdate"))->trigger();
        // The list opened the saved invoice 1001 in the real editor.
        QCOMPARE(caption, QStringLiteral("Invoice - 1001 O'Hara \"Print\" Ltd"));

        msgs->clear();
        msgs->answer(Msg::Yes);
        list.findChild<QAction*>(QStringLiteral("mnuDelete"))->trigger();
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Are you sure you want to delete this invoice ?")});
        QCOMPARE(invoiceCount(), 0LL);
        // The deleted invoice is gone from the list's rows as well.
        QCOMPARE(list.findChild<QAbstractItemView*>(QStringLiteral("LstvItems"))->model()->rowCount(), 0);
        list.Unload();
    }

    void lineKeysWorkFromTheEditBar()
    {
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                typeLine(w, QStringLiteral("One"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("N"));
                QLineEdit* text = w.grid()->editBox(InvoiceLineGrid::Text);
                text->setFocus();
                // Shift+Insert from the edit bar adds a line and moves the bar onto it.
                QTest::keyClick(text, Qt::Key_Insert, Qt::ShiftModifier);
                QCOMPARE(w.grid()->rowCount(), 2);
                QCOMPARE(w.grid()->CurrentLine(), 1);
                QTest::keyClicks(w.grid()->editBox(InvoiceLineGrid::Text), QStringLiteral("Two"));
                QTest::keyClick(w.grid()->editBox(InvoiceLineGrid::Text), Qt::Key_Up);
                QCOMPARE(w.grid()->CurrentLine(), 0);
                QCOMPARE(panel(w, "ROWS"), QStringLiteral("Line 1 of 2"));
                QTest::keyClick(box(w, "txtDiscount"), Qt::Key_PageDown);
                QCOMPARE(w.grid()->CurrentLine(), 1);
                // Shift+Delete removes the current line, "Two", leaving "One" and a sub total of
                // $1.00.
                QTest::keyClick(w.grid()->editBox(InvoiceLineGrid::Text), Qt::Key_Delete, Qt::ShiftModifier);
                QCOMPARE(w.grid()->rowCount(), 1);
                QCOMPARE(w.grid()->cell(0, InvoiceLineGrid::Text), QStringLiteral("One"));
                QCOMPARE(label(w, "LblSubTotal"), QStringLiteral("$1.00"));

                // Only when TAVREL_TEST_SHOTS names a folder: eleven lines are added, with every
                // third (i = 0, 3, 6, 9) untaxed, and the window is saved there as
                // FrmInvoices.png.
                if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS")) {
                    action(w, "MnuPickaCustomer")->trigger();
                    for (int i = 0; i < 11; ++i)
                        addLine(w, QStringLiteral("Business cards, 500, two sides"), QString::number(i + 1),
                                QStringLiteral("24.50"), i % 3 ? QStringLiteral("Y") : QStringLiteral("N"));
                    w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/FrmInvoices.png"));
                }
            },
            [&] { w.InvoiceNew(); });
    }
};

// Registers the test class with the registry from common/TestRegistry.h.
TAVREL_TEST(TestInvoiceWindow)
#include "tst_invoicewindow.moc"
