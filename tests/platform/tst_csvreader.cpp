// Reading CSV files: RFC 4180 quoting, encodings, separators, and the files and rows that
// must be refused with a reason rather than read wrongly or crash the program.
#include "common/TestRegistry.h"
#include "platform/CsvReader.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Truncating means each data row reads a file holding exactly its own bytes, never bytes left over
// from an earlier row. If the open fails or the write is short, a null string comes back instead
// of the path.
QString writeBytes(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Every record as "line:values joined by |" or "line:!fault".
QStringList readAll(const QString& path, Csv::Options options)
{
    // A file the reader refuses as a whole shows up through openFault before any record. That case
    // yields one "open:" entry in place of all records, so a test expecting records fails and
    // shows the reason.
    Csv::Reader reader(path, options);
    QStringList out;
    if (!reader.openFault().isEmpty())
        return {QStringLiteral("open:") + reader.openFault()};
    Csv::Record r;
    while (reader.next(r)) {
        // Each entry carries the line on which its record starts. For a refused row the fault text
        // takes the place of the values, so the row's position is still visible.
        out << QString::number(r.line) + QLatin1Char(':')
                   + (r.fault.isEmpty() ? r.values.join(QLatin1Char('|')) : QLatin1Char('!') + r.fault);
    }
    return out;
}
}

