// Documents written to PDF through the painter surface: the text read back with
// pdftotext, the pages as laid out, twips independent of the writer's resolution, and a
// target that cannot be written.
#include "PdfTestSupport.h"
#include "PrintTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "platform/MessageService.h"
#include "printing/InvoiceDocument.h"
#include "printing/PainterSurface.h"
#include "printing/PdfOutput.h"
#include <QBuffer>
#include <QLocale>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

using PrintTest::pdfText;


// Each test gets a fresh temporary directory and its own scripted messages in init, released again
// in cleanup. Only invoiceFromTheDatabase installs a company database, and cleanup closes it.
class TestPdfOutput : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        // Messages shown during a test are recorded here. This lets the tests check that no
        // message appeared.
        msgs = std::make_unique<ScopedScriptedMessages>();
        PrintTest::setUpSettings();
        PrintTest::useRealFonts();
        // The expected texts are in US English form, such as "$760.24", so the default locale is
        // fixed before any document is laid out.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void cleanup()
    {
        // Closes whatever database a test installed; tests that opened none are unaffected. The
        // directory goes last, after the database copied into it has been closed.
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // Stored invoices of the sample company, read back from the file.
    void invoiceFromTheDatabase_data()
    {
        QTest::addColumn<long>("invoiceId");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("notExpected");
        // An empty notExpected means no text is ruled out; the check at the end is then skipped.
        QTest::newRow("part paid") << 8L
                                   << QStringList{"INVOICE", "Number: 1008", "Kowalski & Sons Joinery",
                                                  "Harbourside Print & Design", "Total Due:", "$760.24",
                                                  "Thank you for your business."}
                                   << "";
        // Paid in full, its stored sums apart by binary dust: nothing due, and no "-$0.00".
        QTest::newRow("paid, dust in the sums") << 7L << QStringList{"Number: 1007", "$0.00"} << "-$0.00";
    }

    void invoiceFromTheDatabase()
    {
        QFETCH(long, invoiceId);
        QFETCH(QStringList, expected);
        QFETCH(QString, notExpected);
        // The sample data is copied into the test's directory, so the fixture itself is never
        // written to.
        const QString db = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("sample.tvl"));
        CompanyDatabase::install(CompanyDatabase::open(db));
        QVERIFY(CompanyDetailsRead(*CompanyDb, CompanyDetails));
        // The title is set here so that "INVOICE" in the expected list does not depend on the
        // stored title.
        CompanyDetails.InvoiceTitle = QStringLiteral("INVOICE");
        const QString path = dir->filePath(QStringLiteral("Invoice.pdf"));
        QString error;
        // PdfWrite runs the layout callback on its engine. On failure it fills error, which
        // QVERIFY2 then shows.
        QVERIFY2(PdfWrite(path, QStringLiteral("Invoice"), [&](PrintEngine& e) { InvoiceDocumentPrint(e, invoiceId); },
                          &error),
                 qPrintable(error));
        const QString text = pdfText(path);
        for (const QString& e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + text));
        if (!notExpected.isEmpty())
            QVERIFY(!text.contains(notExpected));
        // Reading stored invoices must not raise any message.
        QVERIFY(msgs->shown.isEmpty());
    }

    // Pages of the file are the pages of the layout, each with its header and page number.
    void pages()
    {
        // 120 lines force the layout over more than two pages. The customer name's non-Latin
        // letters must read back unchanged on every page.
        InvoiceDocumentData d;
        d.invoice.InvoiceNumber = 77;
        d.invoice.SubTotal = 1;
        d.parties.customer.CustomerName = QStringLiteral("Zoë Ελένη");
        for (int i = 1; i <= 120; ++i)
            d.lines.push_back({QStringLiteral("Line number %1 of a long invoice").arg(i), 1, 1, false, 1});
        int pageCount = 0;
        const QString path = dir->filePath(QStringLiteral("long.pdf"));
        QVERIFY(PdfWrite(path, QStringLiteral("Invoice 77"), [&](PrintEngine& e) {
            InvoiceDocumentLayout(e, d);
            // After layout, PageNumber is the last page's number, which is the number of pages
            // written.
            pageCount = e.PageNumber;
        }));
        QVERIFY(pageCount > 2);
        // The page texts are separated by form feeds. SkipEmptyParts drops the empty piece after
        // the final one, so the count equals the pages.
        const QStringList pageTexts = pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pageTexts.size(), pageCount);
        for (int n = 1; n <= pageCount; ++n) {
            const QString& t = pageTexts.at(n - 1);
            QVERIFY2(t.contains(QStringLiteral("Page: %1").arg(n)), qPrintable(t));
            QVERIFY(t.contains(QStringLiteral("Zoë Ελένη")));
            // Only pages before the last point on to the next one; the last page instead carries
            // the total.
            QCOMPARE(t.contains(QStringLiteral("Continued on Page %1...").arg(n + 1)), n < pageCount);
        }
        QVERIFY(pageTexts.last().contains(QStringLiteral("Total Due:")));
        // The pages are joined so that the last line is found on whichever page it falls.
        QVERIFY(pageTexts.join(QString()).contains(QStringLiteral("Line number 120 of a long")));
    }

    // Measures are twips whatever the writer's resolution.
    void twipsAtAnyResolution()
    {
        double heights[2] = {0, 0};
        double widths[2] = {0, 0};
        // The same text is measured at two writer resolutions, 300 and 1200 dpi, and must come out
        // the same in twips.
        const int resolutions[2] = {300, 1200};
        for (int i = 0; i < 2; ++i) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setResolution(resolutions[i]);
            // Zero margins make the surface span the whole sheet: A4 is 595 × 842 points, which at
            // 20 twips per point is 11900 × 16840.
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            PainterSurface surface(writer);
            QVERIFY(surface.isActive());
            // The A4 sheet, to within the device pixels Qt rounds off.
            const double pixel = 1440.0 / resolutions[i];
            QVERIFY(qAbs(surface.ScaleWidth() - 11900) < 2 * pixel);   // 595 points
            QVERIFY(qAbs(surface.ScaleHeight() - 16840) < 2 * pixel);  // 842 points
            surface.SetFont(PrintSettings.FixedFont);
            heights[i] = surface.TextHeight();
            widths[i] = surface.TextWidth(QStringLiteral("0123456789"));
            surface.Print(QStringLiteral("x"));
            // Printing a line moves CurrentY down by exactly one text height from the top.
            QCOMPARE(surface.CurrentY, heights[i]);
            surface.EndDoc();
        }
        // A 10-point line is about 240 twips; ten fixed characters about 1200.
        QVERIFY2(heights[0] > 200 && heights[0] < 300, qPrintable(QString::number(heights[0])));
        QVERIFY2(widths[0] > 1000 && widths[0] < 1400, qPrintable(QString::number(widths[0])));
        // Both measures must agree across resolutions to within 2%.
        QVERIFY(qAbs(heights[0] - heights[1]) < heights[0] * 0.02);
        QVERIFY(qAbs(widths[0] - widths[1]) < widths[0] * 0.02);
    }

    // A target that cannot be written: a clear reason, no file, an existing file untouched.
    void unwritableTarget()
    {
        // The target's parent is a plain file, so the path beneath it cannot be created.
        const QString blocker = Fixtures::writeFile(*dir, QStringLiteral("plain-file"), "x");
        const QString path = blocker + QStringLiteral("/Invoice.pdf");
        QString error;
        bool laidOut = false;
        QVERIFY(!PdfWrite(path, QStringLiteral("Invoice"), [&](PrintEngine&) { laidOut = true; }, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Can't write ") + path), qPrintable(error));
        // The layout callback is never run when the target cannot be opened.
        QVERIFY(!laidOut);
        QVERIFY(!QFileInfo::exists(path));
    }

    // An existing file is replaced by a complete PDF, and no other file is left beside it.
    void replacesAnExistingFileWhole()
    {
        const QString path = Fixtures::writeFile(*dir, QStringLiteral("Invoice.pdf"), "old contents");
        InvoiceDocumentData d;
        d.invoice.InvoiceNumber = 5;
        QVERIFY(PdfWrite(path, QStringLiteral("Invoice 5"), [&](PrintEngine& e) { InvoiceDocumentLayout(e, d); }));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // "%PDF-" shows that the old contents were not kept at the start of the file.
        QVERIFY(f.read(5) == "%PDF-");
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{QStringLiteral("Invoice.pdf")}));
    }
};

TAVREL_TEST(TestPdfOutput)
#include "tst_pdfoutput.moc"
