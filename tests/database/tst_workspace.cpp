// Opening company database files, locking them against other programs, and nested
// transactions.

#include "EngineFixture.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace EngineFixture;

namespace {
// These are the kinds of file makeBadFile builds. Each row of opensOnlyCompanyDatabases_data
// passes one as an int, which is cast back with Bad(kind).
enum Bad {
    Missing,
    Empty,
    PlainText,
    RandomBytes,
    OtherSqliteFile,
    WrongFormatRow,
    NewerFormat,
    GarbageAfterHeader,
    DamagedSchemaPage,
    HugeIterationCount,
    Folder
};

// A seeded generator yields the same bytes on every run, so a failing case comes back byte for
// byte: seed 7 for RandomBytes, seed 11 for GarbageAfterHeader.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(gen.bounded(256));
    return bytes;
}

// Runs SQL on a file behind the engine's back, as another tool would.
bool rawExec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

struct ProcessResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The sqlite3 shell is a real second process opening the file.
ProcessResult otherProcessRuns(const QString& path, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sqlite3"), {path, sql});
    // Waits up to 60 seconds. A process still running then yields the default result, which every
    // check in this file treats as a failure.
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError())};
}

ProcessResult otherProcessReads(const QString& path)
{
    // Reads the format row. Its output equals Schema::kFormatValue whenever another process may
    // read the file.
    return otherProcessRuns(path, QStringLiteral("SELECT Value FROM TavrelMeta WHERE Name = 'Format';"));
}

ProcessResult otherProcessWrites(const QString& path)
{
    // Adds one payment term, so exit status 0 means another process could write to the file.
    return otherProcessRuns(path, QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES ('other');"));
}
}

