// Repair of files damaged in the ways disks and people damage them: cut short, with a
// row's key overwritten, with our own bookkeeping damaged. Whatever a plain read of the
// damaged file returns must come through the repair.
#include "UtilityFixture.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/Maintenance.h"
#include "database/OpenCheck.h"
#include "database/PasswordVerifier.h"
#include "database/Schema.h"
#include "database/Workspace.h"
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <QtTest>

using namespace UtilityFixture;

namespace {

bool opensAsCompany(const QString& path)
{
    try {
        auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QStringLiteral("admin"), QString());
        return ws->OpenDatabase(path, true, false, QStringLiteral(";pwd=") + PasswordVerifier::defaultPassword())
            ->isOpen();
    } catch (const DbError&) {
        return false;
    }
}

// Reads a SQLite varint at `at`; `length` gets its size in bytes.
qint64 varint(const QByteArray& b, qsizetype at, int& length)
{
    qint64 v = 0;
    for (length = 1; length <= 8; ++length) {
        const auto byte = static_cast<unsigned char>(b.at(at + length - 1));
        v = (v << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return v;
    }
    return (v << 8) | static_cast<unsigned char>(b.at(at + 8));
}

// Where the key of cell `cell` of a table's leaf page lies in the file, and the key.
struct CellKey
{
    qint64 offset = -1;
    qint64 rowid = 0;
    int length = 0;
};

CellKey cellKey(const QByteArray& file, int page, int pageSize, int cell)
{
    const qsizetype base = qsizetype(page - 1) * pageSize;
    const auto u16 = [&](qsizetype at) {
        return (static_cast<unsigned char>(file.at(at)) << 8) | static_cast<unsigned char>(file.at(at + 1));
    };
    const qsizetype cellAt = base + u16(base + 8 + 2 * cell);
    int payloadLength = 0;
    varint(file, cellAt, payloadLength);
    CellKey key;
    key.offset = cellAt + payloadLength;
    key.rowid = varint(file, key.offset, key.length);
    return key;
}

void writeSchemaChange(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
}

// Why Tavrel would refuse the file; empty when it opens it.
QString openProblem(const QString& path)
{
    try {
        auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QStringLiteral("admin"), QString());
        auto db = ws->OpenDatabase(path, true, false, QStringLiteral(";pwd=") + PasswordVerifier::defaultPassword());
        OpenCheck::requireSound(*db);
        return QString();
    } catch (const DbError& e) {
        return e.description();
    }
}

int pageSizeOf(const QString& path) { return int(RawDb(path).number(QStringLiteral("PRAGMA page_size"))); }

// The page number of the first page of `kind` ("internal", "leaf") that belongs to `table`.
int pageOf(const QString& path, const QString& table, const QString& kind)
{
    return int(RawDb(path).number(
        QStringLiteral("SELECT min(pageno) FROM dbstat WHERE name = ? AND pagetype = ?"), {table, kind}));
}
}

class TestHostileRepair : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString sampleCopy() { return Fixtures::copyTo(Fixtures::sampleDataPath(), *m_dir, QStringLiteral("company.tvl")); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cutShortFileIsRepairedWithEveryReadableRow_data()
    {
        QTest::addColumn<QString>("where");
        // The sample cut there once sent the repair round in circles for ever.
        QTest::newRow("five eighths into the invoices' page") << QStringLiteral("invoices");
        QTest::newRow("mid-page before the lines' interior page") << QStringLiteral("before interior");
        QTest::newRow("mid-page just after the lines' interior page") << QStringLiteral("after interior");
        QTest::newRow("in the last page") << QStringLiteral("last page");
    }

    void cutShortFileIsRepairedWithEveryReadableRow()
    {
        QFETCH(QString, where);
        const QString path = sampleCopy();
        const int pageSize = pageSizeOf(path);
        const int interior = pageOf(path, QStringLiteral("Invoice Details"), QStringLiteral("internal"));
        QVERIFY2(interior > 1, "the sample's invoice lines no longer span several pages");
        const qint64 size = QFileInfo(path).size();
        const int invoices = pageOf(path, QStringLiteral("Invoices"), QStringLiteral("leaf"));
        const qint64 cut = where == QLatin1String("invoices")          ? qint64(invoices - 1) * pageSize + pageSize * 5 / 8
                           : where == QLatin1String("before interior") ? qint64(interior - 1) * pageSize - pageSize / 2
                           : where == QLatin1String("after interior") ? qint64(interior) * pageSize + pageSize / 2
                                                                       : size - pageSize / 2;
        QVERIFY(QFile::resize(path, cut));
        const auto readable = plainRead(path);

        const Maintenance::RepairResult r = Maintenance::RepairDatabase(path, PasswordVerifier::defaultPassword());

        QVERIFY(r.wasDamaged);
        const QStringList gone = rowsLost(readable, path);
        QVERIFY2(gone.isEmpty(), qPrintable(gone.join(QLatin1Char('\n'))));
        QVERIFY(opensAsCompany(path));
    }

