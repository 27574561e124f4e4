// What a screen reader hears for the read-only values of the working windows: the caption
// with the value the window shows, never the caption alone, so no two labels sound alike.
// Here, at the top of the window stack, so one table covers every window with such values.
#include "common/ModalDriver.h"
#include "common/SpokenName.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/FrmInvoices.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/FrmOptions.h"
#include "masterdata/MasterdataTestSupport.h"
#include "masterdata/frmCustomers.h"
#include "payments/FrmPayments.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include <QAbstractButton>
#include <QLabel>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
using MasterdataTest::insert;

// Address and contact as the windows join them from the address row inserted in init.
const QString kAddress = QStringLiteral("12 Harbour Road, Portsmouth, PO1 3AB");
const QString kContact = QStringLiteral("Ann O'Hara, Phone: 023 9283 0000");

// One expected spoken name: the window kind as withFilled knows it, the control's object name, and
// the full name including the shown value.
struct Expected
{
    const char* window;
    const char* control;
    QString name;
};

// The customer owes one invoice of 100 + 10 tax, of which 40 is paid.
const std::vector<Expected>& expected()
{
    // Static, so the table is built once and shared by both tests that read it. The amounts follow
    // the invoice in init: 110 less 40 paid gives 70 due. Allocated and unallocated are 0 until a
    // payment is typed.
    static const std::vector<Expected> rows = {
        {"invoice", "LblCustomerRef", QStringLiteral("Cust Ref: OHARA")},
        {"invoice", "LblCustomerName", QStringLiteral("Customer  Name: O'Hara Ltd")},
        {"invoice", "LblPaymentTerms", QStringLiteral("Terms: 30 days")},
        {"invoice", "LblAccountBalance", QStringLiteral("Account Balance: ") + Formats::currency(70)},
        {"invoice", "LblCreditLimit", QStringLiteral("Credit Limit: ") + Formats::currency(5000)},
        {"invoice", "LblAmountPaid", QStringLiteral("Amount Paid: ") + Formats::currency(40)},
        {"invoice", "LblAmountDue", QStringLiteral("Amount Due: ") + Formats::currency(70)},
        {"invoice", "LblSubTotal", QStringLiteral("Sub Total: ") + Formats::currency(100)},
        {"invoice", "LblTotaltax", QStringLiteral("GST: ") + Formats::currency(10)},
        {"invoice", "LblInvoiceTotal", QStringLiteral("Invoice Total: ") + Formats::currency(110)},
        {"payments", "LblCustomerRef", QStringLiteral("Cust Ref: OHARA")},
        {"payments", "LblCustomerName", QStringLiteral("Customer  Name: O'Hara Ltd")},
        {"payments", "LblBalance", QStringLiteral("Balance: ") + Formats::currency(70)},
        {"payments", "LblAllocated", QStringLiteral("Allocated: ") + Formats::currency(0)},
        {"payments", "LblUnallocated", QStringLiteral("Unallocated: ") + Formats::currency(0)},
        {"customers", "LblPterm", QStringLiteral("Payment Terms: 30 days")},
        {"customers", "LblBillingAddress", QStringLiteral("Billing Address: ") + kAddress},
        {"customers", "LblBillingContact", QStringLiteral("Billing Contact: ") + kContact},
        {"customers", "lblShippingAddress", QStringLiteral("Shipping Address: ") + kAddress},
        {"customers", "LblShippingContact", QStringLiteral("Shipping Contact: ") + kContact},
        {"company", "LblBillingAddress", QStringLiteral("Address: ") + kAddress},
        {"company", "LblBillingContact", QStringLiteral("Contact: ") + kContact},
    };
    return rows;
}
}

class TestValueLabelNames : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;
    // Ids set in init and used by withFilled to open the windows on the test data.
    qlonglong customer = 0;
    qlonglong invoice = 0;

    // Runs `check` on the window of that kind, filled with the test customer or invoice as
    // a user sees it.
    void withFilled(const QString& window, const std::function<void(QWidget&)>& check)
    {
        // Each window lives on the stack for just this check and is opened on the test invoice or
        // customer. Any other kind means the options window, loaded from the company details.
        if (window == QLatin1String("invoice")) {
            FrmInvoices w;
            w.InvoiceOpen(long(invoice));
            check(w);
        } else if (window == QLatin1String("payments")) {
            FrmPayments w;
            QVERIFY(w.CustomerOpen(long(customer)));
            check(w);
        } else if (window == QLatin1String("customers")) {
            frmCustomers w;
            // ModalDriver runs the check while the customers window is shown and calls
            // CustomerPick on the test customer.
            ModalDriver::whileShown(w, [&] { check(w); }, [&] { w.CustomerPick(long(customer)); });
        } else {
            FrmOptions w;
            w.load();
            check(w);
        }
    }

