// Allocating a payment and storing it: reading amount cells, the allocated and
// unallocated totals, Auto Fill, the checks before posting in their order, the balance
// check, and the stored payments with the invoices' recomputed totals, all or nothing.
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/MasterdataTestSupport.h"
#include "payments/PaymentPosting.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include <QtTest>
#include <memory>

namespace {
using MasterdataTest::value;

// Every row has the same GrandTotal of 100, so only the typed AmountPaid values vary between the
// allocation rows.
std::vector<StatementRecord> allocated(const QList<double>& amounts)
{
    std::vector<StatementRecord> rows;
    for (double a : amounts) {
        StatementRecord r;
        r.GrandTotal = 100;
        r.AmountPaid = a;
        rows.push_back(r);
    }
    return rows;
}

// Every invoice goes to customer 7, dated 5 January 2026. TotalPayments is stored as given, not
// summed from Payments, so a test can set up a stored total that lags behind its payments.
long addInvoice(double number, double grand, double totalPayments)
{
    return long(CompanyDb->Insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, GrandTotal, "
                                                 "TotalPayments) VALUES (?, 7, ?, ?, ?)"),
                                  {number, QDate(2026, 1, 5), grand, totalPayments}, QStringLiteral("Invoices")));
}

// No date is given, so these earlier payments show an empty date in storedPayments.
void addPayment(long invoiceId, double amount, const QString& text)
{
    CompanyDb->Execute(QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentAmount, PaymentText) VALUES (?, ?, ?)"),
                       {qlonglong(invoiceId), amount, text});
}

// Posting only reads the invoice id and the amount paid from a row, so nothing else is set.
StatementRecord element(long id, double amountPaid)
{
    StatementRecord r;
    r.InvoiceId = id;
    r.AmountPaid = amountPaid;
    return r;
}

double storedTotal(long invoiceId)
{
    return value(QStringLiteral("SELECT TotalPayments FROM Invoices WHERE InvoiceId = ?"), {qlonglong(invoiceId)})
        .toDouble();
}

// The payment rows in the order they were stored: "invoice|amount|text|date" each.
QStringList storedPayments()
{
    // Concatenating with '' reads the date as its stored text, as in 2026-03-05. A payment without
    // a date reads as an empty string after the last bar.
    auto rs = CompanyDb->OpenRecordset(
        QStringLiteral("SELECT InvoiceId, PaymentAmount, PaymentText, PaymentDate || '' FROM Payments "
                       "ORDER BY PaymentId"),
        dbOpenSnapshot, dbReadOnly);
    QStringList out;
    for (; !rs->Eof(); rs->MoveNext())
        out << QStringLiteral("%1|%2|%3|%4").arg(rs->Field(0).toString(), QString::number(rs->Field(1).toDouble()),
                                                 rs->Field(2).toString(), rs->Field(3).toString());
    return out;
}
}

