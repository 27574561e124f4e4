// An invoice's money and dates as the customer sees them: the figures add up in cents on
// screen, in the file, in the account and when paid off; an issued invoice keeps its tax
// rate; absurd amounts are refused; dates keep their century.
#include "InvoiceWindowDriver.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/Invoice.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/MasterdataTestSupport.h"
#include "payments/AccountBalance.h"
#include "payments/PaymentPosting.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include <QCheckBox>
#include <QtTest>
#include <memory>

using InvoiceWindowDriver::action;
using InvoiceWindowDriver::label;
using InvoiceWindowDriver::typeLine;
using ModalDriver::box;
using ModalDriver::retype;
using ModalDriver::whileShown;
using MasterdataTest::value;

class TestInvoiceMoney : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;
    qlonglong customer = 0;

    void prepare(FrmInvoices& w) { InvoiceWindowDriver::lookUpsPick(w, long(customer)); }

    // A new invoice of one line for the test customer, saved as a user would.
    void saveNew(const QString& quantity, const QString& price, const QString& date = QString())
    {
        InvoiceWindowDriver::saveNew(long(customer), [&](FrmInvoices& w) {
            if (!date.isEmpty())
                retype(box(w, "TxtInvoiceDate"), date);
            typeLine(w, QStringLiteral("Framing"), quantity, price, QStringLiteral("y"));
        });
    }

    // Opens the invoice in the window and runs `user` on it.
    void reopen(qlonglong id, const std::function<void(FrmInvoices&)>& user)
    {
        FrmInvoices w;
        prepare(w);
        whileShown(w, [&] { user(w); }, [&] { w.InvoicePick(long(id)); });
    }

    static qlonglong lastInvoice() { return value(QStringLiteral("SELECT MAX(InvoiceId) FROM Invoices")).toLongLong(); }
    static double stored(const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM Invoices WHERE InvoiceId = ?").arg(QLatin1String(column)),
                     {lastInvoice()})
            .toDouble();
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        CompanyDetails.TaxHeading = QStringLiteral("GST");
        CompanyDetails.SalesTaxRate = 10;
        CompanyDetails.NextInvoiceNumber = 1001;
        SaveCompanyDetails();
        customer = MasterdataTest::insert(
            QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName, CreditLimit, Discount) VALUES (?, ?, 0, 10)"),
            {QStringLiteral("FRAMES"), QStringLiteral("Frame Shop")});
        CustomersView->Requery();
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // 18.50 less 10 % is 16.65; its 10 % tax of 1.665 is 1.67 on paper, so 18.32 is owed
    // everywhere: on screen, in the file, in the account, in Auto Fill and when paid off.
    void oneTotalEverywhere()
    {
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                action(w, "MnuPickaCustomer")->trigger();
                typeLine(w, QStringLiteral("Framing"), QStringLiteral("1"), QStringLiteral("18.50"), QStringLiteral("y"));
                QCOMPARE(label(w, "LblSubTotal"), QStringLiteral("$16.65"));
                QCOMPARE(label(w, "LblTotaltax"), QStringLiteral("$1.67"));
                QCOMPARE(label(w, "LblInvoiceTotal"), QStringLiteral("$18.32"));
                action(w, "MnuSave")->trigger();
            },
            [&] { w.InvoiceNew(); });
        QCOMPARE(msgs->prompts(), QStringList());
        const qlonglong id = lastInvoice();
        QCOMPARE(stored("SubTotal"), 16.65);
        QCOMPARE(stored("TaxTotal"), 1.67);
        QCOMPARE(stored("GrandTotal"), 18.32);
        QVERIFY(InvoiceGet(long(id)));
        QCOMPARE(CurrentInvoice.GrandTotal, 18.32);
        QCOMPARE(AccountBalanceGet(long(customer)), 18.32);

        int count = 0;
        QVERIFY(StatementRecordsGet(long(customer), true, count));
        QCOMPARE(count, 1);
        std::vector<StatementRecord> rows(StatementRecords.begin(), StatementRecords.begin() + count);
        AutoFill(rows);
        QCOMPARE(rows.at(0).AmountPaid, 18.32);
        QVERIFY(AllocationCompute(QStringLiteral("18.32"), rows).postable);
        PaymentsPostWrite(QStringLiteral("Cheque"), QDate::currentDate(), rows);

        reopen(id, [&](FrmInvoices& w) {
            QCOMPARE(label(w, "LblInvoiceTotal"), QStringLiteral("$18.32"));
            QCOMPARE(label(w, "LblAmountPaid"), QStringLiteral("$18.32"));
            QCOMPARE(label(w, "LblAmountDue"), QStringLiteral("$0.00"));
        });
        QCOMPARE(AccountBalanceGet(long(customer)), 0.0);
    }

    // Figures stored with fractions of a cent by older versions count as their cents.
    void fractionalStoredTotalsCountAsCents()
    {
        CompanyDb->Execute(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, Discount, "
                                          "TaxRate, SubTotal, TaxTotal, GrandTotal, TotalPayments) "
                                          "VALUES (7, ?, '2026-01-05', 0, 0, 100.004, 0, 100.004, 100)"),
                           {customer});
        QCOMPARE(AccountBalanceGet(long(customer)), 0.0);
        int count = -1;
        QVERIFY(StatementRecordsGet(long(customer), true, count));
        QCOMPARE(count, 0);
    }

    // An issued invoice keeps the rate it was issued with when the company's rate changes;
    // clearing and ticking the box again charges the new rate.
    void issuedInvoiceKeepsItsRate()
    {
        saveNew(QStringLiteral("1"), QStringLiteral("200"));
        const qlonglong id = lastInvoice();
        CompanyDetails.SalesTaxRate = 15;

        reopen(id, [&](FrmInvoices& w) {
            auto* tax = w.findChild<QCheckBox*>(QStringLiteral("ChkCalcTax"));
            QVERIFY(tax->isChecked());
            QCOMPARE(tax->text(), QStringLiteral("Calculate GST at 10%"));
            QCOMPARE(label(w, "LblTotaltax"), QStringLiteral("$18.00"));
            QCOMPARE(label(w, "LblAmountDue"), QStringLiteral("$198.00"));
            QVERIFY(!action(w, "MnuSave")->isEnabled());

            // Only the date changes: the invoice is saved at its own rate.
            retype(box(w, "TxtInvoiceDate"), QStringLiteral("1/2/2027"));
            action(w, "MnuSave")->trigger();
        });
        QCOMPARE(msgs->prompts(), QStringList());
        QCOMPARE(stored("TaxRate"), 10.0);
        QCOMPARE(stored("GrandTotal"), 198.0);

        reopen(id, [&](FrmInvoices& w) {
            auto* tax = w.findChild<QCheckBox*>(QStringLiteral("ChkCalcTax"));
            QTest::mouseClick(tax, Qt::LeftButton);
            QCOMPARE(label(w, "LblTotaltax"), QStringLiteral("$0.00"));
            QTest::mouseClick(tax, Qt::LeftButton);
            QCOMPARE(tax->text(), QStringLiteral("Calculate GST at 15%"));
            QCOMPARE(label(w, "LblTotaltax"), QStringLiteral("$27.00"));
            action(w, "MnuSave")->trigger();
        });
        QCOMPARE(stored("TaxRate"), 15.0);
        QCOMPARE(stored("GrandTotal"), 207.0);
    }

    void absurdAmountsAreRefused_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        const QString tooLarge = QStringLiteral("Number cannot exceed 2,147,483,647 ");
        QTest::newRow("pasted price") << "1" << "1e15" << tooLarge;
        QTest::newRow("typed quantity") << "99999999999999999999" << "9999999999999" << tooLarge;
        QTest::newRow("total beyond the largest")
            << "2147483647" << "2147483647"
            << "The invoice total must lie between -$99,999,999,999.99 and $99,999,999,999.99";
    }

    void absurdAmountsAreRefused()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, message);
        FrmInvoices w;
        prepare(w);
        whileShown(
            w,
            [&] {
                action(w, "MnuPickaCustomer")->trigger();
                // Pasted: the boxes refuse letters at the key.
                w.grid()->editBox(InvoiceLineGrid::Text)->setText(QStringLiteral("Framing"));
                w.grid()->editBox(InvoiceLineGrid::Quantity)->setText(quantity);
                w.grid()->editBox(InvoiceLineGrid::Price)->setText(price);
                msgs->answer(Msg::No);   // the closing question at the end
                action(w, "MnuSave")->trigger();
            },
            [&] { w.InvoiceNew(); });
        QVERIFY2(msgs->prompts().contains(message), qPrintable(msgs->prompts().join(" | ")));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Invoices")).toInt(), 0);
    }

    // A typed two-digit year near today lands in this century, and what the box shows
    // reads back as the same date when the invoice is saved again.
    void datesKeepTheirCentury()
    {
        saveNew(QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("6/30/30"));
        QCOMPARE(value(QStringLiteral("SELECT InvoiceDate FROM Invoices")).toDate(), QDate(2030, 6, 30));
        reopen(lastInvoice(), [&](FrmInvoices& w) {
            QCOMPARE(box(w, "TxtInvoiceDate")->text(), QStringLiteral("6/30/2030"));
            typeLine(w, QStringLiteral("Framing, oak"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("y"));
            action(w, "MnuSave")->trigger();
        });
        QCOMPARE(value(QStringLiteral("SELECT InvoiceDate FROM Invoices")).toDate(), QDate(2030, 6, 30));
    }
};

TAVREL_TEST(TestInvoiceMoney)
#include "tst_invoicemoney.moc"