private slots:
    void init()
    {
        // A new temporary company is made for each test, so no test sees another's rows.
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        const qlonglong address = insert(
            QStringLiteral("INSERT INTO Addresses (contactname, AddressLine1, city, postcode, phonenumber) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("Ann O'Hara"), QStringLiteral("12 Harbour Road"), QStringLiteral("Portsmouth"),
             QStringLiteral("PO1 3AB"), QStringLiteral("023 9283 0000")});
        // The GST heading and a rate of 10 give the GST captions and the 10 of tax on 100.
        CompanyDetails.TaxHeading = QStringLiteral("GST");
        CompanyDetails.SalesTaxRate = 10;
        CompanyDetails.AddressId = long(address);
        SaveCompanyDetails();
        // Payment term id 3 is the one the customer row refers to, which gives the 30 days in the
        // expected names.
        CompanyDb->Execute(QStringLiteral("INSERT INTO PaymentTerms (PtermId, PaymentTerm) VALUES (3, '30 days')"));
        customer = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName, BillingAddressId, "
                                         "ShippingAddressId, Ptermid, CreditLimit, Discount) "
                                         "VALUES (?, ?, ?, ?, 3, 5000, 0)"),
                          {QStringLiteral("OHARA"), QStringLiteral("O'Hara Ltd"), address, address});
        invoice = insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, Discount, "
                                        "TaxRate, SubTotal, TaxTotal, GrandTotal, TotalPayments) "
                                        "VALUES (1001, ?, '2026-01-05', 0, 10, 100, 10, 110, 40)"),
                         {customer});
        // One taxable line of 100 matches the subtotal stored on the invoice.
        insert(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, taxable) "
                              "VALUES (?, 'Widget', 1, 100, true)"),
               {invoice});
        insert(QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentAmount, PaymentDate) "
                              "VALUES (?, 40, '2026-01-10')"),
               {invoice});
        // The customers view is requeried so the windows that read from it see the new customer.
        CustomersView->Requery();
    }

    void cleanup()
    {
        // The company is closed before the temporary folder that holds it is removed.
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void valueReadsWithItsCaption_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // One data row per table entry, named after its window and control.
        for (const Expected& e : expected())
            QTest::addRow("%s %s", e.window, e.control)
                << QString::fromLatin1(e.window) << QString::fromLatin1(e.control) << e.name;
        // Captions and entry boxes keep the caption as their name.
        QTest::newRow("invoice tax caption") << "invoice" << "LblTax" << "GST:";
        QTest::newRow("invoice number box") << "invoice" << "TxtInvoiceNumber" << "Invoice Number:";
        QTest::newRow("payment amount box") << "payments" << "TxtPaymentAmount" << "Total Payment :";
        QTest::newRow("customer reference box") << "customers" << "txtCustomerRef" << "Customer Reference:";
    }

    void valueReadsWithItsCaption()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        // A failing QVERIFY2 or QCOMPARE returns from the lambda only, but the failure is still
        // recorded against the test.
        withFilled(window, [&](QWidget& w) {
            QWidget* c = w.findChild<QWidget*>(control);
            QVERIFY2(c, qPrintable(control));
            QCOMPARE(spokenName(c), name);
        });
    }

    // The spoken name follows the current value: typing 25 as the first payment changes the
    // allocated label and its name together.
    void nameFollowsTheValue()
    {
        FrmPayments w;
        QVERIFY(w.CustomerOpen(long(customer)));
        ModalDriver::retype(w.paidBox(0), QStringLiteral("25"));
        auto* allocated = w.findChild<QLabel*>(QStringLiteral("LblAllocated"));
        QCOMPARE(allocated->text(), Formats::currency(25));
        QCOMPARE(spokenName(allocated), QStringLiteral("Allocated: ") + Formats::currency(25));
    }

    void noOtherLabelOrButtonSoundsAlike_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"invoice", "payments", "customers", "company"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }

    // Collects the spoken names of every label and button the window would show. Each value
    // label's name must then occur exactly once, so no caption-only label or other control sounds
    // the same.
    void noOtherLabelOrButtonSoundsAlike()
    {
        QFETCH(QString, window);
        withFilled(window, [&](QWidget& w) {
            QStringList others;
            for (QWidget* c : w.findChildren<QWidget*>()) {
                // isVisibleTo the window, rather than isVisible, judges each control by whether
                // the window would show it, even though the window itself is never shown.
                if ((qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c)) && c->isVisibleTo(&w))
                    others << spokenName(c);
            }
            for (const Expected& e : expected()) {
                if (window != QLatin1String(e.window))
                    continue;
                auto* value = w.findChild<QLabel*>(QString::fromLatin1(e.control));
                QVERIFY2(value, e.control);
                const QString name = spokenName(value);
                QVERIFY2(others.count(name) == 1, qPrintable(name));
            }
        });
    }
};

TAVREL_TEST(TestValueLabelNames)
#include "tst_valuelabelnames.moc"
