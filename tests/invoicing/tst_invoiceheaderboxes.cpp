// The invoice window's header and line boxes hold what the program puts there whole; only
// typing is held to their lengths.
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/FrmInvoices.h"
#include "invoicing/InvoiceLineGrid.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/MasterdataTestSupport.h"
#include "platform/MessageService.h"
#include <QAction>
#include <QLineEdit>
#include <QtTest>
#include <memory>

using ModalDriver::box;
using ModalDriver::retype;
using ModalDriver::whileShown;

// init gives every test a new temporary company and a fresh script of message answers; cleanup
// closes the company first, then drops the script, then removes the directory holding the
// company's files.
class TestInvoiceHeaderBoxes : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Records every message the window would show; an empty prompts() after a save shows it went
    // through without any question or refusal.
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

    // A customer's discount with more digits than may be typed reaches the invoice whole.
    void customerDiscountIsTakenWhole()
    {
        // The discount is written straight into the table, past the box's typing limit.
        const qlonglong customer = MasterdataTest::insert(
            QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName, Discount) VALUES ('EXACT', 'Exact', ?)"),
            {12.34567});
        // Requeried so the customer list sees the row just inserted before the window picks it.
        CustomersView->Requery();
        FrmInvoices w;
        // The look-ups return fixed ids instead of asking; -99 stands for no product.
        w.pickCustomer = [customer] { return long(customer); };
        w.pickProduct = [] { return -99L; };
        QString typedDiscount;
        whileShown(
            w,
            [&] {
                w.findChild<QAction*>(QStringLiteral("MnuPickaCustomer"))->trigger();
                QCOMPARE(box(w, "txtDiscount")->text(), QStringLiteral("12.34567"));
                InvoiceLineGrid* g = w.grid();
                retype(g->editBox(InvoiceLineGrid::Text), QStringLiteral("Survey"));
                retype(g->editBox(InvoiceLineGrid::Price), QStringLiteral("100"));
                w.findChild<QAction*>(QStringLiteral("MnuSave"))->trigger();
                QCOMPARE(msgs->prompts(), QStringList());
                // Typing the same discount afterwards is cut to six characters, unlike the value
                // the program placed there.
                retype(box(w, "txtDiscount"), QStringLiteral("12.34567"));
                typedDiscount = box(w, "txtDiscount")->text();
            },
            [&] { w.InvoiceNew(); });
        // The stored discount keeps all its digits, taken from the customer and not from what
        // could be typed.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT Discount FROM Invoices")).toDouble(), 12.34567);
        QCOMPARE(typedDiscount, QStringLiteral("12.345"));   // typing stops at six characters
    }

    // A stored line whose price is longer than may be typed is shown and saved again whole.
    void storedLineIsShownWhole()
    {
        const qlonglong customer = MasterdataTest::insert(
            QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('REFUND', 'Refund')"));
        const qlonglong id = MasterdataTest::insert(
            QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, TaxRate, Discount, "
                           "TotalPayments) VALUES (5, ?, '2026-03-01', 0, 0, 0)"),
            {customer});
        // A price of -2147483647 is stored directly, longer than the price box accepts when typed.
        CompanyDb->Execute(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity, UnitPrice, "
                                          "taxable) VALUES (?, 'Credit', 1, -2147483647, false)"),
                           {id});
        InvoicesView->Requery();
        FrmInvoices w;
        w.pickCustomer = [customer] { return long(customer); };
        w.pickProduct = [] { return -99L; };
        whileShown(
            w,
            [&] {
                // The stored price is shown whole, with two decimals, when the invoice is opened.
                QCOMPARE(w.grid()->editBox(InvoiceLineGrid::Price)->text(), QStringLiteral("-2147483647.00"));
                retype(w.grid()->editBox(InvoiceLineGrid::Text), QStringLiteral("Credit note"));
                w.findChild<QAction*>(QStringLiteral("MnuSave"))->trigger();
                QCOMPARE(msgs->prompts(), QStringList());
            },
            [&] { w.InvoicePick(long(id)); });
        // Saving after changing only the text writes the price back unchanged.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT UnitPrice FROM [Invoice Details]")).toDouble(),
                 -2147483647.0);
    }
};

TAVREL_TEST(TestInvoiceHeaderBoxes)
#include "tst_invoiceheaderboxes.moc"
