// The statement dialog: its options kept in the settings, Cancel taking them back, which
// customers it prints for, and the payments of an invoice for the payment history.
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/MasterdataTestSupport.h"
#include "payments/ReceivablesFixture.h"
#include "payments/FrmStatements.h"
#include "payments/PaymentRecords.h"
#include "payments/StatementRun.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <map>
#include <memory>

using ModalDriver::click;
using ModalDriver::whileShown;
using MasterdataTest::insert;

namespace {
// Adds a customer named after its reference plus " Ltd" and returns its id; the dialog's title
// shows that name.
qlonglong addCustomer(const QString& ref)
{
    return insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, ?)"),
                  {ref, ref + QStringLiteral(" Ltd")});
}

// Adds an invoice and returns its id. The number comes from a counter that lives for the whole
// run, so numbers never repeat across tests. Paid may be a null QVariant to leave TotalPayments
// empty.
qlonglong addInvoice(qlonglong customer, const QVariant& grand, const QVariant& paid,
                     const QDate& date = QDate(2026, 1, 1))
{
    // Numbers are unique in a company on a server.
    static int number = 0;
    // The date goes in as ISO text, the same form the DELETE further down compares against.
    return insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, GrandTotal, "
                                 "TotalPayments) VALUES (?, ?, ?, ?, ?)"),
                  {++number, customer, date.toString(Qt::ISODate), grand, paid});
}

// Clicks a check box or option on its mark, as a user does (its middle may lie past its text).
void tick(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Finds the ageing option for a number of days by object name; findChild gives null when no option
// has that name.
QRadioButton* option(FrmStatements& w, int days)
{
    return w.findChild<QRadioButton*>(QStringLiteral("OptAgeing%1").arg(days));
}
}