class TestPaymentPosting : public QObject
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
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // PlainAmount reads a leading number and stops at the first character that cannot continue it.
    // "$1,200.00" gives 0 because $ cannot start a number, and "1,200.00" stops at the comma,
    // giving 1. A value out of range also gives 0.
    void plainAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount");
        QTest::newRow("currency format") << "$1,200.00" << 0.0;
        QTest::newRow("stops at grouping") << "1,200.00" << 1.0;
        QTest::newRow("trailing letters") << "12.5abc" << 12.5;
        QTest::newRow("negative") << "-20" << -20.0;
        QTest::newRow("plus sign") << "+5" << 5.0;
        QTest::newRow("leading blanks") << " 7" << 7.0;
        QTest::newRow("letters only") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("point alone") << "." << 0.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("trailing point") << "5." << 5.0;
        QTest::newRow("second point ends it") << "1.2.3" << 1.2;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("negative exponent") << "25e-1" << 2.5;
        QTest::newRow("e without digits ends it") << "2e" << 2.0;
        QTest::newRow("out of range") << "1e999" << 0.0;
        QTest::newRow("blank inside ends it") << "12 34" << 12.0;
    }

    void plainAmount()
    {
        QFETCH(QString, text);
        QFETCH(double, amount);
        QCOMPARE(PlainAmount(text), amount);
    }

    // Unallocated is the payment read as an amount less the sum of the rows. In these rows, any is
    // true when some row is not zero, adjustment when some row is negative, and postable only when
    // something is allocated and nothing is left unallocated.
    void allocation_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<double>("allocatedTotal");
        QTest::addColumn<double>("unallocated");
        QTest::addColumn<bool>("any");
        QTest::addColumn<bool>("adjustment");
        QTest::addColumn<bool>("postable");
        QTest::newRow("100 as 60 + 40") << "100.00" << QList<double>{60, 0, 40} << 100.0 << 0.0 << true << false << true;
        QTest::newRow("100 with 60 only") << "100.00" << QList<double>{60, 0} << 60.0 << 40.0 << true << false << false;
        QTest::newRow("nothing paid, nothing allocated")
            << "0" << QList<double>{0, 0} << 0.0 << 0.0 << false << false << false;
        QTest::newRow("credit note") << "$83.50" << QList<double>{100, -16.5} << 83.5 << 0.0 << true << true << true;
        // A payment of 100.004 against 100 leaves exactly 0 unallocated here, yet balance_data
        // expects PaymentsBalance to reject the same pair.
        QTest::newRow("payment of three decimals")
            << "100.004" << QList<double>{60, 40} << 100.0 << 0.0 << true << false << true;
        // Here "$1,200.00" is read as 1200, unlike PlainAmount, which gives 0 for it, so the
        // payment amount is read with its currency format.
        QTest::newRow("grouped payment") << "$1,200.00" << QList<double>{1200} << 1200.0 << 0.0 << true << false << true;
        // The payment "abc" reads as 0, so the 10 allocated leaves -10 unallocated.
        QTest::newRow("payment not a number") << "abc" << QList<double>{10} << 10.0 << -10.0 << true << false << false;
        // In doubles 0.1 + 0.2 is slightly above 0.3, yet unallocated must come out exactly 0.0,
        // so the difference is settled at cents.
        QTest::newRow("cents of a binary sum") << "0.30" << QList<double>{0.1, 0.2} << 0.3 << 0.0 << true << false
                                               << true;
        QTest::newRow("overallocated") << "50" << QList<double>{30, 30} << 60.0 << -10.0 << true << false << false;
    }

    void allocation()
    {
        QFETCH(QString, payment);
        QFETCH(QList<double>, amounts);
        QFETCH(double, allocatedTotal);
        QFETCH(double, unallocated);
        QFETCH(bool, any);
        QFETCH(bool, adjustment);
        QFETCH(bool, postable);
        // The allocated sum is compared within a tolerance, while unallocated is compared exactly.
        const Allocation a = AllocationCompute(payment, allocated(amounts));
        QVERIFY2(std::abs(a.allocated - allocatedTotal) < 1e-9, qPrintable(QString::number(a.allocated)));
        QCOMPARE(a.unallocated, unallocated);
        QCOMPARE(a.any, any);
        QCOMPARE(a.adjustment, adjustment);
        QCOMPARE(a.postable, postable);
    }

    // AutoFill replaces each typed amount with GrandTotal less TotalPayments, an unset
    // TotalPayments counting as 0: 160 - 60 = 100, 49.99 - 49.99 = 0, -16.5 - 0 = -16.5 and 10 -
    // 12.5 = -2.5.
    void autoFillAllocatesWhatIsOwed()
    {
        std::vector<StatementRecord> rows(4);
        rows[0].GrandTotal = 160, rows[0].TotalPayments = 60;    // part paid
        rows[1].GrandTotal = 49.99, rows[1].TotalPayments = 49.99; // closed
        rows[2].GrandTotal = -16.5;                              // credit note
        rows[3].GrandTotal = 10, rows[3].TotalPayments = 12.5;  // overpaid
        for (auto& r : rows)
            r.AmountPaid = 7;  // typed before, replaced
        AutoFill(rows);
        QCOMPARE(rows[0].AmountPaid, 100.0);
        QCOMPARE(rows[1].AmountPaid, 0.0);
        QCOMPARE(rows[2].AmountPaid, -16.5);
        QCOMPARE(rows[3].AmountPaid, -2.5);

        // The balance copied into the payment amount, as shown, settles the allocation.
        const Allocation a = AllocationCompute(Formats::currency(81.0), rows);
        QCOMPARE(a.unallocated, 0.0);
        QVERIFY(a.adjustment);
        QVERIFY(a.postable);
    }

    // Only the allocated sum is rounded to cents: 1199.999 matches $1,200.00, while a payment of
    // 100.004 against 100 does not balance, and neither does one a cent over.
    void balance_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<double>("allocatedTotal");
        QTest::addColumn<bool>("balances");
        QTest::newRow("equal") << "100.00" << 100.0 << true;
        QTest::newRow("payment of three decimals") << "100.004" << 100.0 << false;
        QTest::newRow("allocation rounded to cents") << "$1,200.00" << 1199.999 << true;
        QTest::newRow("binary sum") << "0.30" << 0.1 + 0.2 << true;
        QTest::newRow("a cent short") << "100.01" << 100.0 << false;
    }

    void balance()
    {
        QFETCH(QString, payment);
        QFETCH(double, allocatedTotal);
        QFETCH(bool, balances);
        QCOMPARE(PaymentsBalance(payment, allocatedTotal), balances);
    }

    // A field of -1 means the check passes. A row of -1 means the fault is not in a cell, and a
    // help of 0 means no help context. The rows pin the order of the checks: amount, then the
    // reason when it is an adjustment, then the date, then the cells.
    void check_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("adjustment");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<int>("field");  // -1: passes
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("help");
        // Ten amount cells that all read as numbers or are empty, so the rows that use them fault
        // only on other fields.
        const QStringList good{"60", "", "$40.00", "", "", "", "", "", "", ""};
        const QString reason = QStringLiteral("When entering a reverse payment or a payment adjustment.\r"
                                              "You should enter a reason for the adjustment e.g. 'Customer Refund'.");
        QTest::newRow("all good") << "$100.00" << "" << "2/28/2026" << false << good << -1 << -1 << "" << 0;
        // The amount is checked first: this row has an adjustment, no date and a bad cell, yet the
        // fault is Amount.
        QTest::newRow("no amount") << "" << "" << "" << true << QStringList{"abc"} << int(PaymentFault::Amount) << -1
                                   << "No Payment Amount has been entered" << 0;
        QTest::newRow("amount not a number") << "12x" << "" << "" << false << good << int(PaymentFault::Amount) << -1
                                             << "12x is not a valid value" << 0;
        QTest::newRow("blank amount is text") << " " << "" << "2/28/2026" << false << good
                                              << int(PaymentFault::Amount) << -1 << "  is not a valid value" << 0;
        // An adjustment with no reason points to help context 311.
        QTest::newRow("adjustment without reason") << "-20" << "" << "" << true << good << int(PaymentFault::Type) << -1
                                                   << reason << 311;
        // A reason of a single blank is accepted.
        QTest::newRow("adjustment with a blank reason")
            << "-20" << " " << "2/28/2026" << true << good << -1 << -1 << "" << 0;
        // A missing reason is reported before the missing date and the bad cell.
        QTest::newRow("reason asked before the date") << "100" << "" << "" << true << QStringList{"abc"} << int(PaymentFault::Type) << -1
                                 << reason << 311;
        QTest::newRow("no date, reason given") << "100" << "Refund" << "" << true << QStringList{"abc"}
                                               << int(PaymentFault::Date) << -1 << "No Payment date been entered" << 0;
        // Dates are taken as month/day/year, so day 31 of month 2 is refused.
        QTest::newRow("31 February") << "100" << "" << "2/31/2026" << false << QStringList{"abc"}
                                     << int(PaymentFault::Date) << -1 << "2/31/2026 is not a valid date" << 0;
        // A blank cell counts as text, and its fault is reported at index 2, before the "abc" at
        // index 3. The message begins with the cell's text.
        QTest::newRow("blank cell is text")
            << "100" << "" << "3/1/2026" << false << QStringList{"60", "", " ", "abc", "", "zz", "", "", "", ""}
            << int(PaymentFault::Cell) << 2 << "  is not a valid value" << 0;
        // Cells are checked from the first onwards, so the first bad one, at index 3, is the one
        // reported. A date such as 1-Mar-26 is also accepted.
        QTest::newRow("letters in row 3")
            << "100" << "" << "1-Mar-26" << false << QStringList{"60", "", "$40.00", "abc", "", "zz", "", "", "", ""}
            << int(PaymentFault::Cell) << 3 << "abc is not a valid value" << 0;
    }

    void check()
    {
        QFETCH(QString, amount);
        QFETCH(QString, type);
        QFETCH(QString, date);
        QFETCH(bool, adjustment);
        QFETCH(QStringList, cells);
        QFETCH(int, field);
        QFETCH(int, row);
        QFETCH(QString, message);
        QFETCH(int, help);
        const std::optional<PaymentFault> fault = PaymentCheck(amount, type, date, adjustment, cells);
        QCOMPARE(fault.has_value(), field >= 0);
        if (!fault)
            return;
        QCOMPARE(int(fault->field), field);
        QCOMPARE(fault->row, row);
        QCOMPARE(fault->message, message);
        QCOMPARE(fault->helpContext, long(help));
    }

    // Invoice a stores a total of 0 despite its earlier payment of 50, yet comes out at 110 = 50 +
    // 60, so posting recomputes each total from Payments instead of adding to it. The row for c
    // with 0 stores no payment, and new rows are stored in the order given.
    void postingStoresPaymentsAndRecomputesTotals()
    {
        const long a = addInvoice(1001, 160, 0);  // its stored total lags behind its payments
        addPayment(a, 50, QStringLiteral("Earlier"));
        const long b = addInvoice(1002, 100, 0);
        const long c = addInvoice(1003, 30, 30);
        addPayment(c, 30, QStringLiteral("Earlier"));
        QVERIFY(InvoicesView);
        InvoicesView->FindFirst(QStringLiteral("InvoiceId = ?"), {qlonglong(a)});
        QVERIFY(!InvoicesView->NoMatch());
        // The kept invoice view is read before posting, so that the 110 read afterwards shows it
        // was refreshed.
        QCOMPARE(InvoicesView->Field(QStringLiteral("TotalPayments")).toDouble(), 0.0);

        PaymentsPostWrite(QStringLiteral("Cheque 1042"), QDate(2026, 3, 5), {element(b, 40), element(c, 0),
                                                                              element(a, 60)});

        // No transaction is left open after posting.
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        const QString ia = QString::number(a), ib = QString::number(b), ic = QString::number(c);
        QCOMPARE(storedPayments(), (QStringList{ia + "|50|Earlier|", ic + "|30|Earlier|", ib + "|40|Cheque 1042|2026-03-05",
                                                ia + "|60|Cheque 1042|2026-03-05"}));
        QCOMPARE(storedTotal(a), 110.0);
        QCOMPARE(storedTotal(b), 40.0);
        QCOMPARE(storedTotal(c), 30.0);
        QCOMPARE(PaymentsGetTotal(a), 110.0);
        // An invoice with no payments has a total of 0.
        QCOMPARE(PaymentsGetTotal(addInvoice(1004, 10, 0)), 0.0);

        // The kept invoice list shows the new totals.
        InvoicesView->FindFirst(QStringLiteral("InvoiceId = ?"), {qlonglong(a)});
        QVERIFY(!InvoicesView->NoMatch());
        QCOMPARE(InvoicesView->Field(QStringLiteral("TotalPayments")).toDouble(), 110.0);
    }

    // A null QDate stores a payment with no date, and a negative amount lowers the total: 50 - 20
    // = 30.
    void reversePaymentWithoutDate()
    {
        const long a = addInvoice(1001, 160, 50);
        addPayment(a, 50, QStringLiteral("Earlier"));
        PaymentsPostWrite(QStringLiteral("Customer Refund"), QDate(), {element(a, -20)});
        QCOMPARE(storedTotal(a), 30.0);
        QCOMPARE(storedPayments().last(), QString::number(a) + QStringLiteral("|-20|Customer Refund|"));
        QVERIFY(value(QStringLiteral("SELECT PaymentDate FROM Payments WHERE PaymentAmount < 0")).isNull());
    }

    // Of twelve rows, only the first and the last carry an amount. Both are stored, the last one
    // included, and the ten rows at 0 store nothing.
    void rowsBeyondTheGridArePosted()
    {
        std::vector<StatementRecord> rows;
        for (int i = 0; i < 12; ++i)
            rows.push_back(element(addInvoice(1000 + i, 10, 0), 0));
        std::reverse(rows.begin(), rows.end());  // highest number first, as listed
        rows[0].AmountPaid = 10;
        rows[11].AmountPaid = 5;
        PaymentsPostWrite(QStringLiteral("Cash"), QDate(2026, 3, 5), rows);
        QCOMPARE(storedPayments(), (QStringList{QString::number(rows[0].InvoiceId) + "|10|Cash|2026-03-05",
                                                QString::number(rows[11].InvoiceId) + "|5|Cash|2026-03-05"}));
        QCOMPARE(storedTotal(rows[11].InvoiceId), 5.0);
        QCOMPARE(value(QStringLiteral("SELECT sum(TotalPayments) FROM Invoices")).toDouble(), 15.0);
    }

    void failureStoresNothing_data()
    {
        QTest::addColumn<bool>("goneInvoice");
        QTest::newRow("second payment refused") << false;
        QTest::newRow("second invoice removed meanwhile") << true;
    }

    // Both cases fail while posting: in one the second insert is refused, in the other the second
    // invoice is gone. Either way a DbError escapes, no transaction stays open, the payments are
    // as before and a's total is still 50, so a's payment, stored first, was undone too.
    void failureStoresNothing()
    {
        QFETCH(bool, goneInvoice);
        const long a = addInvoice(1001, 160, 50);
        addPayment(a, 50, QStringLiteral("Earlier"));
        const long b = addInvoice(1002, 100, 0);
        const QStringList before = storedPayments();
        if (goneInvoice) {
            CompanyDb->Execute(QStringLiteral("DELETE FROM Invoices WHERE InvoiceId = ?"), {qlonglong(b)});
        } else {
            // The second row of one posting is refused, as a full disk would.
            Fixtures::refuseWrites(*CompanyDb, QStringLiteral("INSERT"), QStringLiteral("Payments"),
                                   QStringLiteral("EXISTS (SELECT 1 FROM Payments WHERE PaymentText = NEW.PaymentText)"),
                                   QStringLiteral("database or disk is full"));
        }

        long number = 0;
        try {
            PaymentsPostWrite(QStringLiteral("Cheque"), QDate(2026, 3, 5), {element(a, 60), element(b, 40)});
        } catch (const DbError& e) {
            number = e.number();
        }
        QVERIFY(number != 0);
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        QCOMPARE(storedPayments(), before);
        QCOMPARE(storedTotal(a), 50.0);
    }

    // A payment text longer than its column (set by a tool past the box's limit) is
    // refused whole, naming the field; 25 characters are taken.
    void paymentTextHeldToItsColumn()
    {
        // A text of 26 characters is refused with FieldTooSmall, the message naming 'PaymentText'
        // and 25, and nothing is stored. The same posting with 25 characters then goes through.
        const long a = addInvoice(1001, 160, 0);
        const QStringList before = storedPayments();
        long number = 0;
        QString message;
        try {
            PaymentsPostWrite(QString(26, QLatin1Char('W')), QDate(2026, 3, 5), {element(a, 60)});
        } catch (const DbError& e) {
            number = e.number();
            message = e.description();
        }
        QCOMPARE(number, DbErr::FieldTooSmall);
        QVERIFY2(message.contains(QStringLiteral("'PaymentText'")) && message.contains(QStringLiteral("25")),
                 qPrintable(message));
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        QCOMPARE(storedPayments(), before);
        QCOMPARE(storedTotal(a), 0.0);

        PaymentsPostWrite(QString(25, QLatin1Char('W')), QDate(2026, 3, 5), {element(a, 60)});
        QCOMPARE(storedTotal(a), 60.0);
    }

    // Without a database, PaymentsGetTotal throws a DbError, while AccountBalanceGet reports 0
    // with a message instead.
    void failureWithoutDatabaseThrows()
    {
        CompanyDatabase::closeAll();
        bool thrown = false;
        try {
            PaymentsGetTotal(1);
        } catch (const DbError&) {
            thrown = true;
        }
        QVERIFY(thrown);
    }
};

TAVREL_TEST(TestPaymentPosting)
#include "tst_paymentposting.moc"
