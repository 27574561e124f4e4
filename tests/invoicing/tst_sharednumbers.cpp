// New invoices saved by several Tavrels in one server company at once: every one gets a
// number of its own, one after the other, and a number typed by hand that another user
// took meanwhile is refused with nothing saved.
#include "common/PgTestServer.h"
#include "common/SharedClients.h"
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/InvoiceStore.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/SharedCompanyTest.h"
#include "platform/MessageService.h"
#include <QtTest>
#include <memory>

namespace {
using MasterdataTest::value;

qlonglong number(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toLongLong(); }
}

class TestSharedNumbers : public SharedCompanyTest
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!shared())
            QSKIP("Several users share a company on a server only; this run is on company files.");
        QVERIFY(openShared(1001));
    }

    void cleanup() { closeShared(); }

    // Four programs each save 250 invoices with the proposed number, all at once.
    void fourProgramsTakeConsecutiveNumbers()
    {
        const qlonglong lastBefore = number(QStringLiteral("SELECT coalesce(max(InvoiceId), 0) FROM Invoices"));
        SharedClients clients;
        for (int i = 0; i < 4; ++i)
            clients.start({QStringLiteral("save"), uri, QStringLiteral("250")});
        QVERIFY(clients.ready());
        clients.go();
        QCOMPARE(clients.results(), QStringList(4, QStringLiteral("saved 250")));

        const QVariantList after{lastBefore};
        QCOMPARE(number(QStringLiteral("SELECT count(*) FROM Invoices WHERE InvoiceId > ?"), after), 1000);
        QCOMPARE(number(QStringLiteral("SELECT count(DISTINCT InvoiceNumber) FROM Invoices WHERE InvoiceId > ?"), after),
                 1000);
        QCOMPARE(number(QStringLiteral("SELECT min(InvoiceNumber) FROM Invoices WHERE InvoiceId > ?"), after), 1001);
        QCOMPARE(number(QStringLiteral("SELECT max(InvoiceNumber) FROM Invoices WHERE InvoiceId > ?"), after), 2000);
        QCOMPARE(number(QStringLiteral("SELECT count(*) FROM [Invoice Details] WHERE InvoiceId > ?"), after), 1000);
        QCOMPARE(number(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")), 2001);
        // The number this program offers next is the company's, not the one it last saw.
        QCOMPARE(InvoiceNextNumber(), 2001.0);
    }

    // The window found the typed number free; another user stores an invoice with it before
    // the save.
    void typedNumberTakenMeanwhile()
    {
        QVERIFY(!InvoiceNumberExists(5000, -1));
        auto other = PgConnection::open(uri, QString(), PasswordVerifier::databasePassword());
        other->execute(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, GrandTotal, "
                                      "TotalPayments) VALUES (?, 7, ?, 0, 0)"),
                       {5000, QDate(2026, 3, 1)});
        const qlonglong invoices = number(QStringLiteral("SELECT count(*) FROM Invoices"));
        const qlonglong lines = number(QStringLiteral("SELECT count(*) FROM [Invoice Details]"));

        InvoiceHeaderInput h;
        h.InvoiceNumber = 5000;
        h.CustomerId = 7;
        h.InvoiceDate = QDate(2026, 3, 1);
        h.SubTotal = 40;
        try {
            InvoiceWrite(0, h, LinesParse({{QStringLiteral("Fee"), QString(), QStringLiteral("40"), QStringLiteral("N")}}));
            QFAIL("the save went through with a number another invoice has");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), DbErr::DuplicateValue);
            QCOMPARE(e.description(), InvoiceNumberTakenText(QStringLiteral("5000")));
        }
        QCOMPARE(number(QStringLiteral("SELECT count(*) FROM Invoices")), invoices);
        QCOMPARE(number(QStringLiteral("SELECT count(*) FROM [Invoice Details]")), lines);
        QCOMPARE(number(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")), 1001);
        QCOMPARE(CompanyDetails.NextInvoiceNumber, 1001.0);
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
    }
};

TAVREL_TEST(TestSharedNumbers)
#include "tst_sharednumbers.moc"
