// A server connection that breaks in the middle of saving an invoice: the save fails as
// a lost connection, nothing of it is left in the company, and the next save reconnects
// and works.
#include "common/PgTestServer.h"
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/InvoiceStore.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/SharedCompanyTest.h"
#include "platform/MessageService.h"
#include <QUrl>
#include <QtTest>
#include <memory>
#include <thread>

namespace {
using MasterdataTest::value;

qlonglong number(const QString& sql) { return value(sql).toLongLong(); }

// Once the backend `pid` of `database` waits for a lock, ends it as an administrator
// would; gives up after a long while (the test then fails on the save that did not break).
void terminateWhenWaiting(const QString& database, const QString& pid)
{
    for (int i = 0; i < 3000; ++i) {
        if (PgTestServer::runOn(database, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND "
                                                         "wait_event_type = 'Lock'")
                                              .arg(pid))
            == QStringList{QStringLiteral("1")}) {
            PgTestServer::runOn(database, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

InvoiceHeaderInput proposed()
{
    InvoiceHeaderInput h;
    h.CustomerId = 7;
    h.InvoiceDate = QDate(2026, 3, 1);
    h.SubTotal = 40;
    h.TakeNextNumber = true;
    return h;
}

std::vector<InvoiceLineInput> oneLine()
{
    return LinesParse({{QStringLiteral("Fee"), QStringLiteral("2"), QStringLiteral("20"), QStringLiteral("N")}});
}
}

class TestSaveLostConnection : public SharedCompanyTest
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!shared())
            QSKIP("A connection to a server breaks on a server only; this run is on company files.");
        QVERIFY(openShared(1001));
    }

    void cleanup() { closeShared(); }

    void terminatedWhileSaving()
    {
        const qlonglong invoices = number(QStringLiteral("SELECT count(*) FROM Invoices"));
        const qlonglong lines = number(QStringLiteral("SELECT count(*) FROM [Invoice Details]"));
        const QString saver = value(QStringLiteral("SELECT pg_backend_pid()")).toString();
        // Another user's save holds the company row: this program's save waits for it.
        auto other = PgConnection::open(uri, QString(), PasswordVerifier::databasePassword());
        other->begin();
        other->lockedRow(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]"), {});
        std::thread killer(terminateWhenWaiting, QUrl(uri).path().mid(1), saver);
        long failure = 0;
        try {
            InvoiceWrite(0, proposed(), oneLine());
        } catch (const DbError& e) {
            failure = e.number();
            QVERIFY2(e.description().contains(QLatin1String("were not saved")), qPrintable(e.description()));
        }
        killer.join();
        other->rollback();
        QCOMPARE(failure, DbErr::ConnectionLost);
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        QCOMPARE(CompanyDetails.NextInvoiceNumber, 1001.0);

        // The next action reconnects: nothing of the broken save is there, and a save works.
        QCOMPARE(number(QStringLiteral("SELECT count(*) FROM Invoices")), invoices);
        QCOMPARE(number(QStringLiteral("SELECT count(*) FROM [Invoice Details]")), lines);
        QCOMPARE(number(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")), 1001);
        const long id = InvoiceWrite(0, proposed(), oneLine());
        QCOMPARE(value(QStringLiteral("SELECT InvoiceNumber FROM Invoices WHERE InvoiceId = ?"), {qlonglong(id)}).toInt(),
                 1001);
        QCOMPARE(number(QStringLiteral("SELECT count(*) FROM [Invoice Details]")), lines + 1);
        QCOMPARE(number(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")), 1002);
    }
};

TAVREL_TEST(TestSaveLostConnection)
#include "tst_savelostconnection.moc"
