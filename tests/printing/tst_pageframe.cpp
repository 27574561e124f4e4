// One page for every output: the preview, Save as PDF (and so e-mail) and the printer (here
// a file chosen as the printer) lay the document out on the same paper and printed area,
// so the file shows what the preview showed and what the paper will.
#include "PdfTestSupport.h"
#include "PrintTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "payments/StatementRun.h"
#include "platform/MessageService.h"
#include "printing/PageFrame.h"
#include "printing/PrintService.h"
#include "printing/SessionPrinter.h"
#include "shell/Errors.h"
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {
constexpr double kPointsPerMm = 72 / 25.4;

struct PdfWord
{
    QSizeF page;     // points
    QRectF box;      // points, from the page's top left
};

// The first page's size and where the word stands on it, as pdftotext reads the file.
PdfWord wordIn(const QString& path, const QString& word)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                          QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    PdfWord found;
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"")).match(html);
    if (page.hasMatch())
        found.page = QSizeF(page.captured(1).toDouble(), page.captured(2).toDouble());
    const QRegularExpressionMatch w = QRegularExpression(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">%1</word>")
            .arg(QRegularExpression::escape(word))).match(html);
    if (w.hasMatch())
        found.box = QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                           QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()));
    return found;
}

bool near(double a, double b, double within)
{
    return qAbs(a - b) <= within;
}
}

class TestPageFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        PrintTest::setUpForPaper();
        SessionPrinter::reset();
        const QString db = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("sample.tvl"));
        CompanyDatabase::install(CompanyDatabase::open(db));
        QVERIFY(CompanyDetailsRead(*CompanyDb, CompanyDetails));
        CompanyDetails.LeftMargin = CompanyDetails.RightMargin = 1;
    }

    void cleanup()
    {
        SessionPrinter::reset();
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // A printer that answers keeps its own printable area; a file or no printer at all
    // gets the standard 5 mm on each side.
    void insetOfThePrinter_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QMarginsF>("expected");
        const double mm5 = 5 * kPointsPerMm;
        QTest::newRow("printer") << true << QMarginsF(18, 12, 18, 24);
        QTest::newRow("file or none") << false << QMarginsF(mm5, mm5, mm5, mm5);
    }

    void insetOfThePrinter()
    {
        QFETCH(bool, answers);
        QFETCH(QMarginsF, expected);
        const QPageLayout printer(QPageSize(QPageSize::Legal), QPageLayout::Portrait, QMarginsF(18, 12, 18, 24));
        const PageFrame frame = PageFrame::of(printer, answers);
        QCOMPARE(frame.paper.id(), QPageSize::Legal);
        QCOMPARE(frame.inset, expected);
        QCOMPARE(frame.areaTwips(), QRectF(expected.left() * 20, expected.top() * 20,
                                           (612 - expected.left() - expected.right()) * 20,
                                           (1008 - expected.top() - expected.bottom()) * 20));
    }

    // The statement's title ends flush with the right margin of the printed area, in the
    // saved PDF and in the file the printer wrote alike, on the paper chosen for it; the
    // preview shows that paper with the printed area where it lies on it.
    void onePageEverywhere_data()
    {
        QTest::addColumn<bool>("filePrinter");
        QTest::newRow("no printer") << false;
        QTest::newRow("a file as the printer, A5") << true;
    }

    void onePageEverywhere()
    {
        QFETCH(bool, filePrinter);
        const std::vector<long> customers = UnbalancedCustomers();
        QVERIFY(!customers.empty());
        const PrintRequest request = PrintRequest::of(PrintRequest::Statement, {customers.front()});
        const QString printed = dir->filePath(QStringLiteral("printed.pdf"));
        if (filePrinter) {
            QPrinter& printer = SessionPrinter::printer();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            printer.setPageSize(QPageSize(QPageSize::A5));
            SessionPrinter::choose();
        }
        const PageFrame frame = SessionPrinter::pageFrame();
        QCOMPARE(frame.paper.id(), filePrinter ? QPageSize::A5 : QPageSize::Letter);
        QCOMPARE(frame.inset, PageFrame::standardInset());

        QStringList files{dir->filePath(QStringLiteral("saved.pdf"))};
        QVERIFY(PrintService::PdfSave(request, files.first(), QStringLiteral("Statement")));
        if (filePrinter) {
            QVERIFY(PrintService::PrintToPrinter(request));
            files << printed;
        }
        const QSizeF paper = frame.paper.size(QPageSize::Point);
        const double rightEdge = paper.width() - 5 * kPointsPerMm - MarginTwips(1) / 20.0;
        QRectF first;
        for (const QString& file : files) {
            PrintTest::keepForLooking(file, QFileInfo(file).fileName());
            const PdfWord title = wordIn(file, QStringLiteral("STATEMENT"));
            QVERIFY2(near(title.page.width(), paper.width(), 0.5) && near(title.page.height(), paper.height(), 0.5),
                     qPrintable(file));
            QVERIFY2(near(title.box.right(), rightEdge, 1.5),
                     qPrintable(QStringLiteral("%1: ends at %2, the margin is at %3").arg(file).arg(title.box.right()).arg(rightEdge)));
            if (first.isNull())
                first = title.box;
            QVERIFY(near(title.box.left(), first.left(), 0.2) && near(title.box.top(), first.top(), 0.2));
        }

        const PagePictures pages = PrintService::PreviewRecord(request, nullptr);
        QCOMPARE(pages.paper, frame.paperTwips());
        QCOMPARE(pages.origin, frame.areaTwips().topLeft());
        QCOMPARE(pages.area, frame.areaTwips().size());
    }
};

TAVREL_TEST(TestPageFrame)
#include "tst_pageframe.moc"
