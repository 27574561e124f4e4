// Brimlet on a company that lives on a server: the real program, started as a script
// starts it, reporting on, tidying and refusing to repair the company, and copying it
// between a file and the server.
#include "UtilityFixture.h"
#include "common/Fixtures.h"
#include "common/PgTestServer.h"
#include "common/TestRegistry.h"
#include "database/CompanyCopy.h"
#include "database/Database.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/Workspace.h"
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace UtilityFixture;

namespace {
// The company's tables as the server lists them, with their rows: what a refused or failed
// copy must leave as it was.
QStringList serverTables(const PgTestServer& server)
{
    return server.run(QStringLiteral("SELECT string_agg(relname || '=' || n_live_tup, ',' ORDER BY relname) "
                                     "FROM pg_stat_user_tables"));
}
}

class TestServerBrimlet : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString sampleCopy() { return Fixtures::copyTo(Fixtures::sampleDataPath(), *m_dir, QStringLiteral("company.tvl")); }

    Run brimlet(const QStringList& args) { return runBrimlet(m_dir->path(), args); }

    // A server company holding the sample company's rows.
    void fill(const PgTestServer& server)
    {
        CompanyCopy::copy(sampleCopy(), server.uri(), PasswordVerifier::databasePassword());
    }

private slots:
    void init()
    {
        if (!PgTestServer::available())
            QSKIP(PgTestServer::skipReason());
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup() { m_dir.reset(); }

    // The report names the server's version, the database's size and each table's rows
    // and size; nothing of a file is looked for, nothing is changed.
    void reportListsTheServersSizes()
    {
        PgTestServer server;
        fill(server);
        const auto before = sumsOf(server.uri());

        const Run r = brimlet({"--report", server.uri()});

        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("DATABASE REPORT"));
        QVERIFY2(lines.at(1).startsWith(server.uri() + QStringLiteral(" as at: ")), qPrintable(lines.at(1)));
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^Engine version = PostgreSQL \\d"))).size() == 1,
                 qPrintable(r.out));
        QVERIFY(lines.contains(QStringLiteral("Format = Tavrel company database")));
        for (const CompanyCopy::TableSum& t : before) {
            const QString prefix = QStringLiteral("Table %1 = %2 rows, ").arg(t.table, QLocale().toString(t.rows));
            const QStringList line = lines.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
            QVERIFY2(line.size() == 1, qPrintable(prefix + QLatin1Char('\n') + r.out));
            const QString bytes = line.first().mid(prefix.size()).chopped(6);   // " bytes"
            QVERIFY2(QLocale().toLongLong(bytes) > 0, qPrintable(line.first()));
        }
        const qint64 size = server.run(QStringLiteral("SELECT pg_database_size(current_database())")).value(0).toLongLong();
        const QStringList sizeLine = lines.filter(QRegularExpression(QStringLiteral("^Size = ")));
        QCOMPARE(sizeLine.size(), 1);
        QVERIFY2(qAbs(QLocale().toLongLong(sizeLine.first().mid(7)) - size) < size / 10, qPrintable(sizeLine.first()));
        QCOMPARE(lines.last(), QString());
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("END OF REPORT"));
        QCOMPARE(sumsOf(server.uri()), before);
        // No file of that name was looked for or made beside the program's folder.
        QCOMPARE(folderEntries(m_dir->path()), (QStringList{"company.tvl"}));
    }

    // Compacting has the server vacuum and analyse every table of the company; repairing
    // changes nothing and fails, saying why, so a script sees nothing was repaired.
    void compactVacuumsAndRepairRefuses()
    {
        PgTestServer server;
        fill(server);
        const auto before = sumsOf(server.uri());
        const QString display = PgConnection::displayName(server.uri());

        // Refused while someone works in the company, naming who.
        {
            auto working = PgConnection::open(server.uri(), QString(), PasswordVerifier::databasePassword());
            const Run refused = brimlet({"--compact", server.uri()});
            QVERIFY(refused.status != 0);
            QVERIFY2(refused.err.contains(QStringLiteral("Cannot compact the company while others have the company %1 "
                                                         "open: ")
                                              .arg(display))
                         && refused.err.contains(QStringLiteral(" on host %1 since ").arg(QSysInfo::machineHostName())),
                     qPrintable(refused.err));
        }

        const Run compact = brimlet({"--compact", server.uri()});

        QCOMPARE(compact.status, 0);
        QVERIFY2(compact.err.isEmpty(), qPrintable(compact.err));
        QVERIFY2(compact.out.startsWith(display + QStringLiteral(" Compacted.\nOld Size: ")), qPrintable(compact.out));
        QCOMPARE(server.run(QStringLiteral("SELECT count(*) FROM pg_stat_user_tables "
                                           "WHERE vacuum_count = 0 OR analyze_count = 0")),
                 QStringList{QStringLiteral("0")});
        // The company's tables, and the two several users share.
        QCOMPARE(server.run(QStringLiteral("SELECT count(*) FROM pg_stat_user_tables")).value(0).toInt(),
                 before.size() + 2);
        QCOMPARE(sumsOf(server.uri()), before);

        const Run repair = brimlet({"--repair", server.uri()});

        QCOMPARE(repair.status, 1);
        QVERIFY2(repair.out.isEmpty(), qPrintable(repair.out));
        QVERIFY2(repair.err.contains(QLatin1String("repaired by the server's own tools")), qPrintable(repair.err));
        QVERIFY2(repair.err.contains(QLatin1String("--copy")), qPrintable(repair.err));
        QCOMPARE(sumsOf(server.uri()), before);
        QCOMPARE(folderEntries(m_dir->path()), (QStringList{"company.tvl"}));
    }

    // A company copied to the server and back to a new file holds the same rows, down to
    // the bytes and types the file stores.
    void copyToTheServerAndBackKeepsEveryRow()
    {
        PgTestServer server;
        const QString original = sampleCopy();
        const QString back = m_dir->filePath(QStringLiteral("back.tvl"));

        const Run there = brimlet({"--copy", original, server.uri()});
        QCOMPARE(there.status, 0);
        QVERIFY2(there.out.startsWith(QStringLiteral("Copied ")), qPrintable(there.out));
        const Run home = brimlet({"--copy", server.uri(), back});
        QCOMPARE(home.status, 0);

        const auto sums = sumsOf(original);
        QVERIFY(sums.size() > 5);
        QCOMPARE(sumsOf(server.uri()), sums);
        QCOMPARE(sumsOf(back), sums);
        const auto rows = dump(original);
        const auto rowsBack = dump(back);
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            QCOMPARE(rowsBack.value(it.key()), it.value());
    }

    // A server database that already holds a company is not copied over: nothing changes.
    void copyIntoATakenServerIsRefused()
    {
        PgTestServer server;
        fill(server);
        const auto before = sumsOf(server.uri());
        const QStringList tables = serverTables(server);

        const Run r = brimlet({"--copy", sampleCopy(), server.uri()});

        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(sumsOf(server.uri()), before);
        QCOMPARE(serverTables(server), tables);
    }

    // A copy the server refuses midway (a text where it keeps dates) leaves the target
    // database empty, as it was.
    void copyThatFailsMidwayLeavesTheServerEmpty()
    {
        PgTestServer server;
        const QString source = sampleCopy();
        {
            auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QString(), QString());
            auto db = ws->OpenDatabase(source, true, false, QStringLiteral(";pwd=") + PasswordVerifier::databasePassword());
            db->Execute(QStringLiteral("UPDATE Invoices SET InvoiceDate = ? WHERE InvoiceId = (SELECT max(InvoiceId) "
                                       "FROM Invoices)"),
                        {QStringLiteral("next Tuesday")});
        }
        const QString empty = QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname NOT IN "
                                             "('pg_catalog', 'information_schema')");
        QCOMPARE(server.run(empty), QStringList{QStringLiteral("0")});

        const Run r = brimlet({"--copy", source, server.uri()});

        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QVERIFY2(r.err.contains(QLatin1String("next Tuesday")), qPrintable(r.err));
        QCOMPARE(server.run(empty), QStringList{QStringLiteral("0")});
    }
};

TAVREL_TEST(TestServerBrimlet)
#include "tst_serverbrimlet.moc"
