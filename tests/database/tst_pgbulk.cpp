// Rows written in bulk into a company on a server (as a copy of a company writes them):
// every value comes back as it went in, keys given are followed, and a value the server
// refuses fails the whole transaction with the server's own words. And rows of a query
// left unread.
#include "ServerCompanyTest.h"
#include "common/PgTestServer.h"
#include "common/TestRegistry.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/Recordset.h"
#include "database/Workspace.h"
#include "database/PgEngine.h"
#include <QtTest>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>


class TestPgBulk : public ServerCompanyTest
{
    Q_OBJECT


private slots:
    void init()
    {
        if (!PgTestServer::available())
            QSKIP(PgTestServer::skipReason());
    }

    void cleanup() { m_server.reset(); }

    // Texts with the characters the bulk format gives a meaning to, NULL beside an empty
    // text, doubles to the last bit, booleans; then a row added without a key gets the
    // key after the highest given.
    void everyValueComesBackAsItWent()
    {
        auto db = newCompany();
        const QStringList texts{QStringLiteral("back\\slash"), QStringLiteral("tab\there"), QStringLiteral("line\nfeed"),
                                QStringLiteral("carriage\rreturn"), QStringLiteral("\\N"), QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac"),
                                QStringLiteral(""), QStringLiteral("\\.")};
        const QList<double> prices{0.1, 1.0 / 3.0, 1e300, -2.5e-310, std::nextafter(1.0, 2.0), 123456789.12345678,
                                   -1.5e-7, 4.9e-324};
        QList<QVariantList> rows;
        for (qsizetype i = 0; i < texts.size(); ++i)
            rows << QVariantList{qlonglong(10 + 7 * i), texts.at(i), prices.at(i), i % 2 == 0};
        rows << QVariantList{qlonglong(500), QVariant(), QVariant(), false};

        db->begin();
        db->bulkInsert(QStringLiteral("Products"), {"ProductId", "ProductName", "UnitPrice", "taxable"}, rowsOf(rows));
        const qlonglong added = db->insert(QStringLiteral("INSERT INTO Products (ProductName) VALUES (?)"),
                                           {QStringLiteral("after")}, QStringLiteral("Products"));
        db->commit();

        QCOMPARE(added, 501);
        auto read = db->query(QStringLiteral("SELECT ProductId, ProductName, UnitPrice, taxable FROM Products "
                                             "WHERE ProductId < ? ORDER BY ProductId"),
                              {501});
        qsizetype i = 0;
        while (read->next()) {
            QVERIFY(i < rows.size());
            const QVariantList& want = rows.at(i++);
            QCOMPARE(read->integer(0), want.at(0).toLongLong());
            if (want.at(1).isNull()) {
                QVERIFY(read->isNull(1));
                QVERIFY(read->isNull(2));
                continue;
            }
            QVERIFY2(!read->isNull(1), qPrintable(want.at(1).toString()));
            QCOMPARE(QString::fromUtf8(read->utf8(1)), want.at(1).toString());
            QCOMPARE(std::bit_cast<quint64>(read->number(2)), std::bit_cast<quint64>(want.at(2).toDouble()));
            QCOMPARE(read->value(3, Value::Kind::Boolean).toBool(), want.at(3).toBool());
        }
        QCOMPARE(i, rows.size());
    }