    // A damaged key that repeats the key of a sound row: the sound row keeps its place, the
    // damaged one is kept aside, and nothing a plain read returns is dropped.
    void duplicateKeyNeverReplacesSoundRow()
    {
        const QString path = sampleCopy();
        const QString table = QStringLiteral("Invoice Details");
        const int pageSize = pageSizeOf(path);
        const int page = pageOf(path, table, QStringLiteral("leaf"));
        const auto original = dump(path);
        QByteArray file = fileBytes(path);

        // The first cell's key becomes the key of the first later row of another invoice.
        const CellKey first = cellKey(file, page, pageSize, 0);
        RawDb raw(path);
        const qint64 invoiceOfFirst =
            raw.number(QStringLiteral("SELECT InvoiceId FROM \"Invoice Details\" WHERE rowid = ?"), {first.rowid});
        CellKey other;
        for (int cell = 1; other.offset < 0; ++cell) {
            const CellKey k = cellKey(file, page, pageSize, cell);
            if (raw.number(QStringLiteral("SELECT InvoiceId FROM \"Invoice Details\" WHERE rowid = ?"), {k.rowid})
                != invoiceOfFirst)
                other = k;
        }
        QVERIFY(first.length == 1 && other.length == 1);
        file[first.offset] = char(other.rowid);
        QVERIFY(writeBytes(path, file.mid(first.offset, 1), first.offset));
        const auto readable = plainRead(path);
        QStringList genuine;
        QVERIFY(raw.rows(QStringLiteral("SELECT rowid, * FROM \"Invoice Details\" WHERE rowid = ?"), genuine,
                         {other.rowid}));

        const Maintenance::RepairResult r = Maintenance::RepairDatabase(path, PasswordVerifier::defaultPassword());

        QVERIFY(r.wasDamaged);
        const QString genuineRow = original.value(table).filter(QRegularExpression(
            QStringLiteral("^i:%1\\|").arg(other.rowid))).value(0);
        QVERIFY(!genuineRow.isEmpty());
        QVERIFY2(dump(path).value(table).contains(genuineRow), qPrintable(genuineRow));
        QStringList aside;
        QVERIFY(RawDb(path).rows(QStringLiteral("SELECT TableName, RowKey, json_extract(RowValues, '$.InvoiceId') "
                                                "FROM SalvagedRows"),
                                 aside));
        QCOMPARE(aside, QStringList{QStringLiteral("t:%1|i:%2|i:%3").arg(table).arg(other.rowid).arg(invoiceOfFirst)});
        for (const Maintenance::TableCount& t : r.tables)
            QCOMPARE(t.aside, t.table == table ? 1L : 0L);
        const QStringList gone = rowsLost(readable, path);
        QVERIFY2(gone.isEmpty(), qPrintable(gone.join(QLatin1Char('\n'))));
        QVERIFY2(openProblem(path).isEmpty(), qPrintable(openProblem(path)));
    }

    // A row whose values no longer read stops a plain scan, yet the rows past it, and the
    // row's own readable values, are still there; a damaged key may moreover carry a row far
    // ahead of where the scan stands. None of it is lost, and what is kept aside is kept with
    // the values that were read under its key.
    void rowsPastDamagedRowAreSaved_data()
    {
        QTest::addColumn<bool>("keyMoved");
        QTest::newRow("one row's values damaged") << false;
        QTest::newRow("and an earlier row's key moved ahead") << true;
    }

