// The payment window driven as a user works it: the customer's invoices in the grid,
// typing or auto-filling allocations, posting, the checks before posting and closing.
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/FrmPick.h"
#include "masterdata/MasterdataTestSupport.h"
#include "payments/FrmPayments.h"
#include "payments/FrmStatements.h"
#include "payments/StatementRecords.h"
#include "payments/PaymentOpeners.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "shell/FormParts.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <memory>

using ModalDriver::retype;
using ModalDriver::box;
using ModalDriver::whileShown;

namespace {
using MasterdataTest::insert;

// Inserts a customer whose reference is the first six letters of the name in upper case (for
// example "Scroll & Co" gives "SCROLL"), so two names that share their first six letters get the
// same reference. It then requeries CustomersView so the new row is in that view before any window
// picks the customer.
qlonglong addCustomer(const QString& name)
{
    const qlonglong id = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, ?)"),
                                {name.left(6).toUpper(), name});
    CustomersView->Requery();
    return id;
}

// An invoice numbered `number` of `total`, of which `paid` is paid.
qlonglong addInvoice(qlonglong customer, int number, double total, double paid = 0)
{
    // The date is 1 January 2026 plus `number` days, so a higher invoice number is also a later
    // invoice. SubTotal and GrandTotal both take `total` and tax is zero. `paid` goes straight
    // into TotalPayments without any Payments row behind it, so a test that needs matching payment
    // rows must insert them itself.
    return insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, SubTotal, TaxTotal, "
                                 "GrandTotal, TotalPayments) VALUES (?, ?, ?, ?, 0, ?, ?)"),
                  {double(number), customer, QDate(2026, 1, 1).addDays(number), total, total, paid});
}

// Looks the child up by object name and returns its current text.
QString label(FrmPayments& w, const char* name) { return w.findChild<QLabel*>(QString::fromLatin1(name))->text(); }
QPushButton* button(FrmPayments& w, const char* name) { return w.findChild<QPushButton*>(QString::fromLatin1(name)); }
// Searches only the labels inside the window's status bar, where each panel's object name is its
// key, such as "ROWS" or "STATUS".
QString panel(FrmPayments& w, const char* key)
{
    return w.findChild<QStatusBar*>()->findChild<QLabel*>(QString::fromLatin1(key))->text();
}

// The invoice numbers shown in the grid, top to bottom, visible rows only.
QStringList shownNumbers(FrmPayments& w)
{
    // Reads column 0 of each of the kRows grid rows and skips hidden rows, so the list is never
    // longer than kRows, even when the customer has more invoices.
    QStringList out;
    for (int n = 0; n < FrmPayments::kRows; ++n) {
        if (!w.rowLabel(n, 0)->isHidden())
            out << w.rowLabel(n, 0)->text();
    }
    return out;
}

// Reads the stored TotalPayments of one invoice, which is the figure posting is expected to raise.
double totalPayments(qlonglong invoice)
{
    return MasterdataTest::value(QStringLiteral("SELECT TotalPayments FROM Invoices WHERE InvoiceId = ?"), {invoice})
        .toDouble();
}

// Counts the Payments rows across all customers, so seeded rows are included in the count.
qlonglong paymentRows()
{
    return MasterdataTest::value(QStringLiteral("SELECT COUNT(*) FROM Payments")).toLongLong();
}
}

// Every test gets a fresh company in its own temporary directory and its own scripted message
// service through init(). cleanup() then closes the databases before the directory is removed, so
// no test sees another test's rows or answers.
class TestPaymentWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Records each prompt shown and hands out the answers queued with answer(). Tests read
    // prompts() and last() to check what the window said.
    std::unique_ptr<ScopedScriptedMessages> msgs;

    // Writes the PAYMENTS/OpenItems setting as "1" or "0". The window starts with its open-items
    // box in this state, and openItemsBoxAndItsSetting checks that it writes the setting back.
    void openItemsOnly(bool on)
    {
        SettingsStore::SaveSetting(QStringLiteral("PAYMENTS"), QStringLiteral("OpenItems"),
                                   on ? QStringLiteral("1") : QStringLiteral("0"));
    }