// Every test writes into the one temporary folder held here. It lives as long as the test object
// and is removed with it.
class CsvReaderTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void records_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("expected");
        // CR LF ends a record just as LF does, and the last record needs no line break after it.
        QTest::newRow("CR LF, no end of line after the last")
            << QByteArray("a,b\r\nc,d") << "," << QStringList{"1:a|b", "2:c|d"};
        // Worked through: "x,y" keeps its comma and "say ""hi""" becomes say "hi". The unquoted
        // empty value and the quoted empty value both give empty strings, so the joined text ends
        // in two bars.
        QTest::newRow("quoted separator, doubled quotes, empty values")
            << QByteArray("\"x,y\",\"say \"\"hi\"\"\",,\"\"\n") << "," << QStringList{"1:x,y|say \"hi\"||"};
        QTest::newRow("line breaks inside quotes keep the line count")
            << QByteArray("\"one\r\ntwo\",b\r\n\"3\n4\n5\",c\nlast,z\n") << ","
            << QStringList{"1:one\r\ntwo|b", "3:3\n4\n5|c", "6:last|z"};
        QTest::newRow("blank lines are no records") << QByteArray("a\n\n\r\nb\n") << "," << QStringList{"1:a", "4:b"};
        // With the semicolon as separator, the commas stay inside the values.
        QTest::newRow("semicolon") << QByteArray("1,5;2,25\n") << ";" << QStringList{"1:1,5|2,25"};
        QTest::newRow("tab") << QByteArray("a b\tc\n") << "\t" << QStringList{"1:a b|c"};
        QTest::newRow("BOM is not part of the first value")
            << QByteArray("\xEF\xBB\xBFname,\xC3\x84pfel\n") << "," << QStringList{QString::fromUtf8("1:name|Äpfel")};
        // The explicit size of 13 keeps the bytes after the NUL, which a plain C string would cut
        // off. Only row 2 is refused, and row 3 reads normally.
        QTest::newRow("NUL refuses its row only")
            << QByteArray("a,b\nc,\0d\ne,f\n", 13) << "," << QStringList{"1:a|b", "2:!The row holds a NUL character, which no text may hold", "3:e|f"};
        QTest::newRow("unclosed quote at the end")
            << QByteArray("a\n\"b,c\n") << "," << QStringList{"1:a", "2:!A quoted value is not closed before the end of the file"};
        // A quote that does not start a value is kept as an ordinary character.
        QTest::newRow("quotes inside an unquoted value stay") << QByteArray("5\" disk,x\n") << ","
                                                              << QStringList{"1:5\" disk|x"};
    }
    void records()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, separator);
        QFETCH(QStringList, expected);
        Csv::Options o;
        // Only the first character of the separator column is used, and every row gives exactly
        // one character.
        o.separator = separator.front();
        QCOMPARE(readAll(writeBytes(dir, bytes), o), expected);
    }

    // Values that cross the reader's blocks of 64 KiB, a quote pair split between two.
    void blockBoundaries()
    {
        QByteArray bytes;
        QStringList expected;
        // Values of 0 to 96 x's, each followed by a doubled quote, push the file past 300000
        // bytes, which spans several 64 KiB blocks. Because the lengths vary, block ends fall at
        // many different points inside values. Row i expects its x's, one quote and q, then i.
        for (int i = 1; bytes.size() < 300000; ++i) {
            const QByteArray v = QByteArray(i % 97, 'x');
            bytes += "\"" + v + "\"\"q\"," + QByteArray::number(i) + "\n";
            expected << QStringLiteral("%1:%2\"q|%1").arg(i).arg(QString::fromLatin1(v));
        }
        QCOMPARE(readAll(writeBytes(dir, bytes), Csv::Options()), expected);
    }

    void longRowIsRefusedAndReadingGoesOn()
    {
        const QByteArray bytes = "a,b\n\"" + QByteArray(1000000, 'y') + "\",z\nc,d\n";
        const QStringList records = readAll(writeBytes(dir, bytes), Csv::Options());
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0), QStringLiteral("1:a|b"));
        QVERIFY2(records.at(1).startsWith(QStringLiteral("2:!The row is longer than")), qPrintable(records.at(1)));
        QCOMPARE(records.at(2), QStringLiteral("3:c|d"));
    }

    void sniff_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("utf8");
        // Each row gives the expected fault. Where the fault is empty, the row also gives the
        // separator and whether UTF-8 was detected.
        QTest::newRow("comma") << QByteArray("a,b,c\n1,2,3\n") << "" << "," << true;
        // Expecting the semicolon here shows that the decimal commas in 1,50 and 2,75 do not
        // decide the separator.
        QTest::newRow("semicolon with decimal commas")
            << QByteArray("name;price\nx;1,50\ny;2,75\n") << "" << ";" << true;
        QTest::newRow("tab") << QByteArray("a\tb\n1\t2\n") << "" << "\t" << true;
        QTest::newRow("quoted commas do not count")
            << QByteArray("\"a,b,c\";d\n\"e,f\";g\n") << "" << ";" << true;
        // When the file contains no separator at all, the comma is expected.
        QTest::newRow("one column") << QByteArray("name\nx\n") << "" << "," << true;
        // Bytes that are not valid UTF-8 are read without a fault, but with an encoding other than
        // UTF-8.
        QTest::newRow("8-bit text") << QByteArray("caf\xE9,\x80 5\n") << "" << "," << false;
        QTest::newRow("empty") << QByteArray() << "The file is empty." << "," << true;
        QTest::newRow("binary") << QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000001000000010080600000000")
                                << "The file is not a text file. Choose a CSV file." << "," << true;
        QTest::newRow("workbook") << QByteArray("PK\x03\x04\x14\0\x06\0", 8)
                                  << "This is a workbook or other packed file, not a CSV file. Save it as CSV first."
                                  << "," << true;
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE" "a\0,\0b\0", 8)
                                << "The file is saved as UTF-16. Save it as CSV in UTF-8 and choose it again." << ","
                                << true;
    }
    void sniff()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fault);
        QFETCH(QString, separator);
        QFETCH(bool, utf8);
        const Csv::Sniffed s = Csv::sniff(writeBytes(dir, bytes));
        QCOMPARE(s.fault, fault);
        // After a fault, the separator and encoding are not compared.
        if (!fault.isEmpty())
            return;
        QCOMPARE(QString(s.separator), separator);
        QCOMPARE(s.encoding == Csv::Encoding::Utf8, utf8);
    }

    // The expected text holds only where the test system's 8-bit encoding maps these two bytes to
    // the characters shown.
    void eightBitTextReadsInTheRegionsEncoding()
    {
        Csv::Options o;
        o.encoding = Csv::Encoding::Local8Bit;
        QCOMPARE(readAll(writeBytes(dir, QByteArray("caf\xE9,\x80 5\n")), o),
                 QStringList{QString::fromUtf8("1:café|€ 5")});
    }

    // A file of 2 GB is refused by its size: nothing of it is read.
    void hugeFileIsRefusedBeforeReading()
    {
        const QString path = dir.filePath(QStringLiteral("huge.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // qint64(2) << 30 is 2147483648 bytes. Resizing creates the file without writing data, and
        // where the file system cannot do that the test is skipped rather than failed.
        if (!f.resize(qint64(2) << 30))
            QSKIP("the file system holds no sparse file of 2 GB");
        f.close();
        QCOMPARE(Csv::sniff(path).fault,
                 QStringLiteral("The file is larger than 1 GB. Split it into smaller files and import each."));
        // The reader refuses such a file on opening, with the same message that sniff gives.
        QCOMPARE(Csv::Reader(path, Csv::Options()).openFault(), Csv::sniff(path).fault);
        // The large file is removed at once instead of waiting for the temporary folder to go.
        QFile::remove(path);
    }
};

TAVREL_TEST(CsvReaderTest)
#include "tst_csvreader.moc"