    void rowsPastDamagedRowAreSaved()
    {
        QFETCH(bool, keyMoved);
        const QString path = sampleCopy();
        const QString table = QStringLiteral("Invoice Details");
        const int pageSize = pageSizeOf(path);
        const int page = pageOf(path, table, QStringLiteral("leaf"));
        const int cells = int(RawDb(path).number(QStringLiteral("SELECT ncell FROM dbstat WHERE pageno = ?"), {page}));
        QVERIFY2(cells > 40, "the sample's invoice lines no longer fill a page");
        const auto original = dump(path);
        QByteArray file = fileBytes(path);
        RawDb raw(path);
        const auto invoiceOf = [&](qint64 rowid) {
            return raw.number(QStringLiteral("SELECT InvoiceId FROM \"Invoice Details\" WHERE rowid = ?"), {rowid});
        };

        // The last value of a row near the end of the page claims more bytes than the row has.
        const CellKey hurt = cellKey(file, page, pageSize, cells * 9 / 10);
        const qint64 header = hurt.offset + hurt.length;
        const qint64 lastType = header + static_cast<unsigned char>(file.at(header)) - 1;
        QVERIFY(hurt.length == 1 && static_cast<unsigned char>(file.at(lastType)) < 10);
        QVERIFY(writeBytes(path, QByteArray(1, char(6)), lastType));
        QMap<qint64, qint64> expectedAside{{hurt.rowid, invoiceOf(hurt.rowid)}};
        QSet<qint64> notInPlace{hurt.rowid};
        if (keyMoved) {
            // An earlier row now carries a key of the next page's rows.
            const CellKey moved = cellKey(file, page, pageSize, cells * 6 / 10);
            const qint64 ahead = cells + 25;
            QVERIFY(moved.length == 1 && ahead < 128 && invoiceOf(ahead) != invoiceOf(moved.rowid));
            QVERIFY(writeBytes(path, QByteArray(1, char(ahead)), moved.offset));
            expectedAside.insert(ahead, invoiceOf(moved.rowid));
            notInPlace.insert(moved.rowid);
        }
        const auto readable = plainRead(path);

        const Maintenance::RepairResult r = Maintenance::RepairDatabase(path, PasswordVerifier::defaultPassword());

        QVERIFY(r.wasDamaged);
        const QStringList gone = rowsLost(readable, path);
        QVERIFY2(gone.isEmpty(), qPrintable(gone.join(QLatin1Char('\n'))));
        for (const Maintenance::TableCount& t : r.tables)
            QVERIFY2(t.lost == 0, qPrintable(t.table));
        // Every other row is in its place as it was.
        const QStringList after = dump(path).value(table);
        for (const QString& row : original.value(table)) {
            if (!notInPlace.contains(row.section(QLatin1Char('|'), 0, 0).mid(2).toLongLong()))
                QVERIFY2(after.contains(row), qPrintable(row));
        }
        QCOMPARE(after.size(), original.value(table).size() - notInPlace.size());
        QStringList aside;
        QVERIFY(RawDb(path).rows(QStringLiteral("SELECT RowKey, json_extract(RowValues, '$.InvoiceId') FROM "
                                                "SalvagedRows ORDER BY RowKey"),
                                 aside));
        QStringList expected;
        for (auto it = expectedAside.cbegin(); it != expectedAside.cend(); ++it)
            expected << QStringLiteral("i:%1|i:%2").arg(it.key()).arg(it.value());
        QCOMPARE(aside, expected);
        QVERIFY2(openProblem(path).isEmpty(), qPrintable(openProblem(path)));
    }

