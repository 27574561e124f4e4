// The invoice document read from the sample company: the invoice, its lines, customer and
// addresses; nothing printed for a missing invoice or one whose customer is gone.
#include "PrintTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "platform/MessageService.h"
#include "printing/InvoiceDocument.h"
#include <QtTest>
#include <memory>

class TestInvoiceDocumentLoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    // Works on a copy of the sample database in a fresh temporary directory, so each test's
    // changes are discarded, and company details must be read before any invoice is loaded.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        PrintTest::setUpSettings();
        const QString db = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("sample.tvl"));
        CompanyDatabase::install(CompanyDatabase::open(db));
        QVERIFY(CompanyDetailsRead(*CompanyDb, CompanyDetails));
    }

    void cleanup()
    {
        // The database is closed before the directory holding its copy is removed.
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void loadsEverythingTheDocumentShows()
    {
        InvoiceDocumentData d;
        // Invoice id 8 of the sample data carries invoice number 1008, three lines and customer 6.
        QVERIFY(InvoiceDocumentLoad(8, d));
        QCOMPARE(d.invoice.InvoiceNumber, 1008.0);
        QCOMPARE(d.lines.size(), size_t(3));
        QCOMPARE(d.lines.back().InvoiceLine, QStringLiteral("Business cards, premium matt (box of 250)"));
        QCOMPARE(d.parties.customer.CustomerName, QStringLiteral("Kowalski & Sons Joinery"));
        QVERIFY(d.parties.companyAddress);
        QCOMPARE(d.parties.companyAddress->AddressLine1, QStringLiteral("14 Wharf Street"));
        QVERIFY(d.parties.billingAddress);
        QVERIFY(d.parties.shippingAddress);
        // The customer's billing and shipping addresses differ, so each block is filled from its
        // own record.
        QVERIFY(d.parties.billingAddress->AddressLine1 != d.parties.shippingAddress->AddressLine1);
        QVERIFY(msgs->shown.isEmpty());
    }

    // An address that cannot be read leaves only its own block out, never another's.
    void missingAddressLeftOut()
    {
        // Points the shipping address at an id that does not exist; Requery makes the customers
        // view see the change before loading.
        CompanyDb->Execute(QStringLiteral("UPDATE Customers SET ShippingAddressId = 999 WHERE CustomerId = 6"));
        CustomersView->Requery();
        InvoiceDocumentData d;
        QVERIFY(InvoiceDocumentLoad(8, d));
        QVERIFY(d.parties.billingAddress);
        QVERIFY(!d.parties.shippingAddress);
    }

    void nothingPrintedWithoutInvoiceOrCustomer_data()
    {
        QTest::addColumn<long>("invoiceId");
        QTest::addColumn<bool>("deleteCustomer");
        QTest::newRow("no such invoice") << 9999L << false;
        QTest::newRow("customer deleted") << 8L << true;
    }

    void nothingPrintedWithoutInvoiceOrCustomer()
    {
        QFETCH(long, invoiceId);
        QFETCH(bool, deleteCustomer);
        if (deleteCustomer) {
            // Foreign keys are switched off so that the customer can be deleted while invoice 8
            // still refers to it.
            CompanyDb->Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            CompanyDb->Execute(QStringLiteral("DELETE FROM Customers WHERE CustomerId = ?"), {6});
            CustomersView->Requery();
        }
        PrintTest::Page p;
        // Loads and prints in one call; when loading fails nothing is drawn, the job is not ended,
        // and a single message is shown.
        InvoiceDocumentPrint(p.engine, invoiceId);
        QVERIFY(p.surface.texts.empty());
        QCOMPARE(p.surface.endDocs, 0);
        QCOMPARE(msgs->shown.size(), 1);   // the loader says what is missing
    }
};

TAVREL_TEST(TestInvoiceDocumentLoad)
#include "tst_invoicedocumentload.moc"
