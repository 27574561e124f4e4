// The blocks of the page header (company, contact, company number; customer, delivery,
// discount) each keep to their own room, whatever the length of the names and the width
// of the margins: long names wrap, and nothing is printed over the next block.
#include "PdfTestSupport.h"
#include "PrintTestSupport.h"
#include "common/TestRegistry.h"
#include "platform/MessageService.h"
#include "printing/InvoiceDocument.h"
#include "printing/PdfOutput.h"
#include "printing/SessionPrinter.h"
#include "printing/StatementDocument.h"
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

using PrintTest::Page;
using Text = RecordingSurface::Text;

namespace {
AddressRecord fullAddress(const QString& contact)
{
    AddressRecord a;
    a.AddressLine1 = QStringLiteral("Unit 12, Harbourside Business Park");
    a.AddressLine2 = QStringLiteral("140 Wharf Street West");
    a.City = QStringLiteral("Port Macquarie");
    a.State = QStringLiteral("NSW");
    a.Postcode = QStringLiteral("2444");
    a.Country = QStringLiteral("Australia");
    a.ContactName = contact;
    a.PhoneNumber = QStringLiteral("(02) 6555 0199");
    a.FaxNumber = QStringLiteral("(02) 6555 0198");
    a.Email = QStringLiteral("accounts@harboursideprintdesign.com.au");
    return a;
}

DocumentParties parties(const QString& name)
{
    CompanyDetails.CompanyName = name;
    CompanyDetails.CompanyNumber = QStringLiteral("ABN 53 004 085 616");
    DocumentParties p;
    p.customer.CustomerName = name;
    p.customer.PaymentTerm = QStringLiteral("Net 30 days from the end of the invoice month");
    p.companyAddress = fullAddress(name);
    p.billingAddress = fullAddress(name);
    p.shippingAddress = fullAddress(name);
    return p;
}

double widthOf(const Text& t)
{
    return double(t.text.toUcs4().size()) * t.pointSize * 10;
}

// Where each printed text of the header is allowed to reach: the start of the next block
// to its right (the right margin for the last), and the foot of its band.
void checkBlocks(const Page& p)
{
    const PrintEngine& e = p.engine;
    const double col35 = e.ColumnX(35);
    const double col75 = e.ColumnX(75);
    const double rightMargin = p.surface.ScaleWidth() - double(e.PrinterRightMargin);
    const double boxTop = double(e.CustomerTop - 100);
    const double boxFoot = boxTop + 1700;
    int checked = 0;
    for (const Text& t : p.surface.texts) {
        if (t.page != 1 || t.y < e.HeaderTop || t.y >= e.DetailTop)
            continue;
        const double reach = t.x < col35 ? col35 : t.x < col75 ? col75 : rightMargin;
        const double foot = t.y < boxTop ? boxTop : boxFoot;
        QVERIFY2(t.x + widthOf(t) <= reach,
                 qPrintable(QStringLiteral("\"%1\" at %2 ends at %3, past %4").arg(t.text).arg(t.x).arg(t.x + widthOf(t)).arg(reach)));
        QVERIFY2(t.y + t.pointSize * 24 <= foot,
                 qPrintable(QStringLiteral("\"%1\" at y %2 reaches below %3").arg(t.text).arg(t.y).arg(foot)));
        ++checked;
    }
    QVERIFY(checked > 20);
}

// The characters printed in one band (company or customer) left of column 35, joined.
QString leftBlockText(const Page& p, bool customerBand)
{
    const PrintEngine& e = p.engine;
    QString joined;
    for (const Text& t : p.surface.texts) {
        const bool inBand = customerBand ? (t.y >= e.CustomerTop && t.y < e.DetailTop)
                                         : (t.y >= e.HeaderTop && t.y < e.CustomerTop - 100);
        if (t.page == 1 && inBand && t.x < e.ColumnX(35))
            joined += t.text;
    }
    return joined;
}
}