private slots:
    void initTestCase()
    {
        // The payments list opens the real window, as in the program.
        PaymentOpeners::install();
    }

    // The directory must exist before openCompany receives it. Each test then starts with only
    // open invoices listed.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        openItemsOnly(true);
    }

    // Runs in the reverse order of init. Databases close first because QTemporaryDir deletes its
    // contents when it is reset.
    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // The grid has ten rows, so the scroll maximum is invoices minus ten. Ten invoices fit exactly
    // with no bar, 11 gives 1 and 15 gives 5.
    void gridListsAndScrolls_data()
    {
        QTest::addColumn<int>("invoices");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<int>("maximum");
        QTest::newRow("ten") << 10 << false << 0;
        QTest::newRow("eleven") << 11 << true << 1;
        QTest::newRow("fifteen") << 15 << true << 5;
    }

    void gridListsAndScrolls()
    {
        QFETCH(int, invoices);
        QFETCH(bool, scrolls);
        QFETCH(int, maximum);
        // Adds invoices 101 up to 100+invoices, where invoice 100+i totals 10*i. The top row, the
        // highest number, therefore shows 10*invoices.
        const qlonglong c = addCustomer(QStringLiteral("Scroll & Co"));
        for (int i = 1; i <= invoices; ++i)
            addInvoice(c, 100 + i, 10.0 * i);
        FrmPayments w;
        // The last lambda loads the customer into the window through CustomerPick. The middle
        // lambda holds the checks made while the window is shown.
        whileShown(
            w,
            [&] {
                QCOMPARE(w.windowTitle(), QStringLiteral("Payments - Scroll & Co"));
                QCOMPARE(w.scrollBar()->isVisible(), scrolls);
                QCOMPARE(w.scrollBar()->maximum(), maximum);
                QCOMPARE(shownNumbers(w).size(), 10);
                // Highest invoice number first.
                QCOMPARE(shownNumbers(w).first(), QString::number(100 + invoices));
                QCOMPARE(w.rowLabel(0, 1)->text(), QStringLiteral("Open"));
                QCOMPARE(w.rowLabel(0, 3)->text(), Formats::currency(10.0 * invoices));
                // The status panel counts every invoice of the customer, not only the ten visible
                // ones.
                QCOMPARE(panel(w, "ROWS"), QStringLiteral("Line 1 of %1").arg(invoices));
                // Down to the end: the last invoice sits in the last row.
                QTest::keyClick(box(w, "TxtPaymentAmount"), Qt::Key_PageDown);
                QCOMPARE(w.topRow(), maximum);
                QCOMPARE(w.rowLabel(9, 0)->text(), QStringLiteral("101"));
                QTest::keyClick(box(w, "TxtPaymentAmount"), Qt::Key_Up);
                // Up moves one row. The max() keeps the ten-invoice case at 0, since there the top
                // row cannot go lower.
                QCOMPARE(w.topRow(), std::max(0, maximum - 1));
                QTest::keyClick(box(w, "TxtPaymentAmount"), Qt::Key_PageUp);
                QCOMPARE(w.topRow(), 0);
            },
            [&] { w.CustomerPick(long(c)); });
    }

    void scrollBarOnlyWhenTheListOverflows()
    {
        // Three open invoices and eight paid ones: the open ones fit the grid, all of them do not.
        const qlonglong c = addCustomer(QStringLiteral("Steady Co"));
        // Invoices 201 to 208 are paid in full and 209 to 211 stay open. Three rows are listed
        // with the filter on, and all eleven (ten visible) with it off.
        for (int i = 1; i <= 11; ++i)
            addInvoice(c, 200 + i, 10.0 * i, i <= 8 ? 10.0 * i : 0);
        FrmPayments w;
        whileShown(
            w,
            [&] {
                auto* openOnly = w.findChild<QCheckBox*>(QStringLiteral("ChkOpenItems"));
                // Flushes pending layout requests so the geometries read next reflect the relayout
                // caused by the bar showing or hiding.
                const auto settled = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };
                QCOMPARE(shownNumbers(w).size(), 3);
                QVERIFY(!w.scrollBar()->isVisible());
                // The right edge of row 0's paid box, measured while the bar is hidden, is the
                // reference for both later layouts.
                const int cellEnd = w.paidBox(0)->geometry().right();
                QTest::mouseClick(openOnly, Qt::LeftButton);
                settled();
                QCOMPARE(shownNumbers(w).size(), 10);
                QVERIFY(w.scrollBar()->isVisible());
                // The rows keep the bar's room whether it shows or not, so the last column stays put.
                QCOMPARE(w.paidBox(0)->geometry().right(), cellEnd);
                QTest::mouseClick(openOnly, Qt::LeftButton);
                settled();
                QCOMPARE(shownNumbers(w).size(), 3);
                QVERIFY(!w.scrollBar()->isVisible());
                QCOMPARE(w.paidBox(0)->geometry().right(), cellEnd);
            },
            [&] { w.CustomerPick(long(c)); });
    }

    void allocationDecidesPosting()
    {
        // Invoice 1 owes 60. Invoice 2 totals 70 with 30 paid, backed by a real Payments row. The
        // balance is therefore 60 + 40 = 100.
        const qlonglong c = addCustomer(QStringLiteral("Alloc Ltd"));
        const qlonglong a = addInvoice(c, 1, 60);
        const qlonglong b = addInvoice(c, 2, 70, 30);
        insert(QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentAmount, PaymentDate) VALUES (?, 30, '2026-01-10')"),
               {b});
        FrmPayments w;
        whileShown(
            w,
            [&] {
                QCOMPARE(label(w, "LblBalance"), QStringLiteral("$100.00"));
                retype(box(w, "TxtPaymentAmount"), QStringLiteral("100"));
                // A payment amount with nothing allocated leaves Post disabled. It is also still
                // disabled below while 40 of the 100 is unallocated.
                QVERIFY(!button(w, "CmdPost")->isEnabled());
                // Row 0 is invoice 2 (40 unpaid), row 1 invoice 1 (60).
                retype(w.paidBox(1), QStringLiteral("60"));
                QCOMPARE(label(w, "LblUnallocated"), QStringLiteral("$40.00"));
                QVERIFY(!button(w, "CmdPost")->isEnabled());
                retype(w.paidBox(0), QStringLiteral("40"));
                QCOMPARE(label(w, "LblAllocated"), QStringLiteral("$100.00"));
                QCOMPARE(label(w, "LblUnallocated"), QStringLiteral("$0.00"));
                QVERIFY(button(w, "CmdPost")->isEnabled());
                // The quotes check that the payment text is stored exactly as typed.
                retype(box(w, "TxtPaymentType"), QStringLiteral("Cheque 'A'"));
                QTest::mouseClick(button(w, "CmdPost"), Qt::LeftButton);
                QVERIFY(!w.isVisible());
            },
            [&] { w.CustomerPick(long(c)); });
        QVERIFY(msgs->prompts().isEmpty());
        // Three rows: the seeded 30 plus the new 60 and 40. Invoice 2 now stands at 30 + 40 = 70.
        QCOMPARE(paymentRows(), 3LL);
        QCOMPARE(totalPayments(a), 60.0);
        QCOMPARE(totalPayments(b), 70.0);
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT PaymentText FROM Payments WHERE PaymentAmount = 40"))
                     .toString(),
                 QStringLiteral("Cheque 'A'"));
    }

    // Printing a statement reads another customer's invoices into the shared rows; the
    // allocation typed afterwards still goes to the invoice shown in its row.
    void statementPrintKeepsTheRows()
    {
        const qlonglong c = addCustomer(QStringLiteral("Printed Ltd"));
        addInvoice(c, 1, 60);
        const qlonglong second = addInvoice(c, 2, 70);
        const qlonglong other = addCustomer(QStringLiteral("Other Pty"));
        const qlonglong foreign = addInvoice(other, 3, 90);
        std::vector<long> asked;
        // Replaces the statement printer with a lambda that records the customers it was asked
        // for. It then loads the other customer's statement records, which overwrites the rows the
        // payments window also uses. printerSet({}) afterwards restores the default.
        FrmStatements::printerSet([&](QWidget*, const std::vector<long>& customers, bool, const StatementChoice&) {
            asked = customers;
            int count = 0;
            StatementRecordsGet(long(other), false, count);
        });
        FrmPayments w;
        whileShown(
            w,
            [&] {
                // Fires the PAY_PRINT tool button and answers the statement dialog it opens with
                // OK.
                QVERIFY(ModalDriver::onModal<FrmStatements>([](FrmStatements& s) { ModalDriver::click(s, "CmdOk"); },
                                                              [&] { FormParts::toolButton(w.findChild<QToolBar*>(), "PAY_PRINT")->trigger(); }));
                // The grid still lists the current customer's invoices 2 and 1, not invoice 3.
                QCOMPARE(shownNumbers(w), QStringList({QStringLiteral("2"), QStringLiteral("1")}));
                retype(w.paidBox(0), QStringLiteral("70"));
                retype(box(w, "TxtPaymentAmount"), QStringLiteral("70"));
                w.findChild<QAction*>(QStringLiteral("MnuSave"))->trigger();
            },
            [&] { w.CustomerPick(long(c)); });
        FrmStatements::printerSet({});
        // The statement was requested for the current customer only.
        QCOMPARE(asked, std::vector<long>{long(c)});
        QCOMPARE(totalPayments(second), 70.0);
        // Invoice 3 belongs to the other customer and received nothing, although its records were
        // the last ones loaded.
        QCOMPARE(totalPayments(foreign), 0.0);
    }

    void allocationOutOfViewIsPosted()
    {
        // Twelve invoices of 5 each. The grid first shows 12 down to 3.
        const qlonglong c = addCustomer(QStringLiteral("Many Invoices"));
        QList<qlonglong> ids;
        for (int i = 1; i <= 12; ++i)
            ids << addInvoice(c, i, 5);
        FrmPayments w;
        whileShown(
            w,
            [&] {
                retype(w.paidBox(0), QStringLiteral("5"));   // invoice 12
                // Scrolling to 2 shows 10 down to 1, which moves the allocation to invoice 12 out
                // of view.
                w.scrollBar()->setValue(2);
                QCOMPARE(w.rowLabel(9, 0)->text(), QStringLiteral("1"));
                retype(w.paidBox(9), QStringLiteral("5"));   // invoice 1
                retype(box(w, "TxtPaymentAmount"), QStringLiteral("10"));
                QVERIFY(button(w, "CmdPost")->isEnabled());
                w.findChild<QAction*>(QStringLiteral("MnuSave"))->trigger();
            },
            [&] { w.CustomerPick(long(c)); });
        QCOMPARE(totalPayments(ids.first()), 5.0);
        QCOMPARE(totalPayments(ids.last()), 5.0);
        // Both allocations were posted, the one out of view included.
        QCOMPARE(paymentRows(), 2LL);
    }

    void autoFillWithACreditNote()
    {
        const qlonglong c = addCustomer(QStringLiteral("Credit Co"));
        // Invoice 2 is a credit note of -30. Being the higher number, it sits in row 0.
        const qlonglong inv = addInvoice(c, 1, 100);
        const qlonglong credit = addInvoice(c, 2, -30);
        FrmPayments w;
        whileShown(
            w,
            [&] {
                // Auto-fill allocates each invoice's full balance and sets the amount to their
                // sum, 100 - 30 = 70.
                button(w, "CmdAutoFill")->click();
                QCOMPARE(box(w, "TxtPaymentAmount")->text(), QStringLiteral("$70.00"));
                QCOMPARE(w.paidBox(0)->text(), QStringLiteral("-$30.00"));
                QCOMPARE(w.paidBox(1)->text(), QStringLiteral("$100.00"));
                QCOMPARE(label(w, "LblUnallocated"), QStringLiteral("$0.00"));
                QVERIFY(button(w, "CmdPost")->isEnabled());
                // With a negative allocation and no payment type, the first post only shows prompt
                // 311, moves focus to the payment type and keeps the window open. Once a reason is
                // typed, the second post closes it.
                button(w, "CmdPost")->click();
                QCOMPARE(msgs->last().helpContext, 311L);
                QCOMPARE(msgs->prompts(),
                         QStringList{QStringLiteral("When entering a reverse payment or a payment adjustment.\rYou "
                                                    "should enter a reason for the adjustment e.g. 'Customer Refund'.")});
                QCOMPARE(QApplication::focusWidget(), box(w, "TxtPaymentType"));
                QVERIFY(w.isVisible());
                QTest::keyClicks(box(w, "TxtPaymentType"), QStringLiteral("Credit used"));
                button(w, "CmdPost")->click();
                QVERIFY(!w.isVisible());
            },
            [&] { w.CustomerPick(long(c)); });
        QCOMPARE(totalPayments(inv), 100.0);
        QCOMPARE(totalPayments(credit), -30.0);
    }

    // Amounts of a million and more are longer formatted than what may be typed: filled
    // in by the program, they stay whole.
    void autoFillOfAMillion()
    {
        const qlonglong c = addCustomer(QStringLiteral("Big Buyer"));
        // 1000000.09 + 0.5 makes an auto-filled amount of 1000000.59. The 0.5 invoice is row 0 and
        // the large one is row 1.
        const qlonglong large = addInvoice(c, 1, 1000000.09);
        const qlonglong small = addInvoice(c, 2, 0.5);
        FrmPayments w;
        whileShown(
            w,
            [&] {
                button(w, "CmdAutoFill")->click();
                QCOMPARE(box(w, "TxtPaymentAmount")->text(), QStringLiteral("$1,000,000.59"));
                QCOMPARE(w.paidBox(1)->text(), QStringLiteral("$1,000,000.09"));
                QCOMPARE(label(w, "LblUnallocated"), QStringLiteral("$0.00"));
                QVERIFY(button(w, "CmdPost")->isEnabled());
                // The typed text stops at 12 characters, "10000000000.", while the formatted
                // "$1,000,000.59" is 13 characters long and still stays whole when the program
                // fills it in.
                retype(box(w, "TxtPaymentAmount"), QStringLiteral("10000000000.99"));
                QCOMPARE(box(w, "TxtPaymentAmount")->text(), QStringLiteral("10000000000."));   // the typing limit
                // Retyping the plain figure keeps the amount equal to the allocations, so the post
                // balances and raises no prompt.
                retype(box(w, "TxtPaymentAmount"), QStringLiteral("1000000.59"));
                button(w, "CmdPost")->click();
                QVERIFY(!w.isVisible());
            },
            [&] { w.CustomerPick(long(c)); });
        QVERIFY(msgs->prompts().isEmpty());
        QCOMPARE(totalPayments(large), 1000000.09);
        QCOMPARE(totalPayments(small), 0.5);
    }

    void checksBeforePosting_data()
    {
        // Each row breaks exactly one check, and expects the first prompt shown and the widget
        // that gets focus. An empty focus skips the focus comparison.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("cell");   // typed into row 1 (invoice 1) while row 0 takes 60
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Dates are month/day/year, so "2/31/2026" names a day that does not exist.
        QTest::newRow("no amount") << "" << "1/5/2026" << "" << "No Payment Amount has been entered" << "TxtPaymentAmount";
        QTest::newRow("amount not a number") << "sixty" << "1/5/2026" << "" << "sixty is not a valid value"
                                             << "TxtPaymentAmount";
        QTest::newRow("no date") << "60" << "" << "" << "No Payment date been entered" << "TxtPaymentDate";
        QTest::newRow("31 February") << "60" << "2/31/2026" << "" << "2/31/2026 is not a valid date" << "TxtPaymentDate";
        QTest::newRow("letters in a cell") << "60" << "1/5/2026" << "abc" << "abc is not a valid value" << "TxtPaid";
        // 60.004 against the 60 allocated to row 0 fails the balance check, although the
        // difference is under a cent.
        QTest::newRow("amount off by a fraction") << "60.004" << "1/5/2026" << "" << "Payments don't balance with payment amount"
                                                  << "";
    }

    void checksBeforePosting()
    {
        QFETCH(QString, amount);
        QFETCH(QString, date);
        QFETCH(QString, cell);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        const qlonglong c = addCustomer(QStringLiteral("Checks Ltd"));
        addInvoice(c, 1, 50);
        addInvoice(c, 2, 60);
        FrmPayments w;
        QString focused;
        whileShown(
            w,
            [&] {
                // Row 0 is invoice 2. Row 1 takes `cell`, so only the "letters in a cell" row puts
                // anything there.
                retype(w.paidBox(0), QStringLiteral("60"));
                retype(w.paidBox(1), cell);
                retype(box(w, "TxtPaymentDate"), date);
                retype(box(w, "TxtPaymentAmount"), amount);
                // Clears earlier prompts so value(0) below is the first thing PaymentsPost said.
                // value(0) gives an empty string if nothing was said.
                msgs->clear();
                msgs->answer(Msg::Yes);   // the closing question afterwards
                w.PaymentsPost();
                // Focus is read while the window is still shown, because it moves once the window
                // closes.
                focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                QVERIFY(w.isVisible());
            },
            [&] { w.CustomerPick(long(c)); });
        QCOMPARE(msgs->prompts().value(0), message);
        if (!focus.isEmpty())
            QCOMPARE(focused, focus);
        // No failed check may leave a payment behind.
        QCOMPARE(paymentRows(), 0LL);
    }

    void failedPostingStoresNothing()
    {
        const qlonglong c = addCustomer(QStringLiteral("Fail Ltd"));
        const qlonglong a = addInvoice(c, 1, 50);
        addInvoice(c, 2, 60);
        // Makes any insert into Payments with an amount of 50 fail with "disk full", while other
        // amounts would still be written.
        Fixtures::refuseWrites(*CompanyDb, QStringLiteral("INSERT"), QStringLiteral("Payments"),
                               QStringLiteral("NEW.PaymentAmount = 50"), QStringLiteral("disk full"));
        FrmPayments w;
        whileShown(
            w,
            [&] {
                // Auto-fill allocates 60 to row 0 and 50 to row 1, for a total of 110. Posting
                // therefore runs into the refused 50.
                button(w, "CmdAutoFill")->click();
                button(w, "CmdPost")->click();
                QCOMPARE(msgs->prompts().size(), 1);
                QVERIFY(msgs->prompts()[0].contains(QStringLiteral(" could not post payments for the following reason: ")));
                QVERIFY(msgs->prompts()[0].contains(QStringLiteral("disk full")));
                QVERIFY(w.isVisible());
                // The entries stay in the window after the failure, so the user can try again.
                QCOMPARE(box(w, "TxtPaymentAmount")->text(), QStringLiteral("$110.00"));
                QCOMPARE(w.paidBox(1)->text(), QStringLiteral("$50.00"));
                // Answers the closing question, which is asked because the entries are still
                // there.
                msgs->answer(Msg::Yes);
            },
            [&] { w.CustomerPick(long(c)); });
        // Neither the 60 nor the 50 remains stored, and invoice 1's total is unchanged, so nothing
        // from the failed post was kept.
        QCOMPARE(paymentRows(), 0LL);
        QCOMPARE(totalPayments(a), 0.0);
    }

    void closingWithEntriesAsks_data()
    {
        // An amount of "0" with no allocation counts as nothing entered. Any other amount, any
        // allocation or a negative pair does trigger the question. "No" keeps the window open and
        // "Yes" lets it close.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("allocation");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("nothing entered") << "0" << "" << int(Msg::No) << false << true;
        QTest::newRow("amount, keep it") << "25" << "" << int(Msg::No) << true << false;
        QTest::newRow("allocation, lose it") << "0" << "25" << int(Msg::Yes) << true << true;
        QTest::newRow("refund, keep it") << "-25" << "-25" << int(Msg::No) << true << false;
    }

    void closingWithEntriesAsks()
    {
        QFETCH(QString, amount);
        QFETCH(QString, allocation);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        const qlonglong c = addCustomer(QStringLiteral("Close Ltd"));
        addInvoice(c, 1, 50);
        FrmPayments w;
        whileShown(
            w,
            [&] {
                retype(box(w, "TxtPaymentAmount"), amount);
                if (!allocation.isEmpty())
                    retype(w.paidBox(0), allocation);
                msgs->answer(answer);
                // MnuExit goes through the same closing check as any other way out of the window.
                w.findChild<QAction*>(QStringLiteral("MnuExit"))->trigger();
                QCOMPARE(!w.isVisible(), closed);
            },
            [&] { w.CustomerPick(long(c)); });
        QCOMPARE(msgs->prompts().contains(QStringLiteral(
                     "You have entered payment information without posting it.\rDo you want to loose the information entered?")),
                 asked);
    }

    void openItemsBoxAndItsSetting()
    {
        const qlonglong c = addCustomer(QStringLiteral("Paid Up"));
        // Both invoices are paid in full, so with the open-items filter on the customer has
        // nothing to list.
        addInvoice(c, 1, 50, 50);
        addInvoice(c, 2, 20, 20);
        FrmPayments w;
        whileShown(
            w,
            [&] {
                QCOMPARE(panel(w, "STATUS"), QStringLiteral("No open invoices found for : Paid Up"));
                QVERIFY(w.findChild<QWidget*>(QStringLiteral("FraInvoices"))->isHidden());
                // Printing stays enabled even when no open invoices are shown.
                QVERIFY(w.findChild<QAction*>(QStringLiteral("MnuPrint"))->isEnabled());
                auto* open = w.findChild<QCheckBox*>(QStringLiteral("ChkOpenItems"));
                QVERIFY(open->isChecked());
                // Unchecking the box lists both paid invoices, marked "Closed", and stores "0" in
                // the setting checked after the window closes.
                QTest::mouseClick(open, Qt::LeftButton);
                QVERIFY(!w.findChild<QWidget*>(QStringLiteral("FraInvoices"))->isHidden());
                QCOMPARE(shownNumbers(w), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
                QCOMPARE(w.rowLabel(0, 1)->text(), QStringLiteral("Closed"));
            },
            [&] { w.CustomerPick(long(c)); });
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("PAYMENTS"), QStringLiteral("OpenItems")), QStringLiteral("0"));
    }

    void customerWithoutInvoices()
    {
        const qlonglong c = addCustomer(QStringLiteral("New Customer"));
        FrmPayments w;
        whileShown(
            w,
            [&] {
                // Waits, because the prompt may appear only after the event loop has run since the
                // customer was picked.
                QTRY_VERIFY(!msgs->prompts().isEmpty());
                QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("You must enter invoices for customer: New Customer "
                                                                     "before you can enter payments.")});
                QCOMPARE(msgs->last().helpContext, 300L);
                // Amount entry, auto-fill and the open-items box stay disabled for a customer with
                // no invoices.
                QVERIFY(!box(w, "TxtPaymentAmount")->isEnabled());
                QVERIFY(!button(w, "CmdAutoFill")->isEnabled());
                QVERIFY(!w.findChild<QCheckBox*>(QStringLiteral("ChkOpenItems"))->isEnabled());
            },
            [&] { w.CustomerPick(long(c)); });
    }

    void paymentsListOpensTheWindow()
    {
        const qlonglong c = addCustomer(QStringLiteral("Listed Ltd"));
        addInvoice(c, 1, 50);
        FrmPick list;
        list.PickItems(3, false, false);
        // MnuUpdate stays disabled in this list.
        QVERIFY(!list.findChild<QAction*>(QStringLiteral("MnuUpdate"))->isEnabled());
        QString caption;
        // Queued before the click so that it runs from the event loop entered after OK. It reads
        // the title of the payments window, which is the active modal widget at that point, and
        // then closes it.
        QTimer::singleShot(0, &list, [&] {
            if (auto* w = qobject_cast<FrmPayments*>(QApplication::activeModalWidget())) {
                caption = w->windowTitle();
                w->close();
            }
        });
        QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("CmdOk")), Qt::LeftButton);
        QCOMPARE(caption, QStringLiteral("Payments - Listed Ltd"));
        list.Unload();

        // Runs only when TAVREL_TEST_SHOTS names a directory. It adds invoices 2 to 14 totalling
        // 12.5*i, with 4, 8 and 12 part paid by 10. It then saves a picture of the window holding
        // typed entries into that directory.
        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS")) {
            for (int i = 2; i <= 14; ++i)
                addInvoice(c, i, 12.5 * i, i % 4 ? 0 : 10);
            FrmPayments w;
            whileShown(
                w,
                [&] {
                    retype(box(w, "TxtPaymentAmount"), QStringLiteral("200"));
                    retype(w.paidBox(0), QStringLiteral("175"));
                    w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/FrmPayments.png"));
                    // Answers the closing question raised by the unposted entries.
                    msgs->answer(Msg::Yes);
                },
                [&] { w.CustomerPick(long(c)); });
        }
    }
};

TAVREL_TEST(TestPaymentWindow)
#include "tst_paymentwindow.moc"
