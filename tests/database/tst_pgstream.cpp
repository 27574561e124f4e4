// A query of many rows read from a server as one stream (a list's whole table): every value
// and column reads as from the same query's rows sent one at a time; another command
// meanwhile keeps the rest; rows left unread harm nothing; a failure gives the server's words.
#include "ServerCompanyTest.h"
#include "common/PgTestServer.h"
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/PgEngine.h"
#include <QtTest>
#include <bit>
#include <memory>

namespace {


// Every way a row's values can be read, as text, so two readings compare at once.
QStringList readings(const Engine::Cursor& c)
{
    QStringList out;
    for (int i = 0; i < c.columnCount(); ++i) {
        qint64 day = 0;
        const bool isDay = c.day(i, day);
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                   .arg(int(c.isNull(i)))
                   .arg(c.integer(i))
                   .arg(std::bit_cast<quint64>(c.number(i)))
                   .arg(QString::fromLatin1(c.utf8(i).toByteArray().toHex()))
                   .arg(c.value(i).toString(), c.value(i).typeName() ? QString::fromLatin1(c.value(i).typeName()) : QString())
                   .arg(isDay ? day : -1);
    }
    return out;
}

QString columnsOf(const Engine::Cursor& c)
{
    QStringList out;
    for (int i = 0; i < c.columnCount(); ++i) {
        const Engine::Column& col = c.column(i);
        out << QStringLiteral("%1 %2.%3 %4 %5").arg(col.name, col.table, col.origin).arg(int(col.kind)).arg(col.size);
    }
    return out.join(QLatin1Char(','));
}
}

class TestPgStream : public ServerCompanyTest
{
    Q_OBJECT


    // Products 1 to `count`, named after their number.
    static void addProducts(PgConnection& db, int count)
    {
        QList<QVariantList> rows;
        for (int i = 1; i <= count; ++i)
            rows << QVariantList{i, QStringLiteral("product %1").arg(i)};
        db.begin();
        db.bulkInsert(QStringLiteral("Products"), {"ProductId", "ProductName"}, rowsOf(rows));
        db.commit();
    }

private slots:
    void init()
    {
        if (!PgTestServer::available())
            QSKIP(PgTestServer::skipReason());
    }

    void cleanup() { m_server.reset(); }

    // Texts with every character the stream's format writes with a backslash, NULL beside
    // an empty text, doubles to the last bit, truth values, dates with and without a time.
    void everyValueReadsAsFromRowsSentOneByOne()
    {
        auto db = newCompany();
        const QStringList texts{QStringLiteral("back\\slash"), QStringLiteral("tab\there"), QStringLiteral("line\nfeed"),
                                QStringLiteral("carriage\rreturn"), QStringLiteral("\\N"), QStringLiteral("\\."),
                                QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac"), QStringLiteral(""),
                                QStringLiteral("\b\f\v\x01 end\\"), QStringLiteral("\\x41\\101")};
        const QList<double> prices{0.1, 1.0 / 3.0, 1e300, -2.5e-310, 4.9e-324, 123456789.12345678, -0.0, 7, 8, 9};
        QList<QVariantList> rows;
        for (qsizetype i = 0; i < texts.size(); ++i)
            rows << QVariantList{qlonglong(i + 1), texts.at(i), prices.at(i), i % 2 == 0};
        rows << QVariantList{qlonglong(99), QVariant(), QVariant(), false};
        QList<QVariantList> invoices{{1, QDate(2024, 2, 29)}, {2, QVariant()}, {3, QDate(1899, 12, 30)}};
        db->begin();
        db->bulkInsert(QStringLiteral("Products"), {"ProductId", "ProductName", "UnitPrice", "taxable"}, rowsOf(rows));
        db->bulkInsert(QStringLiteral("Invoices"), {"InvoiceId", "InvoiceDate"}, rowsOf(invoices));
        db->commit();

        for (const QString& sql :
             {QStringLiteral("SELECT ProductId, ProductName, UnitPrice, taxable, ProductName AS Again FROM Products "
                             "ORDER BY ProductId;"),
              QStringLiteral("SELECT i.InvoiceId, i.InvoiceDate, CAST(i.InvoiceDate AS timestamp) + interval '90 minutes' "
                             "AS Stamp, i.CustomerId FROM Invoices i ORDER BY i.InvoiceId LIMIT 2 -- the first two")}) {
            QList<QStringList> one, stream;
            QString oneColumns, streamColumns;
            {
                auto read = db->query(sql, {});
                oneColumns = columnsOf(*read);
                while (read->next())
                    one << readings(*read);
            }
            {
                auto read = db->queryMany(sql);
                streamColumns = columnsOf(*read);
                while (read->next())
                    stream << readings(*read);
            }
            QCOMPARE(streamColumns, oneColumns);
            QVERIFY(!one.isEmpty());
            QCOMPARE(stream, one);
        }
    }

    // A command sent partway through keeps the rows still to come; rows left unread, in a
    // transaction or not, leave the connection ready for the next statement.
    void otherCommandsMeanwhileAndRowsLeftUnread()
    {
        auto db = newCompany();
        addProducts(*db, 30000);
        const QString all = QStringLiteral("SELECT ProductId, ProductName FROM Products ORDER BY ProductId");
        {
            auto read = db->queryMany(all);
            for (int i = 1; i <= 10; ++i) {
                QVERIFY(read->next());
                QCOMPARE(read->integer(0), i);
            }
            QCOMPARE(db->execute(QStringLiteral("UPDATE Products SET ProductRef = ? WHERE ProductId = ?"),
                                 {QStringLiteral("R"), 1}),
                     1);
            QCOMPARE(QString::fromUtf8(read->utf8(1)), QStringLiteral("product 10"));
            int next = 11;
            while (read->next()) {
                QCOMPARE(read->integer(0), next);
                QCOMPARE(QString::fromUtf8(read->utf8(1)), QStringLiteral("product %1").arg(next));
                ++next;
            }
            QCOMPARE(next, 30001);
        }
        for (const bool inTransaction : {false, true}) {
            if (inTransaction)
                db->begin();
            {
                auto read = db->queryMany(all);
                QVERIFY(read->next());
            }
            auto count = db->query(QStringLiteral("SELECT count(*) FROM Products WHERE ProductRef = ?"),
                                   {QStringLiteral("R")});
            QVERIFY(count->next());
            QCOMPARE(count->integer(0), 1);
            count.reset();
            if (inTransaction)
                db->commit();
        }
    }

    // A query that fails once run fails with the server's message, and the connection goes on.
    void aFailureGivesTheServersWords()
    {
        auto db = newCompany();
        addProducts(*db, 3);
        QString message;
        try {
            auto read = db->queryMany(QStringLiteral("SELECT ProductId, 1 / (ProductId - 2) FROM Products"));
            while (read->next()) {
            }
        } catch (const DbError& e) {
            message = e.description();
        }
        QVERIFY2(message.contains(QLatin1String("division by zero")), qPrintable(message));
        QVERIFY_THROWS_EXCEPTION(DbError, db->queryMany(QStringLiteral("SELECT Nothing FROM Products")));
        auto count = db->queryMany(QStringLiteral("SELECT count(*) FROM Products"));
        QVERIFY(count->next());
        QCOMPARE(count->integer(0), 3);
        QVERIFY(!count->next());
    }
};

TAVREL_TEST(TestPgStream)
#include "tst_pgstream.moc"
