// Customers without the window: loading one, the proposed reference, the stored form of a
// reference and the reference and invoice checks.
#include "MasterdataTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/Address.h"
#include "masterdata/Customers.h"
#include "platform/MessageService.h"
#include <QtTest>
#include <memory>

namespace {
// Adds a customer straight to the database; returns its key.
qlonglong addCustomer(const QString& ref, const QString& name = QStringLiteral("Someone"),
                      const QVariantList& rest = {})   // BillingAddressId, ShippingAddressId, Ptermid, CreditLimit, Discount
{
    // Opens the table, adds one row with the reference and name, then fills the `rest` values in
    // the column order listed. It returns Update's result as the new key. `rest` must hold no more
    // than five values.
    auto rs = CompanyDb->OpenRecordset(QStringLiteral("Customers"), dbOpenTable);
    rs->AddNew();
    rs->SetField(QStringLiteral("CustomerRef"), ref);
    rs->SetField(QStringLiteral("CustomerName"), name);
    const char* columns[] = {"BillingAddressId", "ShippingAddressId", "Ptermid", "CreditLimit", "Discount"};
    for (int i = 0; i < rest.size(); ++i)
        rs->SetField(QString::fromLatin1(columns[i]), rest[i]);
    return rs->Update();
}

// Inserts a term, then takes the largest PtermId as its key.
qlonglong addTerm(const QString& text)
{
    CompanyDb->Execute(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES (?)"), {text});
    return MasterdataTest::value(QStringLiteral("SELECT max(PtermId) FROM PaymentTerms")).toLongLong();
}

// Stores the address through AddressWrite and returns the key it gives.
long addAddress(const QString& line1, const QString& contact)
{
    AddressRecord a;
    a.AddressLine1 = line1;
    a.ContactName = contact;
    return AddressWrite(a);
}
}

class TestCustomers : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    // CurrentCustomer is reset, so no test sees a customer loaded by an earlier one.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        CurrentCustomer = CustomerRecord();
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // Adds a customer with every link and amount filled, and a bare one. CustomerGet reads from
    // CustomersView, so the view is requeried first. PaymentTerm comes from the linked term's
    // text. TotalInvoiced and TotalPaid are not touched by a load.
    void customerGetReadsTheListedRow()
    {
        const qlonglong term = addTerm(QStringLiteral("30 days"));
        const long billing = addAddress(QStringLiteral("1 High St"), QStringLiteral("Ann"));
        const long shipping = addAddress(QStringLiteral("2 Dock Rd"), QStringLiteral("Bob"));
        const qlonglong id = addCustomer(QStringLiteral("O'HARA"), QStringLiteral("O'Hara \"Big\" Ltd"),
                                         {qlonglong(billing), qlonglong(shipping), term, 2500.5, 12.5});
        const qlonglong bare = addCustomer(QStringLiteral("BARE"), QStringLiteral("Bare"));
        CustomersView->Requery();
        CurrentCustomer.TotalInvoiced = 7;   // the statement's running totals survive a load
        CurrentCustomer.TotalPaid = 3;

        QVERIFY(CustomerGet(long(id)));
        const CustomerRecord& c = CurrentCustomer;
        QCOMPARE(c.CustomerId, long(id));
        QCOMPARE(c.CustomerRef, QStringLiteral("O'HARA"));
        QCOMPARE(c.CustomerName, QStringLiteral("O'Hara \"Big\" Ltd"));
        QCOMPARE(c.BillingAddressId, billing);
        QCOMPARE(c.ShippingAddressId, shipping);
        QCOMPARE(c.PtermId, long(term));
        QCOMPARE(c.PaymentTerm, QStringLiteral("30 days"));
        QCOMPARE(c.CreditLimit, 2500.5);
        QCOMPARE(c.Discount, 12.5);
        QCOMPARE(c.TotalInvoiced, 7.0);
        QCOMPARE(c.TotalPaid, 3.0);

        // Null addresses, term and amounts: none of the earlier customer's values remain.
        QVERIFY(CustomerGet(long(bare)));
        QCOMPARE(c.CustomerId, long(bare));
        QCOMPARE(c.BillingAddressId, 0L);
        QCOMPARE(c.ShippingAddressId, 0L);
        QCOMPARE(c.PtermId, -99L);
        QCOMPARE(c.PaymentTerm, QString());
        QCOMPARE(c.CreditLimit, 0.0);
        QCOMPARE(c.Discount, 0.0);
        QVERIFY(msgs->shown.isEmpty());
    }

    // A key 1000 past the added one is missing. The load returns false, warns "Couldn't find
    // customer: N" under a title ending in " CustomerGet", and empties the record to CustomerId
    // -99 with no reference.
    void customerGetOfAMissingIdWarnsAndEmptiesTheRecord()
    {
        const qlonglong id = addCustomer(QStringLiteral("ACME"));
        CustomersView->Requery();
        QVERIFY(CustomerGet(long(id)));

        QVERIFY(!CustomerGet(long(id + 1000)));
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Couldn't find customer: %1").arg(id + 1000)});
        QVERIFY(msgs->last().title.endsWith(QLatin1String(" CustomerGet")));
        QCOMPARE(CurrentCustomer.CustomerId, -99L);
        QCOMPARE(CurrentCustomer.CustomerRef, QString());
    }

