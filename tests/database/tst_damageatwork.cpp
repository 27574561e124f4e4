// A company file that shows damage after it was opened takes no more writes, whatever
// statement met the damage; the check run after opening a large file holds writes until it
// passes and marks the file damaged when it fails.
#include "EngineFixture.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/BackgroundCheck.h"
#include "database/Workspace.h"
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace EngineFixture;

namespace {
// The first page of `table`, overwritten so the engine cannot read it.
void damageTable(Database& db, const QString& table)
{
    const qlonglong page = scalar(db, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = ?"), {table});
    const qlonglong pageSize = scalar(db, QStringLiteral("PRAGMA page_size"));
    QVERIFY(page > 1);
    QVERIFY(writeBytes(db.path(), QByteArray(64, char(0xA5)), (page - 1) * pageSize));
}

std::shared_ptr<Database> openCompany(Workspace& ws, const QString& path)
{
    return ws.OpenDatabase(path, true, false, connectString());
}
}

class TestDamageAtWork : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { dir.reset(); }

    // Damage met by a read makes every later write fail before it touches the file, with
    // the file's name and what to do; a sound file opened beside it is not affected.
    void damageMetStopsEveryWrite_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("statement") << "execute";
        QTest::newRow("transaction") << "transaction";
        QTest::newRow("record set edit") << "update";
        QTest::newRow("record set delete") << "delete";
    }

    void damageMetStopsEveryWrite()
    {
        QFETCH(QString, write);
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("work.tvl"));
        const QString other = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("other.tvl"));
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = openCompany(*ws, path);
        auto sound = openCompany(*ws, other);
        auto terms = db->OpenRecordset(QStringLiteral("PaymentTerms"), dbOpenTable);
        QVERIFY(!terms->Eof());
        damageTable(*db, QStringLiteral("Invoices"));
        QVERIFY(!db->damaged());

        QCOMPARE(errorOf([&] { scalar(*db, QStringLiteral("SELECT sum(Discount) FROM Invoices NOT INDEXED")); }),
                 long(SQLITE_CORRUPT));
        QVERIFY(db->damaged());
        QVERIFY(!sound->damaged());
        const QByteArray before = fileBytes(path);

        try {
            if (write == QLatin1String("execute")) {
                db->Execute(QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = ?"), {QStringLiteral("x")});
            } else if (write == QLatin1String("transaction")) {
                ws->BeginTrans();
            } else if (write == QLatin1String("update")) {
                terms->Edit();
                terms->SetField(QStringLiteral("PaymentTerm"), QStringLiteral("x"));
                terms->Update();
            } else {
                terms->Delete();
            }
            QFAIL("the write was not refused");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), long(SQLITE_CORRUPT));
            QVERIFY2(e.description().contains(QLatin1String("'work.tvl' is damaged")), qPrintable(e.description()));
            QVERIFY2(e.description().contains(QLatin1String("Brimlet's Repair")), qPrintable(e.description()));
        }
        QCOMPARE(ws->transactionLevel(), 0);
        QCOMPARE(fileBytes(path), before);
        sound->Execute(QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = ?"), {QStringLiteral("y")});
        QVERIFY(sound->RecordsAffected() > 0);
    }

    // The check on its own thread finds what the engine's whole check finds, including a
    // damaged index, which a plain read of the table never notices.
    void backgroundCheckHoldsWrites_data()
    {
        QTest::addColumn<QString>("damaged");  // the table or index whose first page is overwritten
        QTest::newRow("sound file") << "";
        QTest::newRow("table page") << "Invoices";
        QTest::newRow("index page") << "index";
    }

    void backgroundCheckHoldsWrites()
    {
        QFETCH(QString, damaged);
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("big.tvl"));
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = openCompany(*ws, path);
        if (damaged == QLatin1String("index")) {
            auto rs = db->OpenRecordset(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index' AND "
                                                       "tbl_name = 'Invoices' AND sql IS NOT NULL"),
                                        dbOpenSnapshot);
            QVERIFY(!rs->Eof());
            damaged = rs->Field(0).toString();
        }
        if (!damaged.isEmpty())
            damageTable(*db, damaged);
        const QByteArray before = fileBytes(path);

        db->checkInBackground();
        // A write waits for the check: a sound file takes it, a damaged one refuses it.
        const long refused = errorOf([&] {
            db->Execute(QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = PaymentTerm || ?"), {QStringLiteral("!")});
        });
        QCOMPARE(refused, damaged.isEmpty() ? 0L : long(SQLITE_CORRUPT));
        QCOMPARE(db->damaged(), !damaged.isEmpty());
        QVERIFY(!db->checking());
        QCOMPARE(fileBytes(path) == before, !damaged.isEmpty());
    }
};

TAVREL_TEST(TestDamageAtWork)
#include "tst_damageatwork.moc"
