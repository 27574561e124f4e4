// Two users editing the same record of a server company: each kind of record is read as
// its window reads it, another program changes it, and then this program's save or delete
// is refused with a message naming who changed it, leaving the other user's change in
// place. A change this program made itself, and the next invoice number moved by another
// user's new invoice, refuse nothing.
#include "common/PgTestServer.h"
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/FrmInvoices.h"
#include "invoicing/Invoice.h"
#include "invoicing/InvoiceStore.h"
#include "masterdata/Address.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/Customers.h"
#include "masterdata/MasterdataTestSupport.h"
#include "masterdata/PickListData.h"
#include "masterdata/Products.h"
#include "platform/MessageService.h"
#include <QSysInfo>
#include <QtTest>
#include <functional>
#include <memory>
#include <utility>

namespace {
using MasterdataTest::insert;
using MasterdataTest::value;

enum Kind { Customer, Address, Product, PaymentTerm, Company, Invoice };

// Saves a record the way its window does: inside a transaction of its own, undone whole
// when the write fails.
void inTransaction(const std::function<void()>& write)
{
    // The transaction begins before the write so that a throwing write is rolled back whole. The
    // exception is then rethrown so the test still sees the DbError. Because of the rollback,
    // changedMeanwhile finds the transaction level back at 0.
    CompanyWorkspace->BeginTrans();
    try {
        write();
        CompanyWorkspace->CommitTrans();
    } catch (...) {
        CompanyWorkspace->Rollback();
        throw;
    }
}

void customerWrite()
{
    auto table = CompanyDb->OpenRecordset(QStringLiteral("SELECT * FROM Customers "), dbOpenDynaset);
    inTransaction([&] { CustomerWrite(*table, CurrentCustomer, true); });
}

void productWrite()
{
    auto table = CompanyDb->OpenRecordset(QStringLiteral("Products"), dbOpenTable);
    inTransaction([&] { ProductWrite(*table, CurrentProduct, true); });
}

// The header is built from CurrentInvoice as InvoiceGet left it, Version included, so the store
// can compare it with the stored row. CustomerId is also taken from the read, so a save by this
// program puts back 7, which is what changedByThisProgram expects. SubTotal 55 matches the single
// line's price of "55".
void invoiceWrite()
{
    const InvoiceRecord& inv = CurrentInvoice;
    InvoiceHeaderInput h;
    h.InvoiceNumber = inv.InvoiceNumber;
    h.CustomerId = inv.CustomerId;
    h.InvoiceDate = inv.InvoiceDate;
    h.Discount = inv.Discount;
    h.TaxRate = inv.TaxRate;
    h.SubTotal = 55;
    h.Version = inv.Version;
    InvoiceWrite(inv.InvoiceId, h, LinesParse({{QStringLiteral("Mine"), QString(), QStringLiteral("55"), QStringLiteral("N")}}));
}

// One kind of record: made, read as its window reads it, changed by the other user, and
// this program's save and delete of it.
struct Case
{
    // These three fields build the other user's UPDATE and the SELECT in stored(). An empty key
    // means the table is addressed without a WHERE, as for the company details.
    QString table, key, column;          // where the other user's change goes
    QString record;                      // how the message names it
    // make inserts the record and returns its key. read loads it into this program's state as the
    // window would, which fixes the version that save or remove later compares.
    std::function<qlonglong()> make;
    std::function<void(qlonglong)> read;
    std::function<void(qlonglong)> save;
    std::function<void(qlonglong)> remove;   // empty: the record has no delete
};

// Payment terms and company details have no current-record global, so their read keeps the
// version, or the version and next number, here for the later save.
qint64 termVersion = 0;
CompanyDetailsAsRead companyAsRead;

Case caseOf(Kind kind)
{
    switch (kind) {
    case Customer:
        return {QStringLiteral("Customers"), QStringLiteral("CustomerId"), QStringLiteral("CustomerName"),
                QStringLiteral("Customer GREEN"),
                [] { return insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('GREEN', 'Green')")); },
                [](qlonglong id) {
                    // The view is requeried first so that the row just inserted by make can be
                    // found by CustomerGet.
                    CustomersView->Requery();
                    QVERIFY(CustomerGet(long(id)));
                },
                [](qlonglong) {
                    CurrentCustomer.CustomerName = QStringLiteral("Mine");
                    customerWrite();
                },
                [](qlonglong id) { CustomerRowDelete(long(id), CurrentCustomer.Version, CurrentCustomer.CustomerRef); }};
    case Address:
        // The address has no delete, so changedMeanwhile_data has no "address deleted" row.
        return {QStringLiteral("Addresses"), QStringLiteral("AddressID"), QStringLiteral("City"), QStringLiteral("The address"),
                [] { return insert(QStringLiteral("INSERT INTO Addresses (AddressLine1, City) VALUES ('1 High St', 'Leeds')")); },
                [](qlonglong id) { QVERIFY(AddressGet(long(id))); },
                [](qlonglong) {
                    CurrentAddress.City = QStringLiteral("Mine");
                    AddressWrite(CurrentAddress);
                },
                {}};
    case Product:
        return {QStringLiteral("Products"), QStringLiteral("ProductId"), QStringLiteral("ProductName"),
                QStringLiteral("Product WIDGET"),
                [] { return insert(QStringLiteral("INSERT INTO Products (ProductRef, ProductName, UnitPrice) VALUES ('WIDGET', 'Widget', 5)")); },
                [](qlonglong id) {
                    // The view is requeried for the same reason as the customers view: the new
                    // product row must be visible before ProductGet.
                    ProductsView->Requery();
                    QVERIFY(ProductGet(long(id)));
                },
                [](qlonglong) {
                    CurrentProduct.ProductName = QStringLiteral("Mine");
                    productWrite();
                },
                [](qlonglong id) { ProductRowDelete(long(id), CurrentProduct.Version, CurrentProduct.ProductRef); }};
    case PaymentTerm:
        return {QStringLiteral("PaymentTerms"), QStringLiteral("Ptermid"), QStringLiteral("PaymentTerm"),
                QStringLiteral("Payment term 30 days"),
                [] { return insert(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES ('30 days')")); },
                [](qlonglong id) { termVersion = PickListData::paymentTermVersion(long(id)); },
                [](qlonglong id) {
                    // The version passed is the one captured by read, not a fresh one, so the
                    // other user's rename in between shows up as a changed row.
                    PickListData::paymentTermRename(long(id), QStringLiteral("Mine"), termVersion, QStringLiteral("30 days"));
                },
                [](qlonglong id) { PickListData::paymentTermDelete(long(id), termVersion, QStringLiteral("30 days")); }};
    case Company:
        // With an empty key, whereKey adds nothing, so the UPDATE and SELECT act on the one
        // [Company Details] table unfiltered. make returns 0 because there is nothing to insert.
        return {QStringLiteral("[Company Details]"), QString(), QStringLiteral("CompanyName"),
                QStringLiteral("The company details"), [] { return qlonglong(0); },
                [](qlonglong) {
                    QVERIFY(CompanyDetailsRead(*CompanyDb, CompanyDetails));
                    // Both the version and the next invoice number are kept as read.
                    // nextNumberMovedByAnotherInvoice shows that a move of the number alone does
                    // not refuse the save.
                    companyAsRead = {CompanyDetails.Version, CompanyDetails.NextInvoiceNumber};
                },
                [](qlonglong) {
                    CompanyDetails.CompanyName = QStringLiteral("Mine");
                    CompanyDetailsWrite(&companyAsRead);
                },
                {}};
    case Invoice:
        // The invoice's changed column is CustomerId, which is numeric. theirs therefore gives 8
        // here, against the 7 that make stores.
        return {QStringLiteral("Invoices"), QStringLiteral("InvoiceId"), QStringLiteral("CustomerId"),
                QStringLiteral("Invoice 1001"),
                [] {
                    // Invoice number 1001 is the number the refusal message is expected to name,
                    // as "Invoice 1001".
                    const qlonglong id = insert(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, "
                                                               "SubTotal, GrandTotal, TotalPayments) VALUES (1001, 7, ?, 40, 40, 0)"),
                                                {QDate(2026, 3, 1)});
                    // One detail line is added under the new InvoiceId, bound as a parameter.
                    insert(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, UnitPrice) VALUES (?, 'Fee', 40)"),
                           {id});
                    return id;
                },
                [](qlonglong id) { QVERIFY(InvoiceGet(long(id))); },
                [](qlonglong) { invoiceWrite(); },
                [](qlonglong id) { InvoiceRowDelete(long(id), CurrentInvoice.InvoiceNumber, CurrentInvoice.Version); }};
    }
    // This is reached only for a value outside Kind. The Case returned has empty functions, so
    // calling any of them would throw std::bad_function_call.
    return {};
}

// The user is asked a question; while it is open, another user does `meanwhile`.
struct ChangedWhileAsked : ScopedScriptedMessages
{
    std::function<void()> meanwhile;
    int show(const MessageRequest& request) override
    {
        // std::exchange clears meanwhile before calling it, so the other user's change happens at
        // the first prompt only. Later prompts, such as the refusal, just get their scripted
        // answer.
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        return ScopedScriptedMessages::show(request);
    }
};

// For customers this gives " WHERE CustomerId = ?". For the company details it gives nothing, and
// the callers then pass no key parameter to match.
QString whereKey(const Case& c) { return c.key.isEmpty() ? QString() : QStringLiteral(" WHERE %1 = ?").arg(c.key); }

// The record's changed column as stored now; empty when the record is gone.
QString stored(const Case& c, qlonglong key)
{
    return value(QStringLiteral("SELECT %1 FROM %2").arg(c.column, c.table) + whereKey(c),
                 c.key.isEmpty() ? QVariantList{} : QVariantList{key})
        .toString();
}
}

// This lets QTest::addColumn<Kind> and QFETCH carry Kind values through the data rows.
Q_DECLARE_METATYPE(Kind)

class TestLostUpdates : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;
    // The other user is a second session opened on the same company URI with the same database
    // password. Its writes are outside this program's connection.
    std::unique_ptr<PgConnection> other;

