// The export read back by a real CSV reader (Python's csv module): quoting, the formula
// guard, the header, rows without payment, and that a failed export leaves no half file.
#include "ReportsTestSupport.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "platform/AppError.h"
#include "reports/DataExport.h"
#include "reports/ReportQuery.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

namespace {
// The records of the file as Python's csv module reads them.
QList<QStringList> readCsv(const QString& path, const QString& separator)
{
    // When python3 is not on the path this returns an empty list, which matches no expected record
    // list; init skips every test in that case before it gets here.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess p;
    // The path and separator reach the script as argv[1] and argv[2]. With newline='' the reader
    // keeps quoted line breaks exactly as written, and strict=True makes badly formed quoting an
    // error rather than a guess.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import csv, json, sys\n"
                                    "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                    "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], strict=True))))\n"),
                     path, separator});
    // A timeout of -1 waits for as long as the script takes.
    p.waitForFinished(-1);
    QList<QStringList> records;
    // The script prints one JSON array of records. If it fails, stdout is empty, fromJson gives a
    // null document, and array() is empty, so the comparison with the expected records fails.
    for (const QJsonValue& r : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& f : r.toArray())
            fields << f.toString();
        records << fields;
    }
    return records;
}
}

class TestDataExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    ReportsTest::Company company;

    // Runs report `type` over a read-only snapshot sorted by InvoiceNumber ASC, so rows arrive as
    // 1001, 1002, 1003, the order of the expected lists. The tests treat the returned count as
    // data rows only: it is 3 with or without a header.
    long exportTo(const QString& path, int type, bool header, const QString& separator)
    {
        const ReportQuery::Query q = ReportQuery::ReportSql(type, 0, QDate(), QDate(), QStringLiteral("InvoiceNumber ASC"));
        auto rs = CompanyDb->OpenRecordset(q.sql, dbOpenSnapshot, dbReadOnly, q.params);
        return DataExport::DataExport(*rs, type, path, header, separator, QStringLiteral("gst"));
    }

