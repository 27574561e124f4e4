// A company file that shows damage after it was opened takes no more writes, whatever
// statement met the damage; the check run after opening a large file never keeps a save
// waiting, and marks the file damaged when it fails.
#include "EngineFixture.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/BackgroundCheck.h"
#include "database/OpenCheck.h"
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

// Damage a plain write to the payment terms never touches: the first page of the Invoices
// table ("Invoices"), or of one of its indexes ("index"); none for an empty name.
void damageInvoices(Database& db, const QString& what)
{
    QString target = what;
    if (what == QLatin1String("index")) {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index' AND "
                                                  "tbl_name = 'Invoices' AND sql IS NOT NULL"),
                                   dbOpenSnapshot);
        QVERIFY(!rs->Eof());
        target = rs->Field(0).toString();
    }
    if (!target.isEmpty())
        damageTable(db, target);
}

// A write of the kind every save makes.
void touchTerms(Database& db)
{
    db.Execute(QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = PaymentTerm || ?"), {QStringLiteral("!")});
}
}

class TestDamageAtWork : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        BackgroundCheck::setGateClosedForTests(false);
        dir.reset();
    }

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
    // damaged index, which a plain read of the table never notices; once it has, the file
    // refuses the next write and is left as it was.
    void backgroundCheckFindsDamage_data()
    {
        QTest::addColumn<QString>("damaged");  // the table or index whose first page is overwritten
        QTest::newRow("sound file") << "";
        QTest::newRow("table page") << "Invoices";
        QTest::newRow("index page") << "index";
    }

    void backgroundCheckFindsDamage()
    {
        QFETCH(QString, damaged);
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("big.tvl"));
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = openCompany(*ws, path);
        damageInvoices(*db, damaged);
        const QByteArray before = fileBytes(path);

        db->checkInBackground();
        QTRY_VERIFY_WITH_TIMEOUT(!db->checking(), 60000);
        QCOMPARE(db->damaged(), !damaged.isEmpty());
        const long refused = errorOf([&] { touchTerms(*db); });
        QCOMPARE(refused, damaged.isEmpty() ? 0L : long(SQLITE_CORRUPT));
        QCOMPARE(fileBytes(path) == before, !damaged.isEmpty());
    }

    // A save made while the check still runs (here held before it reads anything, as the
    // check of a very large file takes seconds) does not wait for it: the check stands aside,
    // the save lands, and the check starts again once the file is out of the transaction.
    // When that finds damage, the next write is refused with the message of a damaged file.
    void saveGoesOnWhileTheCheckRuns_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QString>("write");
        for (const char* damaged : {"", "Invoices", "index"}) {
            for (const char* write : {"statement", "transaction", "record set edit"}) {
                const QString name = QStringLiteral("%1, %2").arg(*damaged ? damaged : "sound file", write);
                QTest::newRow(qPrintable(name)) << QString::fromLatin1(damaged) << QString::fromLatin1(write);
            }
        }
    }

    void saveGoesOnWhileTheCheckRuns()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, write);
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("big.tvl"));
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = openCompany(*ws, path);
        damageInvoices(*db, damaged);
        const qlonglong term = scalar(*db, QStringLiteral("SELECT min(Ptermid) FROM PaymentTerms"));

        BackgroundCheck::setGateClosedForTests(true);
        db->checkInBackground();
        QVERIFY(db->checking());
        if (write == QLatin1String("statement")) {
            db->Execute(QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = ? WHERE Ptermid = ?"),
                        {QStringLiteral("saved"), term});
        } else if (write == QLatin1String("transaction")) {
            ws->BeginTrans();
            db->Execute(QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = ? WHERE Ptermid = ?"),
                        {QStringLiteral("saved"), term});
            QVERIFY(db->checking());
            ws->CommitTrans();
        } else {
            auto terms = db->OpenRecordset(QStringLiteral("SELECT * FROM PaymentTerms WHERE Ptermid = ?"),
                                           dbOpenDynaset, 0, {term});
            terms->Edit();
            terms->SetField(QStringLiteral("PaymentTerm"), QStringLiteral("saved"));
            terms->Update();
        }
        QVERIFY(!db->damaged());
        // Started again from the beginning, the check waits where it waited before.
        QVERIFY(db->checking());

        BackgroundCheck::setGateClosedForTests(false);
        QTRY_VERIFY_WITH_TIMEOUT(!db->checking(), 60000);
        QCOMPARE(db->damaged(), !damaged.isEmpty());
        try {
            touchTerms(*db);
            QVERIFY2(damaged.isEmpty(), "a damaged file took a write");
        } catch (const DbError& e) {
            QVERIFY2(!damaged.isEmpty(), qPrintable(e.description()));
            QCOMPARE(e.number(), long(SQLITE_CORRUPT));
            QCOMPARE(e.description(), OpenCheck::damagedAtWork(path));
        }
        db->Close();
        // What was saved while the check ran is in the file, and the later write only where
        // the file is sound.
        auto again = openCompany(*ws, path);
        auto saved = again->OpenRecordset(QStringLiteral("SELECT PaymentTerm FROM PaymentTerms WHERE Ptermid = ?"),
                                          dbOpenSnapshot, 0, {term});
        QCOMPARE(saved->Field(0).toString(), damaged.isEmpty() ? QStringLiteral("saved!") : QStringLiteral("saved"));
    }

    // Closing the file ends the check wherever it is: waiting to read, held by a transaction
    // still open, or started again after a save.
    void closingEndsTheCheck_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("before it reads") << "waiting";
        QTest::newRow("transaction open") << "transaction";
        QTest::newRow("after a save") << "saved";
        QTest::newRow("while it reads") << "reading";
    }

    void closingEndsTheCheck()
    {
        QFETCH(QString, when);
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("big.tvl"));
        auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = openCompany(*ws, path);
        BackgroundCheck::setGateClosedForTests(when != QLatin1String("reading"));
        db->checkInBackground();
        if (when == QLatin1String("transaction")) {
            ws->BeginTrans();
            touchTerms(*db);
        } else if (when == QLatin1String("saved")) {
            touchTerms(*db);
        }
        QVERIFY(db->checking() || when == QLatin1String("reading"));
        db->Close();
        QVERIFY(!db->isOpen());
        QVERIFY(!db->checking());
        ws.reset();   // rolls back what the transaction held
        // The file is free again, and sound.
        auto again = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto reopened = openCompany(*again, path);
        QVERIFY(!reopened->damaged());
        touchTerms(*reopened);
    }
};

TAVREL_TEST(TestDamageAtWork)
#include "tst_damageatwork.moc"