// Every test works on its own file. freshCopy copies m_made, which initTestCase builds once, and
// makeBadFile derives damaged or foreign files from it. init gives each test a new workspace, so a
// transaction level left by one test cannot reach the next.
class TestWorkspace : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // No test opens this file itself, only copies of it, so every test starts from the same bytes.
    QString m_made;
    std::shared_ptr<Workspace> m_ws;
    // Shared by freshCopy and makeBadFile so that every name in m_dir is new: copy1.tvl, then
    // bad2.tvl, then copy3.tvl and so on.
    int m_copies = 0;

    QString freshCopy() { return Fixtures::copyTo(m_made, m_dir, QStringLiteral("copy%1.tvl").arg(++m_copies)); }

    // Returns the path of a file of the given kind, or an empty string when building it failed,
    // which the caller checks with QVERIFY. Missing returns a path where nothing was written. The
    // kinds built from freshCopy return the copy's path rather than path.
    QString makeBadFile(Bad kind)
    {
        const QString path = m_dir.filePath(QStringLiteral("bad%1.tvl").arg(++m_copies));
        const QByteArray good = fileBytes(m_made);
        switch (kind) {
        case Missing:
            return path;
        case Empty:
            return Fixtures::writeFile(m_dir, QFileInfo(path).fileName(), QByteArray());
        case PlainText:
            return Fixtures::writeFile(m_dir, QFileInfo(path).fileName(),
                                       QByteArray("Customer list, not a database.\n").repeated(300));
        case RandomBytes:
            return Fixtures::writeFile(m_dir, QFileInfo(path).fileName(), randomBytes(8192, 7));
        case OtherSqliteFile:
            // rawExec on a missing path creates a valid SQLite file that holds only an unrelated
            // table.
            return rawExec(path, "CREATE TABLE Notes (Text VARCHAR(50)); INSERT INTO Notes VALUES ('x');") ? path
                                                                                                              : QString();
        case WrongFormatRow: {
            const QString copy = freshCopy();
            return rawExec(copy, "UPDATE TavrelMeta SET Value = 'Someone else''s format' WHERE Name = 'Format'")
                       ? copy
                       : QString();
        }
        case NewerFormat: {
            const QString copy = freshCopy();
            // Leaves the format row intact and changes only FormatVersion, which the test expects
            // to be refused as NotCompanyDatabase.
            return rawExec(copy, "UPDATE TavrelMeta SET Value = '2' WHERE Name = 'FormatVersion'") ? copy : QString();
        }
        case GarbageAfterHeader:
            // Keeps the first 100 bytes, the size of an SQLite file header. Everything after them
            // is replaced with seeded random bytes, keeping the total length.
            return Fixtures::writeFile(m_dir, QFileInfo(path).fileName(),
                                       good.left(100) + randomBytes(int(good.size()) - 100, 11));
        case DamagedSchemaPage: {
            const QString copy = freshCopy();
            // Overwrites 3000 bytes starting right after the header, inside the first page, which
            // holds the schema.
            return writeBytes(copy, QByteArray(3000, char(0xA5)), 100) ? copy : QString();
        }
        case HugeIterationCount: {
            // The verifier of the right password, but claiming a million rounds of hashing.
            const QString copy = freshCopy();
            return rawExec(copy, "UPDATE TavrelMeta SET Value = replace(Value, 'sha256$2000$', 'sha256$1000000$') "
                                 "WHERE Name = 'PasswordVerifier'")
                       ? copy
                       : QString();
        }
        case Folder:
            return QDir().mkpath(path) ? path : QString();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_made = m_dir.filePath(QStringLiteral("made.tvl"));
        // Every copy carries this database's password verifier, so connectString() opens each of
        // them.
        Schema::create(m_made, PasswordVerifier::defaultPassword());
    }

    void init() { m_ws = Workspace::CreateWorkspace(QStringLiteral("test"), QStringLiteral("admin"), QString()); }
    void cleanup() { m_ws.reset(); }

    void createdDatabaseHasEveryTable()
    {
        // Schema::tables leaves out the meta table, as checked next, so the file must hold exactly
        // one table more than the list.
        const QStringList tables = Schema::tables();
        QVERIFY(tables.contains(QStringLiteral("Invoice Details")));
        QVERIFY(tables.contains(QStringLiteral("Company Details")));
        QVERIFY(!tables.contains(QLatin1String(Schema::kMetaTable)));
        auto db = m_ws->OpenDatabase(freshCopy(), true, false, connectString());
        for (const QString& table : tables)
            QCOMPARE(scalar(*db, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?"),
                            {table}),
                     1);
        QCOMPARE(scalar(*db, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table'")),
                 tables.size() + 1);
    }

    void createRefusesAnExistingFile()
    {
        const QString path = freshCopy();
        const QByteArray before = fileBytes(path);
        // Creating over an existing file must fail with DatabaseExists and leave every byte as it
        // was.
        QCOMPARE(errorOf([&] { Schema::create(path, QStringLiteral("x")); }), DbErr::DatabaseExists);
        QCOMPARE(fileBytes(path), before);
    }

    void opensOnlyCompanyDatabases_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<long>>("errors");
        // Pairs each kind with the error numbers it may end with: the engine's own DbErr codes,
        // or, for the two damage kinds, either of two SQLite result codes.
        QTest::newRow("missing file") << int(Missing) << QList<long>{DbErr::FileNotFound};
        QTest::newRow("empty file") << int(Empty) << QList<long>{DbErr::NotCompanyDatabase};
        QTest::newRow("text file") << int(PlainText) << QList<long>{DbErr::NotCompanyDatabase};
        QTest::newRow("random bytes") << int(RandomBytes) << QList<long>{DbErr::NotCompanyDatabase};
        QTest::newRow("SQLite file of another program") << int(OtherSqliteFile) << QList<long>{DbErr::NotCompanyDatabase};
        QTest::newRow("wrong format row") << int(WrongFormatRow) << QList<long>{DbErr::NotCompanyDatabase};
        QTest::newRow("newer format version") << int(NewerFormat) << QList<long>{DbErr::NotCompanyDatabase};
        QTest::newRow("garbage after a valid header") << int(GarbageAfterHeader) << QList<long>{SQLITE_CORRUPT, SQLITE_NOTADB};
        QTest::newRow("damaged schema page") << int(DamagedSchemaPage) << QList<long>{SQLITE_CORRUPT, SQLITE_NOTADB};
        QTest::newRow("verifier claiming a million iterations") << int(HugeIterationCount)
                                                                << QList<long>{DbErr::NotCompanyDatabase};
        QTest::newRow("folder named like a company file") << int(Folder) << QList<long>{DbErr::FileNotFound};
    }

    // A file that is not a company database is refused with a reason, and left as it was:
    // in particular an empty file must not quietly become a new database.
    void opensOnlyCompanyDatabases()
    {
        QFETCH(int, kind);
        QFETCH(QList<long>, errors);
        const QString path = makeBadFile(Bad(kind));
        QVERIFY(!path.isEmpty());
        // Existence and bytes are taken before the open, so the checks after it catch a file that
        // was created, removed or rewritten.
        const bool existed = QFileInfo::exists(path);
        const QByteArray before = fileBytes(path);

        QString description;
        long number = 0;
        try {
            // If this does not throw, number stays 0, which no row lists, so the test fails.
            m_ws->OpenDatabase(path, true, false, connectString());
        } catch (const DbError& e) {
            number = e.number();
            description = e.description();
        }
        QVERIFY2(errors.contains(number), qPrintable(QStringLiteral("%1 %2").arg(number).arg(description)));
        QVERIFY(!description.isEmpty());
        // Only the engine's own two refusals must name the path; the SQLite codes are not held to
        // this.
        if (number == DbErr::FileNotFound || number == DbErr::NotCompanyDatabase)
            QVERIFY2(description.contains(path), qPrintable(description));
        QCOMPARE(QFileInfo::exists(path), existed);
        QCOMPARE(fileBytes(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    }

    // The open reads its bookkeeping rows from their table: a damaged index of them does not
    // make a readable file look like someone else's.
    void damagedIndexOfBookkeepingDoesNotHideTheFile()
    {
        const QString path = freshCopy();
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        // Looks up the root page of the automatic index on TavrelMeta, and the page size, through
        // a read-only raw connection. That connection is closed again before the engine opens the
        // file.
        sqlite3_prepare_v2(raw, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                                "WHERE name = 'sqlite_autoindex_TavrelMeta_1'", -1, &stmt, nullptr);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        const int page = sqlite3_column_int(stmt, 0);
        const int pageSize = sqlite3_column_int(stmt, 1);
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        // Page 1 holds the schema, and requiring a later page keeps the damage off it.
        QVERIFY(page > 1);
        // Page numbers start at 1, so page 3 of a file with 4096-byte pages begins at offset 2 ×
        // 4096 = 8192. The whole page is overwritten.
        QVERIFY(writeBytes(path, QByteArray(pageSize, char(0xA5)), qint64(page - 1) * pageSize));

        // Opened shared and read-only, the file must still open and be readable, and the copy
        // holds no customers.
        auto db = m_ws->OpenDatabase(path, false, true, connectString());
        QVERIFY(db->isOpen());
        QCOMPARE(scalar(*db, QStringLiteral("SELECT count(*) FROM Customers")), 0LL);
    }

    void passwordIsChecked_data()
    {
        QTest::addColumn<QString>("connect");
        QTest::addColumn<long>("error");
        // The key matches in any case, but the password only exactly. Its lower-case form and an
        // empty connect string are both refused with BadPassword.
        QTest::newRow("right password") << connectString() << 0L;
        QTest::newRow("key in capitals") << QStringLiteral(";PWD=%1").arg(PasswordVerifier::defaultPassword()) << 0L;
        QTest::newRow("wrong password") << connectString(QStringLiteral("guess")) << DbErr::BadPassword;
        QTest::newRow("other case") << connectString(PasswordVerifier::defaultPassword().toLower()) << DbErr::BadPassword;
        QTest::newRow("no password") << QString() << DbErr::BadPassword;
    }

    void passwordIsChecked()
    {
        QFETCH(QString, connect);
        QFETCH(long, error);
        const QString path = freshCopy();
        std::shared_ptr<Database> db;
        // errorOf gives 0 when the call throws nothing, which is what the right-password rows
        // expect.
        QCOMPARE(errorOf([&] { db = m_ws->OpenDatabase(path, true, false, connect); }), error);
        QCOMPARE(db != nullptr, error == 0);
        if (db)
            return;
        // A refused open must not keep the file locked.
        QCOMPARE(otherProcessReads(path).out, QLatin1String(Schema::kFormatValue));
    }

    void readOnlyFileIsNotOpenedForChanges()
    {
        const QString path = freshCopy();
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = fileBytes(path);

        // Asked for changes, the open is refused with ReadOnly instead of opening the file for
        // reading alone. It writes nothing and leaves no journal.
        QCOMPARE(errorOf([&] { m_ws->OpenDatabase(path, true, false, connectString()); }), DbErr::ReadOnly);
        QCOMPARE(fileBytes(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));

        // Asked for read-only, the same file opens and can be read, not changed.
        auto db = m_ws->OpenDatabase(path, true, true, connectString());
        auto terms = db->OpenRecordset(QStringLiteral("PaymentTerms"), dbOpenTable);
        // The table recordset reports itself not updatable, AddNew throws ReadOnly, and a DELETE
        // through Execute fails with some error.
        QVERIFY(!terms->updatable());
        QCOMPARE(errorOf([&] { terms->AddNew(); }), DbErr::ReadOnly);
        QVERIFY(errorOf([&] { db->Execute(QStringLiteral("DELETE FROM PaymentTerms")); }) != 0);
        db->Close();
        QCOMPARE(fileBytes(path), before);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    void exclusiveOpenLocksOutOthers_data()
    {
        QTest::addColumn<bool>("exclusive");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("othersRead");
        QTest::addColumn<bool>("othersWrite");
        // An exclusive open shuts others out of reading and writing. An exclusive read-only open
        // lets them read but not write, and a shared open lets them do both.
        QTest::newRow("exclusive (Tavrel)") << true << false << false << false;
        QTest::newRow("exclusive, read-only") << true << true << true << false;
        QTest::newRow("shared (Brimlet)") << false << false << true << true;
    }

    void exclusiveOpenLocksOutOthers()
    {
        QFETCH(bool, exclusive);
        QFETCH(bool, readOnly);
        QFETCH(bool, othersRead);
        QFETCH(bool, othersWrite);
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/sqlite3")))
            QSKIP("the sqlite3 shell is not installed");
        const QString path = freshCopy();
        auto db = m_ws->OpenDatabase(path, exclusive, readOnly, connectString());
        auto second = Workspace::CreateWorkspace(QStringLiteral("second"), QString(), QString());
        // Checked straight after opening, and again after work that must not give the lock away.
        for (const bool afterWork : {false, true}) {
            if (afterWork) {
                // The work runs inside a committed workspace transaction: a read for a read-only
                // open, an insert otherwise.
                m_ws->BeginTrans();
                if (readOnly)
                    db->OpenRecordset(QStringLiteral("Customers"), dbOpenTable);
                else
                    db->Execute(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES (?)"), {QStringLiteral("30 days")});
                m_ws->CommitTrans();
            }
            const ProcessResult read = otherProcessReads(path);
            const ProcessResult write = otherProcessWrites(path);
            // Gives 0 when the second, shared, read-only open succeeds. When others may not read,
            // the test expects SQLITE_BUSY instead.
            const long inProcess = errorOf([&] { second->OpenDatabase(path, false, true, connectString()); });
            if (othersRead) {
                QCOMPARE(read.out, QLatin1String(Schema::kFormatValue));
                QCOMPARE(inProcess, 0L);
            } else {
                QVERIFY(read.exitCode != 0);
                QVERIFY2(read.err.contains(QLatin1String("database is locked")), qPrintable(read.err));
                QCOMPARE(inProcess, long(SQLITE_BUSY));
            }
            // The write succeeds exactly when othersWrite is set. A refused write must fail on the
            // lock, not for some other reason.
            QCOMPARE(write.exitCode == 0, othersWrite);
            if (!othersWrite)
                QVERIFY2(write.err.contains(QLatin1String("database is locked")), qPrintable(write.err));
        }

        db->Close();
        const ProcessResult afterClose = otherProcessReads(path);
        QCOMPARE(afterClose.exitCode, 0);
        QCOMPARE(afterClose.out, QLatin1String(Schema::kFormatValue));
    }

    void nestedTransactions_data()
    {
        QTest::addColumn<bool>("innerCommits");
        QTest::addColumn<bool>("outerCommits");
        QTest::addColumn<bool>("outerKept");
        QTest::addColumn<bool>("innerKept");
        // Each row gives which level commits and what must survive. An inner commit is undone by
        // an outer rollback, and an inner rollback removes only the inner row.
        QTest::newRow("inner commit, outer rollback") << true << false << false << false;
        QTest::newRow("inner rollback, outer commit") << false << true << true << false;
        QTest::newRow("both commit") << true << true << true << true;
    }

    // Only the outermost commit makes work durable: the file is checked after closing it.
    void nestedTransactions()
    {
        QFETCH(bool, innerCommits);
        QFETCH(bool, outerCommits);
        QFETCH(bool, outerKept);
        QFETCH(bool, innerKept);
        const QString path = freshCopy();
        {
            auto db = m_ws->OpenDatabase(path, true, false, connectString());
            m_ws->BeginTrans();
            // The outer row goes in through Execute and the inner one through a table recordset,
            // so both write paths are covered inside the nest.
            db->Execute(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES (?)"), {QStringLiteral("outer")});
            m_ws->BeginTrans();
            auto terms = db->OpenRecordset(QStringLiteral("PaymentTerms"), dbOpenTable);
            terms->AddNew();
            terms->SetField(QStringLiteral("PaymentTerm"), QStringLiteral("inner"));
            terms->Update();
            QCOMPARE(m_ws->transactionLevel(), 2);
            innerCommits ? m_ws->CommitTrans() : m_ws->Rollback();
            // Before the outer level ends, the inner row is visible only if the inner level
            // committed.
            QCOMPARE(scalar(*db, QStringLiteral("SELECT count(*) FROM PaymentTerms WHERE PaymentTerm = 'inner'")),
                     innerCommits ? 1 : 0);
            outerCommits ? m_ws->CommitTrans() : m_ws->Rollback();
            QCOMPARE(m_ws->transactionLevel(), 0);
            // The database is closed inside this block, so the reopen below sees only what reached
            // the file.
            db->Close();
        }
        auto reopened = Workspace::CreateWorkspace(QStringLiteral("check"), QString(), QString())
                            ->OpenDatabase(path, false, true, connectString());
        QCOMPARE(scalar(*reopened, QStringLiteral("SELECT count(*) FROM PaymentTerms WHERE PaymentTerm = ?"),
                        {QStringLiteral("outer")}),
                 outerKept ? 1 : 0);
        QCOMPARE(scalar(*reopened, QStringLiteral("SELECT count(*) FROM PaymentTerms WHERE PaymentTerm = ?"),
                        {QStringLiteral("inner")}),
                 innerKept ? 1 : 0);
    }

    void commitOrRollbackWithoutBeginFails()
    {
        auto db = m_ws->OpenDatabase(freshCopy(), true, false, connectString());
        // With no transaction open, CommitTrans and Rollback throw TransactionState. After a begin
        // and a commit the level is back at 0, and a second commit throws again.
        QCOMPARE(errorOf([&] { m_ws->CommitTrans(); }), DbErr::TransactionState);
        QCOMPARE(errorOf([&] { m_ws->Rollback(); }), DbErr::TransactionState);
        m_ws->BeginTrans();
        m_ws->CommitTrans();
        QCOMPARE(errorOf([&] { m_ws->CommitTrans(); }), DbErr::TransactionState);
        QCOMPARE(m_ws->transactionLevel(), 0);
        // The file is out of any transaction: a plain write is committed at once.
        db->Execute(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES ('x')"));
        // sqlite3_get_autocommit is nonzero only when the connection has no open transaction, so
        // no BEGIN was left behind.
        QVERIFY(sqlite3_get_autocommit(db->handle()) != 0);
    }

    void propertiesDescribeTheFileButNotItsPassword()
    {
        auto db = m_ws->OpenDatabase(freshCopy(), true, false, connectString());
        QHash<QString, QString> props;
        // No property value may begin with the prefix checked here, and the verifier's own row
        // name must not appear as a property.
        for (const auto& [name, value] : db->Properties()) {
            QVERIFY2(!value.startsWith(QLatin1String("pbkdf2")), qPrintable(name));
            props.insert(name, value);
        }
        for (const char* name : {"Engine version", "Page size", "Page count", "Free pages", "Encoding", "Journal mode",
                                 "Schema version", "User version", "Format", "FormatVersion"})
            QVERIFY2(props.contains(QLatin1String(name)), name);
        QVERIFY(!props.contains(QLatin1String(PasswordVerifier::kMetaName)));
        QCOMPARE(props.value(QStringLiteral("Format")), QLatin1String(Schema::kFormatValue));
        // 512 bytes is the smallest page size SQLite allows, and a created database spans more
        // than one page.
        QVERIFY(props.value(QStringLiteral("Page size")).toInt() >= 512);
        QVERIFY(props.value(QStringLiteral("Page count")).toInt() > 1);
        QCOMPARE(props.value(QStringLiteral("Encoding")), QStringLiteral("UTF-8"));
    }
};

TAVREL_TEST(TestWorkspace)
#include "tst_workspace.moc"
