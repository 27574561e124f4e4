// Two Tavrels posting payments against the same invoices at the same moment, each paying
// the balance it read: one posting is stored, the other is refused whole, naming the
// invoice, and the invoices' payment totals are the sums of their payment rows.
#include "common/PgTestServer.h"
#include "common/SharedClients.h"
#include "common/TestRegistry.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/SharedCompanyTest.h"
#include "platform/MessageService.h"
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {
using MasterdataTest::value;

// An unpaid invoice, as "ID:NUMBER:GRANDTOTAL:TOTALPAYMENTS" the way the payment window read it.
QString unpaidInvoice(int number, double grand)
{
    const qlonglong id = MasterdataTest::insert(
        QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, GrandTotal, TotalPayments) "
                       "VALUES (?, 7, ?, ?, 0)"),
        {number, QDate(2026, 3, 1), grand});
    return QStringLiteral("%1:%2:%3:0").arg(id).arg(number).arg(grand);
}
}

class TestSharedPostings : public SharedCompanyTest
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!shared())
            QSKIP("Several users share a company on a server only; this run is on company files.");
        QVERIFY(openShared());
    }

    void cleanup() { closeShared(); }

    void samePaymentTwiceAtOnce_data()
    {
        // Invoice 1001 (100.00) and 1002 (50.00); the order each posting lists them in.
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QList<int>>("second");
        QTest::newRow("one invoice") << QList<int>{0} << QList<int>{0};
        QTest::newRow("two invoices in opposite orders") << QList<int>{0, 1} << QList<int>{1, 0};
    }

    void samePaymentTwiceAtOnce()
    {
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        const QStringList invoices{unpaidInvoice(1001, 100), unpaidInvoice(1002, 50)};
        const auto listed = [&](const QList<int>& order) {
            QStringList args{QStringLiteral("pay"), uri};
            for (int i : order)
                args << invoices.at(i);
            return args;
        };
        // Another user's posting holds invoice 1001 until both programs wait for it, so
        // that theirs meet rather than follow one another.
        auto other = PgConnection::open(uri, QString(), PasswordVerifier::databasePassword());
        other->begin();
        other->lockedRow(QStringLiteral("SELECT InvoiceId FROM Invoices WHERE InvoiceNumber = ?"), {1001});
        SharedClients clients;
        clients.start(listed(first));
        clients.start(listed(second));
        QVERIFY(clients.ready());
        clients.go();
        const QString waiting = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                               "AND wait_event_type = 'Lock'");
        const QString database = QUrl(uri).path().mid(1);
        QTRY_COMPARE_WITH_TIMEOUT(PgTestServer::runOn(database, waiting), QStringList{QStringLiteral("2")}, 60000);
        other->rollback();

        QStringList results = clients.results();
        std::sort(results.begin(), results.end());
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(0), QStringLiteral("posted"));
        QVERIFY2(results.at(1).startsWith(QStringLiteral("refused 4005 Invoice 1001 was changed by ")),
                 qPrintable(results.at(1)));
        QVERIFY2(results.at(1).endsWith(QStringLiteral("Nothing of this payment was saved.")), qPrintable(results.at(1)));

        // One payment row per invoice paid, each paid in full, and each invoice's total is
        // the sum of its payment rows.
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM Payments")).toInt(), int(first.size()));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM Invoices WHERE TotalPayments = GrandTotal")).toInt(),
                 int(first.size()));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM Invoices i WHERE TotalPayments = (SELECT "
                                      "coalesce(sum(PaymentAmount), 0) FROM Payments p WHERE p.InvoiceId = i.InvoiceId)"))
                     .toInt(),
                 2);
    }
};

TAVREL_TEST(TestSharedPostings)
#include "tst_sharedpostings.moc"