class TestStatements : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

    // Runs the dialog for the customer; `user` works it. Returns what it asked to print.
    std::vector<std::pair<std::vector<long>, bool>> run(long customer, const std::function<void(FrmStatements&)>& user)
    {
        // Holds one entry per call of the print hook: the customers it was asked for and whether
        // it was a preview.
        std::vector<std::pair<std::vector<long>, bool>> printed;
        FrmStatements w;
        // Replaces the real printing, so the test sees only what the dialog asked for; the
        // statement choice is dropped here.
        w.printStatements = [&](QWidget*, const std::vector<long>& c, bool preview, const StatementChoice&) { printed.emplace_back(c, preview); };
        // StatementPrint opens the dialog for the customer, with -99 meaning all customers, and
        // user works it while it is shown.
        whileShown(w, [&] { user(w); }, [&] { w.StatementPrint(customer); });
        return printed;
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        // Cleared settings read back as open items off and ageing -99, which previewKeepsNothing
        // expects again after Cancel.
        MasterdataTest::clearSettings();
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void storedAgeingIsShown_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        // 45 has no option; it and -99 show the 0 option checked, as 0 itself does.
        QTest::newRow("none") << -99 << 0;
        QTest::newRow("all") << 0 << 0;
        QTest::newRow("30 days") << 30 << 30;
        QTest::newRow("not an option") << 45 << 0;
    }

    void storedAgeingIsShown()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        PrintSettings.AgeIng = short(stored);
        PrintSettings.PrintPaymentHistory = true;
        // The options are stored before the dialog opens, so what it shows comes from the settings
        // store.
        SaveUserSettings();
        // The payment-history box follows its stored true and the open-items box its cleared
        // false.
        run(-99, [&](FrmStatements& w) {
            QVERIFY(option(w, shown)->isChecked());
            QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("ChkPrintPaymentHistory"))->isChecked());
            QVERIFY(!w.findChild<QCheckBox*>(QStringLiteral("ChkPrintOpenItems"))->isChecked());
            // Saves a picture of the dialog only when TAVREL_TEST_SHOTS names a directory.
            if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS"))
                w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/FrmStatements.png"));
        });
    }

    // OK keeps the options and prints; Cancel takes them back and prints nothing.
    void optionsRoundTrip()
    {
        const long customer = long(addCustomer(QStringLiteral("ACME")));
        auto printed = run(customer, [&](FrmStatements& w) {
            // A single customer gives the singular title with the customer's name.
            QCOMPARE(w.windowTitle(), QStringLiteral("Print Statement - ACME Ltd"));
            tick(w.findChild<QCheckBox*>(QStringLiteral("ChkPrintOpenItems")));
            tick(option(w, 60));
            click(w, "CmdOk");
        });
        // OK prints once, for that customer only and not as a preview, and stores the options, as
        // reading them back shows.
        QCOMPARE(printed.size(), size_t(1));
        QCOMPARE(printed[0].first, std::vector<long>{customer});
        QVERIFY(!printed[0].second);
        GetUserSettings();
        QVERIFY(PrintSettings.PrintOpenItemsOnly);
        QCOMPARE(PrintSettings.AgeIng, short(60));

        printed = run(customer, [&](FrmStatements& w) {
            // The dialog reopens with the stored 60 days checked.
            QVERIFY(option(w, 60)->isChecked());
            tick(w.findChild<QCheckBox*>(QStringLiteral("ChkPrintOpenItems")));
            tick(option(w, 7));
            click(w, "CmdCancel");
        });
        // Cancel prints nothing and puts back both the options in memory and those in the store.
        QVERIFY(printed.empty());
        QVERIFY(PrintSettings.PrintOpenItemsOnly);
        QCOMPARE(PrintSettings.AgeIng, short(60));
        GetUserSettings();
        QCOMPARE(PrintSettings.AgeIng, short(60));
    }

    void statementChoice_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("asAt");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("message");      // empty: printed
        QTest::addColumn<QList<long>>("customers");
        // Today only the fixture's customers 101, 102 and 103 owe something.
        QTest::newRow("today") << false << QString() << QString() << QString() << QList<long>{101, 102, 103};
        // On 29 June ELM still owed its invoice, paid on the 30th.
        QTest::newRow("as at a day") << false << "6/29/2026" << QString() << QString() << QList<long>{101, 102, 103, 105};
        // ELM owed nothing at either end of June.
        QTest::newRow("balance forward") << true << "6/30/2026" << "6/1/2026" << QString() << QList<long>{101, 102, 103};
        // A day before any invoice leaves nobody to print for, and a message says so.
        QTest::newRow("before any invoice") << false << "1/1/2026" << QString() << "No stataments to print" << QList<long>{};
        // Text that is no date is refused with a message.
        QTest::newRow("no date") << false << "31/31/2026" << QString() << "Invalid Date Format" << QList<long>{};
        // A balance-forward period whose start follows its end is refused.
        QTest::newRow("period backwards") << true << "6/1/2026" << "6/30/2026" << "The first date is after the last date."
                                          << QList<long>{};
    }

    // Which statement for all customers: today's as it was, as at another day to those who
    // owed something then, balance forward to those who owed at either end; a date that is
    // none is said and prints nothing.
    void statementChoice()
    {
        QFETCH(bool, forward);
        QFETCH(QString, asAt);
        QFETCH(QString, from);
        QFETCH(QString, message);
        QFETCH(QList<long>, customers);
        ReceivablesFixture::fill();
        std::vector<long> printed;
        StatementChoice chosen;
        FrmStatements w;
        // Keeps the last customer list and choice the hook was given.
        w.printStatements = [&](QWidget*, const std::vector<long>& c, bool, const StatementChoice& choice) {
            printed = c;
            chosen = choice;
        };
        whileShown(
            w,
            [&] {
                // The as-at date starts as today in entry format, and the from date stays disabled
                // until balance forward is ticked.
                QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("TxtAsAt"))->text(), Formats::entryDate(QDate::currentDate()));
                QVERIFY(!w.findChild<QLineEdit*>(QStringLiteral("TxtFrom"))->isEnabled());
                if (forward)
                    tick(w.findChild<QRadioButton*>(QStringLiteral("OptBalanceForward")));
                QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("TxtFrom"))->isEnabled(), forward);
                if (!asAt.isEmpty())
                    w.findChild<QLineEdit*>(QStringLiteral("TxtAsAt"))->setText(asAt);
                if (!from.isEmpty())
                    w.findChild<QLineEdit*>(QStringLiteral("TxtFrom"))->setText(from);
                click(w, "CmdPreview");
            },
            [&] { w.StatementPrint(-99); });
        // Expects exactly the row's message, or none when something printed.
        QCOMPARE(msgs->prompts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(QList<long>(printed.begin(), printed.end()), customers);
        // Nothing printed leaves no choice to check.
        if (customers.isEmpty())
            return;
        QCOMPARE(chosen.kind, forward ? StatementChoice::BalanceForward : StatementChoice::OpenItem);
        // An empty as-at entry means the field was left at today, so the choice is today's.
        QCOMPARE(chosen.day(), asAt.isEmpty() ? QDate::currentDate() : Formats::parseDate(asAt));
        QCOMPARE(chosen.isToday(), asAt.isEmpty());
        if (forward)
            QCOMPARE(chosen.from, Formats::parseDate(from));
    }

    // Preview shows the options as clicked but keeps nothing: Cancel afterwards leaves the
    // stored options as they were, in memory and in the store.
    void previewKeepsNothing()
    {
        const long customer = long(addCustomer(QStringLiteral("ACME")));
        std::vector<std::pair<bool, short>> seen;   // open items only, ageing, as the preview saw them
        FrmStatements w;
        // The hook records the options held in memory at the moment of the preview, and Preview
        // must be what called it.
        w.printStatements = [&](QWidget*, const std::vector<long>&, bool preview, const StatementChoice&) {
            QVERIFY(preview);
            seen.emplace_back(PrintSettings.PrintOpenItemsOnly, PrintSettings.AgeIng);
        };
        whileShown(
            w,
            [&] {
                tick(w.findChild<QCheckBox*>(QStringLiteral("ChkPrintOpenItems")));
                tick(option(w, 30));
                click(w, "CmdPreview");
                click(w, "CmdCancel");
            },
            [&] { w.StatementPrint(customer); });
        // Preview saw the clicked options: open items on, 30 days.
        QCOMPARE(seen, (std::vector<std::pair<bool, short>>{{true, short(30)}}));
        // After Cancel, memory and store both hold the cleared defaults again.
        QVERIFY(!PrintSettings.PrintOpenItemsOnly);
        QCOMPARE(PrintSettings.AgeIng, short(-99));
        GetUserSettings();
        QVERIFY(!PrintSettings.PrintOpenItemsOnly);
        QCOMPARE(PrintSettings.AgeIng, short(-99));
    }

    // All customers: those whose account does not balance to the cent, by reference.
    void allCustomersUnbalancedOnly()
    {
        const qlonglong zulu = addCustomer(QStringLiteral("ZULU"));
        const qlonglong alpha = addCustomer(QStringLiteral("ALPHA"));
        const qlonglong even = addCustomer(QStringLiteral("EVEN"));
        const qlonglong dust = addCustomer(QStringLiteral("DUST"));
        addInvoice(zulu, 100.0, 0.0);
        addInvoice(alpha, 50.0, 20.0);
        addInvoice(even, 80.0, 80.0);
        addInvoice(dust, 0.1, 0.0);
        addInvoice(dust, 0.2, 0.30000000000000004);   // sums differ by binary dust only
        addInvoice(999, 10.0, QVariant());            // a customer no longer on file

        const auto printed = run(-99, [&](FrmStatements& w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("Print Statements - All Customers"));
            click(w, "CmdPreview");
            // Preview leaves the dialog open, so OK can print the same list afterwards.
            QVERIFY(w.isVisible());
            click(w, "CmdOk");
        });
        // Customers are ordered by reference, ALPHA before ZULU, with 999, which has no customer
        // row, after them. EVEN and DUST balance and are left out.
        const std::vector<long> expected{long(alpha), long(zulu), 999};
        // There are two runs, the preview first and then the print, each for the same three
        // customers.
        QCOMPARE(printed.size(), size_t(2));
        QCOMPARE(printed[0].first, expected);
        QVERIFY(printed[0].second);
        QCOMPARE(printed[1].first, expected);
        QVERIFY(!printed[1].second);
    }

    // All customers under the options shown: a customer whose statement would have no row
    // under them is left out of the run; none left is nothing to print.
    void allCustomersWithRowsUnderTheOptions_data()
    {
        QTest::addColumn<bool>("openItemsOnly");
        QTest::addColumn<int>("ageing");
        QTest::addColumn<QStringList>("printed");
        // Customers are listed by reference. DUST's invoices are each paid to the cent, but 10.004
        // + 10.004 = 20.008 rounds to 20.01 against 20.00 paid.
        QTest::newRow("every invoice") << false << 0 << QStringList{"DUST", "NEW", "OLD", "PAIDOLD"};
        // At 60 days only customers with an invoice 60 or more days old remain. PAIDOLD stays
        // because its paid invoice is still a row when open items are not asked for.
        QTest::newRow("over 60 days") << false << 60 << QStringList{"DUST", "OLD", "PAIDOLD"};
        // Open items only drops DUST, whose invoices are each paid to the cent.
        QTest::newRow("open items only") << true << 0 << QStringList{"NEW", "OLD", "PAIDOLD"};
        // Only OLD has an open invoice over 60 days: its partly paid 61-day one.
        QTest::newRow("open items over 60 days") << true << 60 << QStringList{"OLD"};
        QTest::newRow("open items over 7 days, none old enough") << true << 7 << QStringList{};
    }

    void allCustomersWithRowsUnderTheOptions()
    {
        QFETCH(bool, openItemsOnly);
        QFETCH(int, ageing);
        QFETCH(QStringList, printed);
        const QDate today = QDate::currentDate();
        std::map<long, QString> refs;
        const auto customer = [&](const QString& ref) {
            const qlonglong id = addCustomer(ref);
            refs[long(id)] = ref;
            return id;
        };
        const qlonglong fresh = customer(QStringLiteral("NEW"));
        addInvoice(fresh, 1135.75, 0.0, today.addDays(-3));
        const qlonglong old = customer(QStringLiteral("OLD"));
        addInvoice(old, 300.0, 100.0, today.addDays(-61));
        addInvoice(old, 50.0, 0.0, today.addDays(-1));
        const qlonglong paidOld = customer(QStringLiteral("PAIDOLD"));
        addInvoice(paidOld, 80.0, 80.0, today.addDays(-90));
        addInvoice(paidOld, 20.0, 0.0, today.addDays(-5));
        // Each invoice paid to the cent, the two together a cent short (figures with parts of a cent).
        const qlonglong dust = customer(QStringLiteral("DUST"));
        addInvoice(dust, 10.004, 10.0, today.addDays(-90));
        addInvoice(dust, 10.004, 10.0, today.addDays(-90));
        // For the 7-day row every invoice older than 7 days is deleted, leaving only the 1-, 3-
        // and 5-day ones. Customers still owe, but none has a row old enough.
        if (ageing == 7)
            CompanyDb->Execute(QStringLiteral("DELETE FROM Invoices WHERE InvoiceDate < ?"),
                               {today.addDays(-7).toString(Qt::ISODate)});

        PrintSettings.PrintOpenItemsOnly = openItemsOnly;
        PrintSettings.AgeIng = short(ageing);
        SaveUserSettings();
        // OK straight away, so the run goes by the options just stored.
        const auto runs = run(-99, [&](FrmStatements& w) { click(w, "CmdOk"); });
        QStringList got;
        // Gathers the customers of all runs, by reference, in the order they were asked for.
        for (const auto& [customers, preview] : runs) {
            for (long c : customers)
                got << refs[c];
        }
        QCOMPARE(got, printed);
        // The message is shown only when nobody is left to print for.
        QCOMPARE(msgs->prompts(), printed.isEmpty() ? QStringList{QStringLiteral("No stataments to print")} : QStringList{});
    }

    void nothingToPrint()
    {
        // One customer whose only invoice is paid in full: there is nothing to print, and a
        // message says so.
        addInvoice(addCustomer(QStringLiteral("EVEN")), 80.0, 80.0);
        const auto printed = run(-99, [&](FrmStatements& w) { click(w, "CmdOk"); });
        QVERIFY(printed.empty());
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("No stataments to print")});
    }

    void paymentsOfAnInvoice()
    {
        const qlonglong invoice = addInvoice(addCustomer(QStringLiteral("PAYER")), 100.0, 70.0);
        const qlonglong other = addInvoice(addCustomer(QStringLiteral("OTHER")), 5.0, 5.0);
        const QString sql = QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentAmount, PaymentDate, "
                                           "CardHoldersName) VALUES (?, ?, ?, ?)");
        // Two payments go on the invoice, the later one with no date or name, and one goes on
        // another customer's invoice between them.
        CompanyDb->Execute(sql, {invoice, 50.0, QStringLiteral("2026-02-01"), QStringLiteral("A. O'Hara")});
        CompanyDb->Execute(sql, {other, 5.0, QStringLiteral("2026-02-02"), QVariant()});
        CompanyDb->Execute(sql, {invoice, 20.0, QVariant(), QVariant()});

        // Only that invoice's two payments load, 50 then 20; a null payment date comes back as an
        // invalid QDate.
        QVERIFY(PaymentsGet(long(invoice)));
        QCOMPARE(PaymentRecords.size(), size_t(2));
        QCOMPARE(PaymentRecords[0].PaymentAmount, 50.0);
        QCOMPARE(PaymentRecords[0].PaymentDate, QDate(2026, 2, 1));
        QCOMPARE(PaymentRecords[0].CardHoldersName, QStringLiteral("A. O'Hara"));
        QCOMPARE(PaymentRecords[1].PaymentAmount, 20.0);
        QVERIFY(!PaymentRecords[1].PaymentDate.isValid());

        // None: false, and what was loaded before stays.
        const qlonglong unpaid = addInvoice(addCustomer(QStringLiteral("UNPAID")), 9.0, 0.0);
        QVERIFY(!PaymentsGet(long(unpaid)));
        QCOMPARE(PaymentRecords.size(), size_t(2));
    }
};

TAVREL_TEST(TestStatements)
#include "tst_statements.moc"