    // The other user's change: customer 8 on an invoice, "Theirs" on any other record.
    static QVariant theirs(const Case& c) { return c.column == QLatin1String("CustomerId") ? QVariant(8) : QVariant(QStringLiteral("Theirs")); }

private slots:
    void init()
    {
        if (!Fixtures::onServer() || !PgTestServer::available())
            QSKIP("Several users share a company on a server only; this run is on company files.");
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        // openCompany returns the URI, which is reused to open the other user's session on the
        // same database.
        const QString uri = MasterdataTest::openCompany(*dir);
        other = PgConnection::open(uri, QString(), PasswordVerifier::databasePassword());
    }

    void cleanup()
    {
        // Teardown runs in the reverse order of init: the other session first, then the company,
        // the settings, the scripted messages and the directory.
        other.reset();
        CompanyDatabase::closeAll();
        MasterdataTest::clearSettings();
        msgs.reset();
        dir.reset();
    }

    void changedMeanwhile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("remove");
        QTest::newRow("customer saved") << Customer << false;
        QTest::newRow("customer deleted") << Customer << true;
        QTest::newRow("address saved") << Address << false;
        QTest::newRow("product saved") << Product << false;
        QTest::newRow("product deleted") << Product << true;
        QTest::newRow("payment term renamed") << PaymentTerm << false;
        QTest::newRow("payment term deleted") << PaymentTerm << true;
        QTest::newRow("company details saved") << Company << false;
        QTest::newRow("invoice saved") << Invoice << false;
        QTest::newRow("invoice deleted") << Invoice << true;
    }

    void changedMeanwhile()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, remove);
        const Case c = caseOf(kind);
        // The other user's UPDATE falls between read and save or remove, which is exactly the gap
        // a lost update needs.
        const qlonglong key = c.make();
        c.read(key);
        // For a customer this runs "UPDATE Customers SET CustomerName = ? WHERE CustomerId = ?"
        // with {"Theirs", key}. For the company details it runs with {"Theirs"} alone.
        other->execute(QStringLiteral("UPDATE %1 SET %2 = ?").arg(c.table, c.column) + whereKey(c),
                       c.key.isEmpty() ? QVariantList{theirs(c)} : QVariantList{theirs(c), key});
        // Both sessions log in the same way, so this connection's session_user is the user name
        // the message must give for the other one.
        const QString user = value(QStringLiteral("SELECT session_user")).toString();
        try {
            remove ? c.remove(key) : c.save(key);
            QFAIL("the record was written over another user's change");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), DbErr::RowChanged);
            // Everything but the time is escaped and matched literally. The time of the change is
            // matched as \d\d:\d\d, as in "… on host h at 14:05. Close the window…".
            const QRegularExpression text(
                QLatin1Char('^')
                + QRegularExpression::escape(QStringLiteral("%1 was changed by %2 on host %3 at ")
                                                 .arg(c.record, user, QSysInfo::machineHostName()))
                + QStringLiteral("\\d\\d:\\d\\d")
                + QRegularExpression::escape(QStringLiteral(". Close the window and open it again to see the change."))
                + QLatin1Char('$'));
            QVERIFY2(text.match(e.description()).hasMatch(), qPrintable(e.description()));
        }
        // The other user's value is still stored, so neither the refused save nor the refused
        // delete overwrote or removed it.
        QCOMPARE(stored(c, key), theirs(c).toString());
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
    }

    // This program's own change since the window read the record is no other user's.
    void changedByThisProgram_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("customer") << Customer;
        QTest::newRow("invoice") << Invoice;
    }

    void changedByThisProgram()
    {
        QFETCH(Kind, kind);
        const Case c = caseOf(kind);
        const qlonglong key = c.make();
        c.read(key);
        // The change goes through CompanyDb, this program's own connection, so it must not count
        // as another user's.
        CompanyDb->Execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(c.table, c.column, c.key), {theirs(c), key});
        c.save(key);
        // The invoice save rewrites CustomerId from the read (7) over the 8 just set. The customer
        // save stores its name "Mine".
        QCOMPARE(stored(c, key), kind == Invoice ? QStringLiteral("7") : QStringLiteral("Mine"));
    }

    // The invoice window asks before it deletes; another user changes the invoice while it
    // asks. The delete is refused in plain words and the invoice stays as they left it.
    void invoiceChangedWhileDeleteIsAsked()
    {
        const Case c = caseOf(Invoice);
        const qlonglong id = c.make();
        // No read happens here; the window's InvoiceDelete does its own. meanwhile fires at the
        // first prompt, the delete confirmation, which falls after that read and before the
        // delete.
        ChangedWhileAsked asked;
        asked.meanwhile = [&] {
            other->execute(QStringLiteral("UPDATE Invoices SET CustomerId = 8 WHERE InvoiceId = ?"), {id});
        };
        asked.answer(Msg::Yes);
        FrmInvoices w;
        QVERIFY(!w.InvoiceDelete(long(id)));
        // Exactly two prompts are expected: the confirmation answered Yes, and then the refusal.
        // The other user's change runs only at the first.
        QCOMPARE(asked.prompts().size(), 2);
        QCOMPARE(asked.prompts().at(0), QStringLiteral("Are you sure you want to delete this invoice ?"));
        QVERIFY2(asked.prompts().at(1).startsWith(QStringLiteral("Invoice 1001 was changed by ")),
                 qPrintable(asked.prompts().at(1)));
        QCOMPARE(stored(c, id), QStringLiteral("8"));
    }

    // Another user's new invoice moves the next number on: the company details window,
    // open since before, still saves, and leaves the number where that invoice put it.
    void nextNumberMovedByAnotherInvoice()
    {
        QVERIFY(CompanyDetailsRead(*CompanyDb, CompanyDetails));
        const CompanyDetailsAsRead asRead{CompanyDetails.Version, CompanyDetails.NextInvoiceNumber};
        // The other user moves the next number from n to n+1 after this window read n.
        other->execute(QStringLiteral("UPDATE [Company Details] SET NextInvoiceNumber = ?"), {asRead.nextNumber + 1});
        CompanyDetails.CompanyName = QStringLiteral("Mine");
        CompanyDetailsWrite(&asRead);
        QCOMPARE(value(QStringLiteral("SELECT CompanyName FROM [Company Details]")).toString(), QStringLiteral("Mine"));
        // The save kept n+1 and did not write back the n it had read.
        QCOMPARE(value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble(), asRead.nextNumber + 1);
    }
};

TAVREL_TEST(TestLostUpdates)
#include "tst_lostupdates.moc"