    // Dates go in as days; a text the server cannot read as a date fails with its message,
    // and the transaction is lost as after any failed statement: nothing of it is kept.
    void aRefusedValueLosesTheTransaction()
    {
        auto db = newCompany();
        const QStringList columns{"InvoiceId", "InvoiceDate"};
        db->begin();
        db->bulkInsert(QStringLiteral("Invoices"), columns,
                       rowsOf({{1, QDate(2024, 2, 29)}, {2, QDate(1899, 12, 30)}, {3, QVariant()}}));
        QString message;
        try {
            db->bulkInsert(QStringLiteral("Invoices"), columns,
                           rowsOf({{4, QDate(2024, 3, 1)}, {5, QStringLiteral("next Tuesday")}}));
        } catch (const DbError& e) {
            message = e.description();
        }
        QVERIFY2(message.contains(QLatin1String("next Tuesday")), qPrintable(message));
        QVERIFY_THROWS_EXCEPTION(DbError, db->commit());
        QCOMPARE(m_server->run(QStringLiteral("SELECT count(*) FROM \"Invoices\"")), QStringList{QStringLiteral("0")});

        db->begin();
        db->bulkInsert(QStringLiteral("Invoices"), columns,
                       rowsOf({{1, QDate(2024, 2, 29)}, {2, QDate(1899, 12, 30)}, {3, QVariant()}}));
        db->commit();
        QCOMPARE(m_server->run(QStringLiteral("SELECT string_agg(coalesce(\"InvoiceDate\"::text, 'null'), ',' ORDER BY "
                                              "\"InvoiceId\") FROM \"Invoices\"")),
                 QStringList{QStringLiteral("2024-02-29,1899-12-30,null")});
    }

    // Rows left unread are stopped or skipped without harm: outside a transaction the next
    // statement runs as usual, and inside one the transaction still commits everything.
    void rowsLeftUnreadHarmNothing()
    {
        auto db = newCompany();
        QList<QVariantList> rows;
        for (int i = 1; i <= 20000; ++i)
            rows << QVariantList{i, QStringLiteral("product %1").arg(i)};
        db->begin();
        db->bulkInsert(QStringLiteral("Products"), {"ProductId", "ProductName"}, rowsOf(rows));
        db->commit();
        const QString all = QStringLiteral("SELECT p.ProductId FROM Products p, Products q WHERE q.ProductId < ? "
                                           "ORDER BY p.ProductName");
        {
            auto read = db->query(all, {50});
            QVERIFY(read->next());
        }
        auto count = db->query(QStringLiteral("SELECT count(*) FROM Products"), {});
        QVERIFY(count->next());
        QCOMPARE(count->integer(0), 20000);
        count.reset();

        db->begin();
        db->execute(QStringLiteral("DELETE FROM Products WHERE ProductId > ?"), {10000});
        {
            auto read = db->query(all, {50});
            QVERIFY(read->next());
        }
        db->execute(QStringLiteral("DELETE FROM Products WHERE ProductId > ?"), {5000});
        db->commit();
        QCOMPARE(m_server->run(QStringLiteral("SELECT count(*) FROM \"Products\"")), QStringList{QStringLiteral("5000")});
    }

    // A list whose rows are read later is only checked when opened: the server does not
    // run the query (here one that fails once run), and a wrong query is still refused.
    void aDeferredListIsNotRunAtOpening()
    {
        m_server = std::make_unique<PgTestServer>();
        PgConnection::createCompany(m_server->uri(), QString(), kCompanyPassword);
        auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QString(), QString());
        auto db = ws->OpenDatabase(m_server->uri(), true, false, QStringLiteral(";pwd=") + kCompanyPassword);
        db->Execute(QStringLiteral("INSERT INTO Invoices (InvoiceId, InvoiceNumber) VALUES (?, ?)"), {7, 1001.0});
        const QString failsWhenRun = QStringLiteral("SELECT InvoiceId, 1 / (InvoiceId - InvoiceId) AS x FROM Invoices");

        auto list = db->OpenRecordset(failsWhenRun, dbOpenDynaset, dbDeferred);
        QCOMPARE(list->FieldCount(), 2);
        QVERIFY_THROWS_EXCEPTION(DbError, list->MoveFirst());
        QVERIFY_THROWS_EXCEPTION(DbError, db->OpenRecordset(QStringLiteral("SELECT Nothing FROM Invoices"), dbOpenDynaset,
                                                            dbDeferred));
        auto fine = db->OpenRecordset(QStringLiteral("SELECT InvoiceNumber FROM Invoices WHERE InvoiceId = ?"),
                                      dbOpenDynaset, dbDeferred, {7});
        fine->MoveFirst();
        QCOMPARE(fine->FieldCount(), 1);
        QCOMPARE(fine->Field(QStringLiteral("InvoiceNumber")).toDouble(), 1001.0);
    }
};

TAVREL_TEST(TestPgBulk)
#include "tst_pgbulk.moc"