    // One flipped byte in the text that defines a table leaves its rows on their pages: they
    // are read by the table's definition as Tavrel writes it, and none is lost.
    void damagedDefinitionKeepsTheRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("at");  // characters into the table's CREATE text
        QTest::newRow("company details, in its name") << QStringLiteral("Company Details") << 20;
        QTest::newRow("company details, in CREATE") << QStringLiteral("Company Details") << 3;
        QTest::newRow("company details, in a type") << QStringLiteral("Company Details") << 60;
        QTest::newRow("invoices, in its name") << QStringLiteral("Invoices") << 15;
        QTest::newRow("invoice lines, in a column") << QStringLiteral("Invoice Details") << 50;
    }

    void damagedDefinitionKeepsTheRows()
    {
        QFETCH(QString, table);
        QFETCH(int, at);
        const QString path = sampleCopy();
        const auto original = dump(path);
        QStringList create;
        QVERIFY(RawDb(path).rows(QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = ?"), create, {table}));
        const qsizetype where = fileBytes(path).indexOf(create.value(0).mid(2).toUtf8());
        QVERIFY(where > 0);
        QVERIFY(writeBytes(path, QByteArray(1, char(fileBytes(path).at(where + at) ^ 0x04)), where + at));
        QVERIFY(!openProblem(path).isEmpty());

        const Maintenance::RepairResult r = Maintenance::RepairDatabase(path, PasswordVerifier::defaultPassword());

        QVERIFY(r.wasDamaged);
        QVERIFY(!r.companyFromTemplate);
        QVERIFY2(openProblem(path).isEmpty(), qPrintable(openProblem(path)));
        auto after = dump(path);
        auto before = original;
        after.remove(QLatin1String(Schema::kMetaTable));
        before.remove(QLatin1String(Schema::kMetaTable));
        QCOMPARE(after, before);
        for (const Maintenance::TableCount& t : r.tables) {
            QVERIFY2(!t.unread && t.lost == 0 && t.aside == 0, qPrintable(t.table));
            QCOMPARE(t.saved, long(original.value(t.table).size()));
        }
    }

    // A rebuilt file needs the company's own row; when none can be read it gets the one a
    // new company starts with (as in Template.tvl), with an address of its own and the next
    // invoice number past those saved, and the result says so. A table found neither in the
    // list of tables nor where a company file keeps it is told as not read, never as "0 lost".
    void companyRowIsMadeWhenNoneReads_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("sound file without it") << QStringLiteral("deleted");
        QTest::newRow("its page overwritten") << QStringLiteral("page");
        QTest::newRow("its table's definition and page gone") << QStringLiteral("definition");
    }

    void companyRowIsMadeWhenNoneReads()
    {
        QFETCH(QString, how);
        const QString path = sampleCopy();
        const QString table = QStringLiteral("Company Details");
        const auto original = dump(path);
        if (how == QLatin1String("deleted")) {
            writeSchemaChange(path, QStringLiteral("DELETE FROM [Company Details]"));
        } else {
            const int page = pageOf(path, table, QStringLiteral("leaf"));
            QVERIFY(page > 1);
            if (how == QLatin1String("definition"))
                writeSchemaChange(path, QStringLiteral("PRAGMA writable_schema = ON; DELETE FROM sqlite_schema WHERE "
                                                       "name = 'Company Details'"));
            QVERIFY(writeBytes(path, QByteArray(pageSizeOf(path), char(0xA5)), qint64(page - 1) * pageSizeOf(path)));
        }
        RawDb tpl(Fixtures::templatePath());
        QStringList templateRow;
        QVERIFY(tpl.rows(QStringLiteral("SELECT CompanyName, SalesTaxRate FROM [Company Details]"), templateRow));

        const Maintenance::RepairResult r = Maintenance::RepairDatabase(path, PasswordVerifier::defaultPassword());

        QVERIFY(r.wasDamaged);
        QVERIFY(r.companyFromTemplate);
        QVERIFY2(openProblem(path).isEmpty(), qPrintable(openProblem(path)));
        RawDb rebuilt(path);
        QStringList company;
        QVERIFY(rebuilt.rows(QStringLiteral("SELECT CompanyName, SalesTaxRate FROM [Company Details]"), company));
        QCOMPARE(company, templateRow);
        const qint64 address = rebuilt.number(QStringLiteral("SELECT AddressId FROM [Company Details]"));
        QCOMPARE(rebuilt.number(QStringLiteral("SELECT count(*) FROM Customers WHERE ? IN (BillingAddressId, "
                                               "ShippingAddressId)"),
                                {address}),
                 0);
        QCOMPARE(rebuilt.number(QStringLiteral("SELECT count(*) FROM Addresses WHERE AddressID = ?"), {address}), 1);
        QVERIFY(rebuilt.number(QStringLiteral("SELECT CAST(NextInvoiceNumber AS INTEGER) FROM [Company Details]"))
                > rebuilt.number(QStringLiteral("SELECT CAST(max(InvoiceNumber) AS INTEGER) FROM Invoices")));
        // The other tables come through whole.
        auto after = dump(path);
        for (const QString& other : {QStringLiteral("Customers"), QStringLiteral("Invoices"),
                                     QStringLiteral("Invoice Details"), QStringLiteral("Payments")})
            QCOMPARE(after.value(other), original.value(other));
        for (const Maintenance::TableCount& t : r.tables) {
            if (t.table == table)
                QCOMPARE(t.unread, how == QLatin1String("definition"));
            else
                QVERIFY2(!t.unread && t.lost == 0, qPrintable(t.table));
        }
    }

    // Where the file's list of tables breaks off (a damaged pointer to one of its entries),
    // the tables no longer listed are still found where a company file keeps them, as made
    // and as compacted, and come through whole; the repair is not refused with the engine's
    // words.
    void tableListBreakingOffIsRepaired_data()
    {
        QTest::addColumn<bool>("compacted");
        QTest::addColumn<bool>("half");  // the pointer half-way down the list, else the last one
        QTest::newRow("last entry") << false << false;
        QTest::newRow("half the list") << false << true;
        QTest::newRow("half the list of a compacted file") << true << true;
    }

    void tableListBreakingOffIsRepaired()
    {
        QFETCH(bool, compacted);
        QFETCH(bool, half);
        const QString path = sampleCopy();
        if (compacted)
            Maintenance::CompactDatabase(path, path + QStringLiteral("--"), PasswordVerifier::defaultPassword());
        const auto original = dump(path);
        const qint64 entries = RawDb(path).number(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
        QVERIFY(entries > 10);
        // The page header of page 1 starts after the 100 bytes of the file header; its cell
        // pointers follow at 8 bytes in.
        QVERIFY(writeBytes(path, QByteArray(2, char(0)), 100 + 8 + 2 * (half ? entries / 2 : entries - 1)));
        QVERIFY(!openProblem(path).isEmpty());

        Maintenance::RepairResult r;
        try {
            r = Maintenance::RepairDatabase(path, PasswordVerifier::defaultPassword());
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.description()));
        }

        QVERIFY(r.wasDamaged);
        QVERIFY(!r.companyFromTemplate);
        QVERIFY2(openProblem(path).isEmpty(), qPrintable(openProblem(path)));
        auto after = dump(path);
        auto before = original;
        after.remove(QLatin1String(Schema::kMetaTable));
        before.remove(QLatin1String(Schema::kMetaTable));
        QCOMPARE(after, before);
        for (const Maintenance::TableCount& t : r.tables)
            QVERIFY2(!t.unread && t.lost == 0, qPrintable(t.table));
    }

    // Compaction keeps whatever a file holds, so a file Tavrel refuses is refused here too,
    // with the open's words, and left as it was.
    void compactionRefusesWhatTavrelRefuses()
    {
        const QString path = sampleCopy();
        writeSchemaChange(path, QStringLiteral("CREATE TRIGGER wipe AFTER INSERT ON Invoices BEGIN DELETE FROM "
                                               "Customers; END"));
        const QString problem = openProblem(path);
        QVERIFY(!problem.isEmpty());
        const QByteArray before = fileBytes(path);

        try {
            Maintenance::CompactDatabase(path, path + QStringLiteral("--"), PasswordVerifier::defaultPassword());
            QFAIL("the compaction was done");
        } catch (const DbError& e) {
            QCOMPARE(e.description(), problem);
        }
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("company.tvl")});
    }

    // Files SQLite itself finds sound or readable, but that Tavrel cannot or must not work
    // with, are rebuilt from the company layout with every row.
    void rebuiltIntoWhatTavrelOpens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("index of the bookkeeping rows overwritten") << QStringLiteral("meta index");
        QTest::newRow("column renamed by one flipped bit") << QStringLiteral("renamed column");
        QTest::newRow("key column split in two by one changed byte") << QStringLiteral("split column");
        QTest::newRow("trigger planted") << QStringLiteral("trigger");
        QTest::newRow("view planted") << QStringLiteral("view");
        QTest::newRow("foreign table added") << QStringLiteral("table");
        QTest::newRow("index dropped") << QStringLiteral("no index");
    }

    void rebuiltIntoWhatTavrelOpens()
    {
        QFETCH(QString, kind);
        const QString path = sampleCopy();
        const auto original = dump(path);
        if (kind == QLatin1String("meta index")) {
            const int page = pageOf(path, QStringLiteral("sqlite_autoindex_TavrelMeta_1"), QStringLiteral("leaf"));
            const int pageSize = pageSizeOf(path);
            QVERIFY(page > 1);
            QVERIFY(writeBytes(path, QByteArray(pageSize, char(0xA5)), qint64(page - 1) * pageSize));
        } else if (kind == QLatin1String("renamed column")) {
            QByteArray file = fileBytes(path);
            const qsizetype at = file.indexOf("InvoiceMsgLine3");
            QVERIFY(at > 0);
            QVERIFY(writeBytes(path, QByteArray(1, char(file.at(at + 6) ^ 0x01)), at + 6));  // 'e' -> 'd'
        } else if (kind == QLatin1String("split column")) {
            // "AddressID INTEGER PRIMARY KEY" becomes "AddressID INTEG,R PRIMARY KEY": a column
            // more, and every later name one place off the values.
            QByteArray file = fileBytes(path);
            const qsizetype at = file.indexOf("INTEGER PRIMARY KEY, contactname");
            QVERIFY(at > 0);
            QVERIFY(writeBytes(path, QByteArray(","), at + 5));
        } else if (kind == QLatin1String("trigger")) {
            writeSchemaChange(path, QStringLiteral("CREATE TRIGGER wipe AFTER INSERT ON Invoices BEGIN DELETE FROM "
                                                   "Customers; END"));
        } else if (kind == QLatin1String("view")) {
            writeSchemaChange(path, QStringLiteral("CREATE VIEW Everyone AS SELECT * FROM Customers"));
        } else if (kind == QLatin1String("table")) {
            writeSchemaChange(path, QStringLiteral("CREATE TABLE Notes (Id INTEGER PRIMARY KEY, Text TEXT)"));
        } else {
            writeSchemaChange(path, QStringLiteral("DROP INDEX InvoicesByDate"));
        }
        QVERIFY(!openProblem(path).isEmpty());
        const auto readable = plainRead(path);

        const Maintenance::RepairResult r = Maintenance::RepairDatabase(path, PasswordVerifier::defaultPassword());

        QVERIFY(r.wasDamaged);
        QVERIFY2(openProblem(path).isEmpty(), qPrintable(openProblem(path)));
        const QStringList gone = rowsLost(readable, path);
        QVERIFY2(gone.isEmpty(), qPrintable(gone.join(QLatin1Char('\n'))));
        // Every company row, bookkeeping aside, is as it was.
        auto after = dump(path);
        auto before = original;
        after.remove(QLatin1String(Schema::kMetaTable));
        before.remove(QLatin1String(Schema::kMetaTable));
        QCOMPARE(after, before);
        for (const Maintenance::TableCount& t : r.tables)
            QVERIFY2(t.lost == 0 && t.aside == 0, qPrintable(t.table));
    }

    // What an interrupted compaction, repair or purge left beside the file: its temporary files go,
    // unless the file is in use (that work may still be going on); a backup copy stays and
    // is reported with its date.
    void leftoversOfInterruptedWork_data()
    {
        QTest::addColumn<bool>("inUse");
        QTest::newRow("file free") << false;
        QTest::newRow("file held by another program") << true;
    }

    void leftoversOfInterruptedWork()
    {
        QFETCH(bool, inUse);
        const QString path = sampleCopy();
        const QByteArray company = fileBytes(path);
        QStringList temporary{path + QStringLiteral(".compacting-a1b2c3"), path + QStringLiteral(".rebuilding-d4e5f6"),
                              path + QStringLiteral(".rebuilding-d4e5f6-journal"),
                              m_dir->filePath(QStringLiteral("company.before-purge-20260314-092653.tvl.part")),
                              m_dir->filePath(QStringLiteral("company.before-purge-20260314-092653.tvl.part-journal"))};
        for (const QString& t : std::as_const(temporary))
            QVERIFY(writeBytes(t, QByteArray("half a file"), 0));
        // A purge's finished backup copy is the user's, as is another company's half-written one.
        const QStringList kept{m_dir->filePath(QStringLiteral("company.before-purge-20260301-080000.tvl")),
                               m_dir->filePath(QStringLiteral("other.before-purge-20260314-092653.tvl.part"))};
        for (const QString& k : kept)
            QVERIFY(writeBytes(k, company, 0));
        const QString backup = path + QStringLiteral("--");
        QVERIFY(writeBytes(backup, company, 0));
        const QDateTime written(QDate(2026, 3, 14), QTime(9, 26, 53));
        {
            QFile f(backup);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(written, QFileDevice::FileModificationTime));
        }
        std::optional<OtherProcessHold> hold;
        if (inUse) {
            hold.emplace(path);
            QVERIFY(hold->holding());
        }

        const Maintenance::Leftovers found = Maintenance::CleanLeftovers(path);

        QCOMPARE(found.backup, backup);
        QCOMPARE(found.backupTime, written);
        QStringList removed = found.removed;
        removed.sort();
        temporary.sort();
        QCOMPARE(removed, inUse ? QStringList() : temporary);
        for (const QString& t : std::as_const(temporary))
            QCOMPARE(QFileInfo::exists(t), inUse);
        for (const QString& k : kept)
            QCOMPARE(fileBytes(k), company);
        QCOMPARE(fileBytes(path), company);
        QCOMPARE(fileBytes(backup), company);
    }
};

TAVREL_TEST(TestHostileRepair)
#include "tst_hostilerepair.moc"