// The words of the first page of a PDF with their boxes in points, as pdftotext reads them.
QList<QPair<QString, QRectF>> pdfWords(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                          QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<QPair<QString, QRectF>> words;
    auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

class TestHeaderBlocks : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        msgs = std::make_unique<ScopedScriptedMessages>();
        PrintTest::setUpSettings();
        PrintSettings.PrintLogo = 1;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void cleanup() { msgs.reset(); }

    void namesStayInTheirBlocks_data()
    {
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<double>("margin");   // centimetres, left and right
        QTest::addColumn<QString>("name");
        const QString wide = QString(50, QLatin1Char('W'));
        const QString harbourside = QStringLiteral("Harbourside Print & Design");
        for (const bool invoice : {true, false}) {
            const char* doc = invoice ? "invoice" : "statement";
            QTest::addRow("%s, 50 W, 1 cm", doc) << invoice << 1.0 << wide;
            QTest::addRow("%s, 50 W, 5 cm", doc) << invoice << 5.0 << wide;
            QTest::addRow("%s, Harbourside, 5 cm", doc) << invoice << 5.0 << harbourside;
        }
    }

    void namesStayInTheirBlocks()
    {
        QFETCH(bool, invoice);
        QFETCH(double, margin);
        QFETCH(QString, name);
        CompanyDetails.LeftMargin = CompanyDetails.RightMargin = margin;
        Page p;
        if (invoice) {
            InvoiceDocumentData d;
            d.parties = parties(name);
            d.invoice.InvoiceNumber = 1042;
            d.invoice.Discount = 5;
            d.lines.push_back({QStringLiteral("Brochures"), 1, 10, true, 10});
            InvoiceDocumentLayout(p.engine, d);
        } else {
            StatementDocumentData d;
            d.parties = parties(name);
            StatementDocumentLayout(p.engine, d);
        }
        checkBlocks(p);
        if (QTest::currentTestFailed())
            return;
        // The names are printed whole, wrapped, each in its own block.
        const QString unspaced = QString(name).remove(QLatin1Char(' '));
        for (const bool customerBand : {false, true}) {
            const QString printed = leftBlockText(p, customerBand);
            QVERIFY2(QString(printed).remove(QLatin1Char(' ')).startsWith(unspaced), qPrintable(printed));
        }
        QVERIFY(p.surface.find(QStringLiteral("Contact: ")));
        QVERIFY(p.surface.find(QStringLiteral("Deliver to: ")));
        QVERIFY(msgs->shown.isEmpty());
    }

    // The same in real fonts, in the PDF a user saves: no word of the header reaches into
    // the next block. (With TAVREL_TEST_SHOTS set the files are kept to look at.)
    void namesStayInTheirBlocksInThePdf_data()
    {
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<double>("margin");
        for (const bool invoice : {true, false}) {
            const char* doc = invoice ? "invoice" : "statement";
            QTest::addRow("%s, 1 cm", doc) << invoice << 1.0;
            QTest::addRow("%s, 5 cm", doc) << invoice << 5.0;
        }
    }

    void namesStayInTheirBlocksInThePdf()
    {
        QFETCH(bool, invoice);
        QFETCH(double, margin);
        PrintTest::useRealFonts();
        CompanyDetails.LeftMargin = CompanyDetails.RightMargin = margin;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("header.pdf"));
        const DocumentParties who = parties(QString(50, QLatin1Char('W')));
        QList<double> limits;   // points: column 35, column 75, right margin, box top, box foot
        QVERIFY(PdfWrite(path, QStringLiteral("Header"), [&](PrintEngine& e) {
            if (invoice) {
                InvoiceDocumentData d;
                d.parties = who;
                d.invoice.Discount = 5;
                InvoiceDocumentLayout(e, d);
            } else {
                StatementDocumentData d;
                d.parties = who;
                StatementDocumentLayout(e, d);
            }
            for (const double twips : {e.ColumnX(35), e.ColumnX(75), e.out.ScaleWidth() - double(e.PrinterRightMargin),
                                       double(e.HeaderTop), double(e.CustomerTop - 100), double(e.CustomerTop + 1600),
                                       double(e.DetailTop)})
                limits << twips / 20;
        }));
        PrintTest::keepForLooking(path, QStringLiteral("Header %1 %2 cm.pdf").arg(invoice ? "invoice" : "statement").arg(margin));
        const QPointF inset(SessionPrinter::pageFrame().inset.left(), SessionPrinter::pageFrame().inset.top());
        int checked = 0;
        for (const auto& [text, box] : pdfWords(path)) {
            // The file rounds positions to its resolution: a point either way is the same place.
            const QRectF b = box.translated(-inset);
            if (b.top() < limits[3] - 1 || b.top() >= limits[6] - 1)
                continue;
            const double left = b.left() + 1;
            const double reach = left < limits[0] ? limits[0] : left < limits[1] ? limits[1] : limits[2];
            const double foot = b.top() < limits[4] ? limits[4] : limits[5];
            QVERIFY2(b.right() <= reach + 0.5, qPrintable(QStringLiteral("%1 ends at %2, past %3").arg(text).arg(b.right()).arg(reach)));
            QVERIFY2(b.bottom() <= foot + 0.5, qPrintable(QStringLiteral("%1 reaches %2, below %3").arg(text).arg(b.bottom()).arg(foot)));
            ++checked;
        }
        QVERIFY(checked > 20);
    }

    // A run of statements heads every page of every statement with the logo: a missing
    // logo is said once for the run, which prints on without it.
    void missingLogoToldOncePerRun()
    {
        QTemporaryDir dir;
        CompanyDetails.LogoPath = dir.filePath(QStringLiteral("gone.png"));
        Page p;
        StatementDocumentData d;
        d.parties = parties(QStringLiteral("Harbourside Print & Design"));
        for (int i = 0; i < 60; ++i)   // two pages each
            d.rows.push_back({});
        for (int statement = 0; statement < 3; ++statement) {
            if (statement > 0)
                p.surface.NewPage();
            StatementDocumentLayout(p.engine, d);
        }
        QVERIFY(p.surface.page >= 6);
        QCOMPARE(p.surface.textsOf().count(QStringLiteral("Total Due:")), 3);
        QVERIFY(p.surface.pictures.empty());
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Can't find logo : ") + CompanyDetails.LogoPath});
    }
};

TAVREL_TEST(TestHeaderBlocks)
#include "tst_headerblocks.moc"