private slots:
    void init()
    {
        // Skipping in init skips every test of the class, fields and separators included, though
        // those two never start Python.
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is needed to read the export back");
        // Each test gets a fresh folder and company. cleanup closes the databases before deleting
        // the folder, so no open file is left in it.
        dir = std::make_unique<QTemporaryDir>();
        MasterdataTest::openCompany(*dir);
        company = ReportsTest::fill();
    }
    void cleanup()
    {
        CompanyDatabase::closeAll();
        dir.reset();
    }

    void readBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QList<QStringList>>("expected");
        const QStringList invoiceHeader = {"INVOICE NO", "INV DATE", "CUST REF", "INV NET", "INV GST", "INV TOTAL",
                                           "AMOUNT DUE"};
        // Every invoice, the paid one too; the formula-like reference is made harmless.
        const QList<QStringList> invoices = {
            {"1001", "01-Mar-26", "ACME", "$100.00", "$10.00", "$110.00", "$0.00"},
            {"1002", "15-Mar-26", "'=BETA", "$1,000,000.00", "$100,000.00", "$1,100,000.00", "$1,100,000.00"},
            {"1003", "02-Apr-26", "ACME", "$50.00", "$5.00", "$55.00", "-$5.00"}};
        // With a header, the expected records are the header row followed by the same three
        // invoices.
        QTest::newRow("invoices, comma, header") << 0 << true << "," << (QList<QStringList>{invoiceHeader} + invoices);
        // "$1,000,000.00" holds commas, so it must read back whole both where the comma separates
        // and where it does not.
        QTest::newRow("invoices, semicolon") << 0 << false << ";" << invoices;
        QTest::newRow("invoices, tab") << 0 << false << "\t" << invoices;
        // Invoice 1002 has no payment but still gives a row, with empty date, amount and text. The
        // 1001 text holds a comma, quotes and a semicolon, so it exercises quoting under both
        // separators.
        const QList<QStringList> payments = {{"INVOICE NO", "CUST REF", "PAY DATE", "PAY AMOUNT", "TEXT"},
                                             {"1001", "ACME", "05-Mar-26", "$110.00", "Cheque 12, \"Smith\"; ok"},
                                             {"1002", "'=BETA", "", "", ""},
                                             {"1003", "ACME", "03-Apr-26", "$60.00", "'=SUM(A1)"}};
        QTest::newRow("payments, comma") << 1 << true << "," << payments;
        QTest::newRow("payments, semicolon") << 1 << true << ";" << payments;
    }
    void readBack()
    {
        QFETCH(int, type);
        QFETCH(bool, header);
        QFETCH(QString, separator);
        QFETCH(QList<QStringList>, expected);
        const QString path = dir->filePath(QStringLiteral("export.csv"));
        // Three rows whether or not the header is written: the header is not counted.
        QCOMPARE(exportTo(path, type, header, separator), 3L);
        QCOMPARE(readCsv(path, separator), expected);
        // The last record ends in CRLF too, not only the ones between records.
        QVERIFY(ReportsTest::readAll(path).endsWith("\r\n"));
    }

    // The export keeps a stored line break or tab as it is, at the end of a value too:
    // quoting carries it, where the fixed-width report shows a blank. Blanks around go.
    void controlCharactersKeptAsStored()
    {
        // A customer reference with a tab inside it, not at the start, so the formula guard must
        // leave it alone.
        const qlonglong odd = MasterdataTest::insert(
            QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, 'Odd')"), {QStringLiteral("TAB\tREF")});
        const qlonglong invoice = ReportsTest::addInvoice(odd, 3001, QStringLiteral("2026-03-15"), 10, 2, 12, 12);
        // Traced: " Cheque\r\n12\tA\r\n " becomes "Cheque\r\n12\tA\r\n". Only the outer spaces go;
        // the CRLF in front of the final space stays.
        ReportsTest::addPayment(invoice, QStringLiteral("2026-03-20"), 12, QStringLiteral(" Cheque\r\n12\tA\r\n "));
        const QString path = dir->filePath(QStringLiteral("export.csv"));
        // Four rows now: the three filled payments plus the new one. Invoice 3001 sorts last,
        // hence .last().
        QCOMPARE(exportTo(path, 1, false, QStringLiteral(",")), 4L);
        QCOMPARE(readCsv(path, QStringLiteral(",")).last(),
                 (QStringList{"3001", "TAB\tREF", "20-Mar-26", "$12.00", "Cheque\r\n12\tA\r\n"}));
    }

    void fields_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("isText");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "ACME" << true << "ACME";
        // The value is not text, yet it is quoted, because it contains the separator.
        QTest::newRow("separator") << "$1,234.50" << false << "\"$1,234.50\"";
        QTest::newRow("quote") << "say \"hi\"" << true << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break") << "a\nb" << true << "\"a\nb\"";
        // A value starting with "=" gets an apostrophe in front and is then quoted, even though it
        // contains no separator.
        QTest::newRow("formula =") << "=1+2" << true << "\"'=1+2\"";
        QTest::newRow("formula +") << "+1" << true << "\"'+1\"";
        QTest::newRow("formula @") << "@SUM" << true << "\"'@SUM\"";
        // A leading tab is guarded the same way. The tab stays after the apostrophe, inside the
        // quotes.
        QTest::newRow("formula tab") << "\tx" << true << "\"'\tx\"";
        // A leading minus on a non-text amount is written as it is, with no apostrophe and no
        // quotes.
        QTest::newRow("negative amount is no formula") << "-$5.00" << false << "-$5.00";
        QTest::newRow("non-Latin") << "Ünïcode Ωμέγα" << true << "Ünïcode Ωμέγα";
    }
    void fields()
    {
        QFETCH(QString, value);
        QFETCH(bool, isText);
        QFETCH(QString, field);
        QCOMPARE(DataExport::field(value, QStringLiteral(","), isText), field);
    }

    void separators_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("usable");
        QTest::newRow("comma") << "," << true;
        // An empty separator counts as usable.
        QTest::newRow("none") << "" << true;
        // Only a single character is accepted. A quote, CR or LF is refused because each would
        // collide with quoting or record ends.
        QTest::newRow("two characters") << ",;" << false;
        QTest::newRow("quote") << "\"" << false;
        QTest::newRow("line break") << "\n" << false;
        QTest::newRow("carriage return") << "\r" << false;
    }
    void separators()
    {
        QFETCH(QString, separator);
        QFETCH(bool, usable);
        QCOMPARE(DataExport::isUsableSeparator(separator), usable);
    }

    // A path that cannot be written, or a refused separator, leaves the old file whole.
    void failureLeavesNoHalfFile_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("separator");
        QTest::newRow("missing folder") << "missing/export.csv" << ",";
        QTest::newRow("a folder") << "folder" << ",";
        QTest::newRow("bad separator") << "export.csv" << "\"";
    }
    void failureLeavesNoHalfFile()
    {
        QFETCH(QString, where);
        QFETCH(QString, separator);
        // "folder" exists, so the second row aims the export at a directory. export.csv holds
        // "old\r\n", so the test can prove it was not touched.
        QDir(dir->path()).mkdir(QStringLiteral("folder"));
        Fixtures::writeFile(*dir, QStringLiteral("export.csv"), "old\r\n");
        // The file list taken beforehand shows that no temporary or partial file is left beside
        // the old one.
        const QStringList before = QDir(dir->path()).entryList(QDir::Files);
        const QString path = dir->filePath(where);
        QVERIFY_THROWS_EXCEPTION(AppError, exportTo(path, 0, true, separator));
        QCOMPARE(ReportsTest::readAll(dir->filePath(QStringLiteral("export.csv"))), QByteArray("old\r\n"));
        QVERIFY(QFileInfo(dir->filePath(QStringLiteral("folder"))).isDir());
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), before);
    }

    void readOnlyFolder()
    {
        QDir(dir->path()).mkdir(QStringLiteral("locked"));
        const QString folder = dir->filePath(QStringLiteral("locked"));
        // The owner may read and enter the folder but not write to it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // An account that can still write here cannot show the refusal, so the test skips.
        if (QFileInfo(folder).isWritable())
            QSKIP("running with rights that write anywhere");
        QVERIFY_THROWS_EXCEPTION(AppError, exportTo(folder + QStringLiteral("/export.csv"), 0, true, QStringLiteral(",")));
        // The failed export leaves nothing at all in the locked folder.
        QVERIFY(QDir(folder).isEmpty());
    }
};

TAVREL_TEST(TestDataExport)
#include "tst_dataexport.moc"