    // CustomerGet sees only the rows CustomersView held at its last query, so a row added
    // afterwards stays unfound until Requery. The messages from the two misses are cleared before
    // the last check.
    void customerGetSeesNewRowsOnlyAfterRequery()
    {
        QVERIFY(!CustomerGet(1));   // reads the kept list as it was opened
        const qlonglong id = addCustomer(QStringLiteral("NEW"));
        QVERIFY(!CustomerGet(long(id)));
        CustomersView->Requery();
        msgs->clear();
        QVERIFY(CustomerGet(long(id)));
        QVERIFY(msgs->shown.isEmpty());
    }

    // The proposal uses the name's letters without blanks, in capitals. It starts at six letters
    // and adds one at a time until no other customer holds it, ignoring case, and offers nothing
    // once every length is taken. For example, "Acme Tools Ltd" gives ACMETOOLSLTD: ACMETO is
    // taken and ACMETOO is taken as AcmeToo, so ACMETOOL is offered. A name shorter than six
    // letters is offered whole, as "Al Bo" gives ALBO.
    void defaultReference_data()
    {
        QTest::addColumn<QStringList>("taken");   // references of other customers
        QTest::addColumn<QString>("own");         // the customer's own reference, "" for a new customer
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");    // "" = nothing offered

        QTest::newRow("first six letters") << QStringList{} << "" << "Acme Tools Ltd" << "ACMETO";
        QTest::newRow("next length when taken") << QStringList{"ACMETO"} << "" << "Acme Tools Ltd" << "ACMETOO";
        QTest::newRow("taken in another case") << QStringList{"acmeto", "AcmeToo"} << "" << "Acme Tools Ltd"
                                               << "ACMETOOL";
        QTest::newRow("own reference never conflicts") << QStringList{} << "ACMETO" << "Acme Tools Ltd" << "ACMETO";
        QTest::newRow("every length taken")
            << QStringList{"ACMETO", "ACMETOO", "ACMETOOL", "ACMETOOLS", "ACMETOOLSL", "ACMETOOLSLT", "ACMETOOLSLTD"}
            << "" << "Acme Tools Ltd" << "";
        QTest::newRow("short name whole") << QStringList{} << "" << "Al Bo" << "ALBO";
        QTest::newRow("short name taken") << QStringList{"ALBO"} << "" << "Al Bo" << "";
        QTest::newRow("blanks only") << QStringList{} << "" << "   " << "";
        QTest::newRow("apostrophe") << QStringList{} << "" << "O'Brien's Bar" << "O'BRIE";
        QTest::newRow("apostrophe taken") << QStringList{"O'BRIE"} << "" << "O'Brien's Bar" << "O'BRIEN";
        QTest::newRow("double quote taken") << QStringList{"SIZE\"L"} << "" << "Size \"L\" Co" << "SIZE\"L\"";
    }

    void defaultReference()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, own);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        for (const QString& ref : taken)
            addCustomer(ref);
        // For a new customer the key is -99. Otherwise the customer's own row is added and its key
        // passed, so its own reference is not counted as taken.
        const long ownId = own.isEmpty() ? -99 : long(addCustomer(own, name));

        QCOMPARE(CustomerDefaultRef(name, ownId), expected);
        QVERIFY(msgs->shown.isEmpty());
    }

    // The check ignores case ("o'hara" matches "O'HARA") but needs the whole reference to match,
    // so "O'HARAS" is free. The customer's own key excludes its own row.
    void referenceTakenIgnoresCaseAndTheCustomerItself()
    {
        const qlonglong id = addCustomer(QStringLiteral("O'HARA"));
        QVERIFY(CustomerRefTaken(QStringLiteral("o'hara"), -99));
        QVERIFY(!CustomerRefTaken(QStringLiteral("O'HARA"), long(id)));
        QVERIFY(!CustomerRefTaken(QStringLiteral("O'HARAS"), -99));
        QVERIFY(msgs->shown.isEmpty());
    }

    // Blanks and tabs around the reference are removed, inner blanks stay, and letters are put in
    // capitals. Blanks only give an empty reference.
    void referenceIsStoredTrimmedInCapitals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lower case") << "acme" << "ACME";
        QTest::newRow("surrounding blanks") << "  o'hara \t" << "O'HARA";
        QTest::newRow("inner blank kept") << " a b " << "A B";
        QTest::newRow("blanks only") << "   " << "";
    }

    void referenceIsStoredTrimmedInCapitals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(CustomerRefClean(typed), stored);
    }

    // Counts 0 and then 2 invoices. After the table is renamed the count query fails, so the
    // function returns -1 and shows one message instead of giving 0.
    void invoiceCount()
    {
        const qlonglong id = addCustomer(QStringLiteral("ACME"));
        QCOMPARE(CustomerInvoiceCount(long(id)), 0L);
        for (int i = 0; i < 2; ++i)
            CompanyDb->Execute(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId) VALUES (?, ?)"),
                               {i + 1, id});
        QCOMPARE(CustomerInvoiceCount(long(id)), 2L);
        QVERIFY(msgs->shown.isEmpty());

        CompanyDb->Execute(QStringLiteral("ALTER TABLE Invoices RENAME TO InvoicesGone"));
        QCOMPARE(CustomerInvoiceCount(long(id)), -1L);
        QCOMPARE(msgs->shown.size(), 1);   // the failure is reported, not taken for "none"
    }
};

TAVREL_TEST(TestCustomers)
#include "tst_customers.moc"
