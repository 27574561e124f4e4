// The invoice laid out on a recording surface: header blocks, title, discount and payment
// term, line columns with the whole text wrapped, totals at the foot of the last page and
// page breaks with the continuation text and the header again.
#include "PrintTestSupport.h"
#include "common/TestRegistry.h"
#include "platform/AppError.h"
#include "platform/MessageService.h"
#include "printing/InvoiceDocument.h"
#include <QImage>
#include <QLocale>
#include <QtTest>
#include <memory>

using PrintTest::kFixed;
using PrintTest::kNormal;
using PrintTest::Page;
using PrintTest::at;
using Text = RecordingSurface::Text;

namespace {
// Margins 1 cm: 567 twips; 11000 twips wide: a column unit of 99.
constexpr double kLeft = 567;
// Column n of the 100-unit grid lies at kLeft + n * 99, so column 35 is 4032 twips and column 75
// is 7992; later checks build columns 55, 68, 70 and 80 the same way.
constexpr double kCol35 = 567 + 35 * 99;
constexpr double kCol75 = 567 + 75 * 99;
constexpr double kPageTop = 567;
// The header, customer and detail blocks sit at fixed offsets below the top margin: 2567, 4167 and
// 6167 twips with the 567 margin.
constexpr double kHeaderTop = kPageTop + 2000;
constexpr double kCustomerTop = kPageTop + 3600;
constexpr double kDetailTop = kPageTop + 5600;
// The line height is the point size times 24 twips, so 10 points give 240, 12 give 288, and the
// 22-point title gives 528.
constexpr double kLine = 240;      // a 10-point line
constexpr double kLarge = 288;     // a 12-point line

InvoiceLineRecord line(const QString& text, double quantity = 2, double price = 25, bool taxable = true)
{
    return {text, quantity, price, taxable, quantity * price};
}

// Writes the shared CompanyDetails before building the data, so every layout after this call uses
// these titles, tax heading and messages.
InvoiceDocumentData sample(int lineCount = 2)
{
    CompanyDetails.CompanyName = QStringLiteral("ACME Pty Ltd");
    CompanyDetails.CompanyNumber = QStringLiteral("ABN 12 345");
    CompanyDetails.InvoiceTitle = QStringLiteral("INVOICE");
    CompanyDetails.CreditTitle = QStringLiteral("CREDIT");
    CompanyDetails.TaxHeading = QStringLiteral("GST");
    CompanyDetails.InvoiceMsgLine1 = QStringLiteral("Thank you");
    CompanyDetails.InvoiceMsgLine2 = QStringLiteral("Pay within 30 days");
    CompanyDetails.InvoiceMsgLine3 = QStringLiteral("BSB 000-000");

    InvoiceDocumentData d;
    d.invoice.InvoiceNumber = 1042;
    d.invoice.InvoiceDate = QDate(2026, 3, 1);
    d.invoice.TaxRate = 10;
    // The totals are set directly and are not summed from the lines: 100 + 10 and 110 less 30 paid
    // give the $80.00 due that the totals check expects.
    d.invoice.SubTotal = 100;
    d.invoice.TaxTotal = 10;
    d.invoice.GrandTotal = 110;
    d.invoice.TotalPayments = 30;
    for (int i = 1; i <= lineCount; ++i)
        d.lines.push_back(line(QStringLiteral("Item %1").arg(i)));

    d.parties.customer.CustomerName = QStringLiteral("Zoë Ελένη 山田");
    d.parties.customer.PaymentTerm = QStringLiteral("30 days net");
    // The company address has no phone number, so pageHeader expects no "Phone: " label.
    AddressRecord company;
    company.AddressLine1 = QStringLiteral("9 Works Rd");
    company.City = QStringLiteral("Sydney");
    company.ContactName = QStringLiteral("Ann");
    company.FaxNumber = QStringLiteral("02 9999");
    d.parties.companyAddress = company;
    // The billing address has no state and an empty second line, so its postcode prints alone and
    // no blank row is left.
    AddressRecord billing;
    billing.AddressLine1 = QStringLiteral("1 High St");
    billing.City = QStringLiteral("Springfield");
    billing.Postcode = QStringLiteral("2000");
    billing.Country = QStringLiteral("Australia");
    d.parties.billingAddress = billing;
    // The shipping address has no city, so the state and postcode share one row ("NSW 2001") right
    // after "Pier Rd".
    AddressRecord shipping;
    shipping.AddressLine1 = QStringLiteral("Dock 4");
    shipping.AddressLine2 = QStringLiteral("Pier Rd");
    shipping.State = QStringLiteral("NSW");
    shipping.Postcode = QStringLiteral("2001");
    d.parties.shippingAddress = shipping;
    return d;
}
}

// Each slot lays out a fresh Page and checks the recorded texts, rectangles and pictures by exact
// twip position, font family and page.
class TestInvoiceDocument : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        // Created anew for each test, so msgs->shown and prompts() hold only the messages of that
        // test.
        msgs = std::make_unique<ScopedScriptedMessages>();
        PrintTest::setUpSettings();
        // The expected date "3/1/26" and the "$" amounts depend on this locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void cleanup() { msgs.reset(); }

    void pageHeader()
    {
        Page p;
        InvoiceDocumentLayout(p.engine, sample());
        const RecordingSurface& s = p.surface;

        // Title block at the top right, the title in 22 points.
        QCOMPARE(at(s.find(QStringLiteral("INVOICE"))), at(QStringLiteral("INVOICE"), kCol75, kPageTop));
        QCOMPARE(s.find(QStringLiteral("INVOICE"))->pointSize, 22.0);
        // The number and page line sits one 22-point line (22 × 24 = 528 twips) under the title.
        QCOMPARE(at(s.find(QStringLiteral("Number: 1042    Page: 1"))),
                 at(QStringLiteral("Number: 1042    Page: 1"), kCol75, kPageTop + 22 * 24));
        // Matched by substring because the date is part of a longer printed text.
        QVERIFY(s.findContaining(QStringLiteral("Date: 3/1/26")));

        // Company block: the name enlarged, its address under it, the contact block beside
        // it with the values lined up after "Contact: ", the company number at the right.
        const Text* name = s.find(QStringLiteral("ACME Pty Ltd"));
        QCOMPARE(at(name), at(QStringLiteral("ACME Pty Ltd"), kLeft, kHeaderTop));
        QCOMPARE(name->pointSize, 12.0);
        // The address starts one 12-point line below the enlarged name, at 2567 + 288 = 2855; each
        // following row is one 10-point line lower.
        QCOMPARE(at(s.find(QStringLiteral("9 Works Rd"))), at(QStringLiteral("9 Works Rd"), kLeft, kHeaderTop + kLarge));
        QCOMPARE(at(s.find(QStringLiteral("Sydney"))), at(QStringLiteral("Sydney"), kLeft, kHeaderTop + kLarge + kLine));
        QCOMPARE(at(s.find(QStringLiteral("Contact: "))), at(QStringLiteral("Contact: "), kCol35, kHeaderTop));
        // The values start 900 twips right of the label column, so the "Contact: " and "Fax:  "
        // values line up.
        QCOMPARE(at(s.find(QStringLiteral("Ann"))), at(QStringLiteral("Ann"), kCol35 + 900, kHeaderTop));
        QCOMPARE(at(s.find(QStringLiteral("Fax:  "))), at(QStringLiteral("Fax:  "), kCol35, kHeaderTop + kLine));
        QCOMPARE(at(s.find(QStringLiteral("02 9999"))), at(QStringLiteral("02 9999"), kCol35 + 900, kHeaderTop + kLine));
        QVERIFY(!s.find(QStringLiteral("Phone: ")));
        QCOMPARE(at(s.find(QStringLiteral("ABN 12 345"))), at(QStringLiteral("ABN 12 345"), kCol75, kHeaderTop));

        // Customer block, with non-Latin letters as they are; empty address lines leave
        // no gap, and a postcode without state stands alone.
        const Text* customer = s.find(QStringLiteral("Zoë Ελένη 山田"));
        QCOMPARE(at(customer), at(QStringLiteral("Zoë Ελένη 山田"), kLeft, kCustomerTop));
        QCOMPARE(customer->pointSize, 12.0);
        // The billing rows start under the 12-point customer name, at 4167 + 288 = 4455, and step
        // by 240 with no gaps for the empty fields.
        const double billingTop = kCustomerTop + kLarge;
        const QStringList billing = {QStringLiteral("1 High St"), QStringLiteral("Springfield"), QStringLiteral("2000"),
                                     QStringLiteral("Australia")};
        for (int i = 0; i < billing.size(); ++i)
            QCOMPARE(at(s.find(billing[i])), at(billing[i], kLeft, billingTop + i * kLine));
        QCOMPARE(at(s.find(QStringLiteral("Deliver to: "))), at(QStringLiteral("Deliver to: "), kCol35, kCustomerTop));
        const QStringList shipping = {QStringLiteral("Dock 4"), QStringLiteral("Pier Rd"), QStringLiteral("NSW 2001")};
        for (int i = 0; i < shipping.size(); ++i)
            QCOMPARE(at(s.find(shipping[i])), at(shipping[i], kCol35, kCustomerTop + (i + 1) * kLine));

        // Column headings in the fixed font.
        const Text* product = s.find(QStringLiteral("PRODUCT/SERVICE"));
        QCOMPARE(at(product), at(QStringLiteral("PRODUCT/SERVICE"), kLeft, kDetailTop));
        QCOMPARE(product->family, kFixed);
        QCOMPARE(at(s.find(QStringLiteral("  QUANTITY"))), at(QStringLiteral("  QUANTITY"), kCol35, kDetailTop));
        // The tax heading is right-justified to six characters at column 70 (7497 twips).
        QCOMPARE(at(s.find(QStringLiteral("   GST"))), at(QStringLiteral("   GST"), kLeft + 70 * 99, kDetailTop));
        QVERIFY(msgs->shown.isEmpty());
    }

    // A customer without addresses: the blocks are left out, nothing else moves.
    void missingAddresses()
    {
        InvoiceDocumentData d = sample();
        d.parties.companyAddress.reset();
        d.parties.billingAddress.reset();
        d.parties.shippingAddress.reset();
        Page p;
        InvoiceDocumentLayout(p.engine, d);
        QVERIFY(!p.surface.find(QStringLiteral("Deliver to: ")));
        QVERIFY(!p.surface.find(QStringLiteral("Contact: ")));
        // With the address blocks gone, the company number and the first line keep the positions
        // they have in pageHeader.
        QCOMPARE(p.surface.find(QStringLiteral("ABN 12 345"))->y, kHeaderTop);
        QCOMPARE(p.surface.find(QStringLiteral("Item 1"))->y, kDetailTop + kLine);
    }

    void title_data()
    {
        QTest::addColumn<double>("grandTotal");
        QTest::addColumn<QString>("title");
        QTest::newRow("invoice") << 110.0 << "INVOICE";
        // A grand total of zero still counts as an invoice; only a negative total selects the
        // credit title.
        QTest::newRow("nothing to pay") << 0.0 << "INVOICE";
        QTest::newRow("credit note") << -5.5 << "CREDIT";
    }

    void title()
    {
        QFETCH(double, grandTotal);
        QFETCH(QString, title);
        InvoiceDocumentData d = sample();
        d.invoice.GrandTotal = grandTotal;
        Page p;
        InvoiceDocumentLayout(p.engine, d);
        // Only one of the two titles may appear, so the other one must be absent.
        const QString other = title == QLatin1String("CREDIT") ? QStringLiteral("INVOICE") : QStringLiteral("CREDIT");
        QCOMPARE(at(p.surface.find(title)), at(title, kCol75, kPageTop));
        QVERIFY(!p.surface.find(other));
    }

    void discountAndTerm_data()
    {
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("discountLine");   // empty: neither line
        // Whole percentages print without decimals and fractions keep theirs, as the 5 and 2.5
        // rows show.
        QTest::newRow("5 %") << 5.0 << "Discount: 5%";
        QTest::newRow("2.5 %") << 2.5 << "Discount: 2.5%";
        // A zero discount hides both the discount line and the payment term.
        QTest::newRow("none") << 0.0 << "";
    }

    void discountAndTerm()
    {
        QFETCH(double, discount);
        QFETCH(QString, discountLine);
        InvoiceDocumentData d = sample();
        d.invoice.Discount = discount;
        Page p;
        InvoiceDocumentLayout(p.engine, d);
        if (discountLine.isEmpty()) {
            QVERIFY(!p.surface.findContaining(QStringLiteral("Discount")));
            QVERIFY(!p.surface.find(QStringLiteral("30 days net")));
            return;
        }
        // The discount sits at column 75 level with the customer name, and the payment term is one
        // line below it.
        QCOMPARE(at(p.surface.find(discountLine)), at(discountLine, kCol75, kCustomerTop));
        QCOMPARE(at(p.surface.find(QStringLiteral("30 days net"))),
                 at(QStringLiteral("30 days net"), kCol75, kCustomerTop + kLine));
    }

    void lineColumns_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("taxable");
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("fields");   // quantity, price, taxable, total as printed
        // Fixed-font fields: quantity padded to 10 characters, price to 10 with two decimals,
        // taxable to 6 as Yes/No, total to 15 as currency.
        QTest::newRow("plain") << 3.0 << 19.99 << true << 59.97
                               << QStringList{"         3", "     19.99", "   Yes", "         $59.97"};
        // A zero quantity prints as ten blanks, not as "0".
        QTest::newRow("quantity 0: empty column") << 0.0 << 40.0 << false << 40.0
                                                  << QStringList{"          ", "     40.00", "    No", "         $40.00"};
        // A negative total puts the minus before the currency sign.
        QTest::newRow("fraction, credit") << 1.5 << -12.5 << true << -18.75
                                          << QStringList{"       1.5", "    -12.50", "   Yes", "        -$18.75"};
    }

    void lineColumns()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(bool, taxable);
        QFETCH(double, total);
        QFETCH(QStringList, fields);
        InvoiceDocumentData d = sample(0);
        d.lines = {{QStringLiteral("Widget"), quantity, price, taxable, total}};
        Page p;
        InvoiceDocumentLayout(p.engine, d);
        const double y = kDetailTop + kLine;
        QStringList printed;
        // The line's texts are collected in the order they were drawn, so the comparison also
        // fixes the drawing order text, quantity, price, taxable, total.
        for (const Text& t : p.surface.texts) {
            if (t.y == y)
                printed << at(&t);
        }
        QCOMPARE(printed, (QStringList{at(QStringLiteral("Widget"), kLeft, y), at(fields[0], kCol35, y),
                                       at(fields[1], kLeft + 55 * 99, y), at(fields[2], kLeft + 70 * 99, y),
                                       at(fields[3], kLeft + 80 * 99, y)}));
        QCOMPARE(p.surface.find(QStringLiteral("Widget"))->family, kFixed);
    }

    // The totals block stands above the bottom margin: labels in the normal font at column
    // 68, amounts in the fixed font at column 80, messages at the left, the box around it.
    void totals()
    {
        PrintSettings.PrintLogo = 1;
        Page p;
        InvoiceDocumentLayout(p.engine, sample());
        const RecordingSurface& s = p.surface;
        // Nine 10-point lines make 2160 twips, so on a 16000-twip page the block top is 16000 −
        // (2160 + 567) = 13273.
        const double block = 9 * kLine;
        const double top = 16000 - (block + 567);
        // The message and total rows start one line under the block top, at 13513.
        const double rows = top + kLine;
        const double col68 = kLeft + 68 * 99;
        const double col80 = kLeft + 80 * 99;
        // Only two rectangles exist, so the last one drawn is the totals box.
        QCOMPARE(s.rects.size(), size_t(2));   // the customer box and this one
        QCOMPARE(s.rects.back().y1, top);
        // The box is 1850 twips tall, ending at 15123, above the 15433 where the bottom margin
        // begins.
        QCOMPARE(s.rects.back().y2, top + 1850);
        QCOMPARE(at(s.find(QStringLiteral("Thank you"))), at(QStringLiteral("Thank you"), kLeft, rows));
        QCOMPARE(at(s.find(QStringLiteral("BSB 000-000"))), at(QStringLiteral("BSB 000-000"), kLeft, rows + 2 * kLine));
        const QList<std::pair<QString, QString>> expected = {
            {QStringLiteral("Sub Total:"), QStringLiteral("$100.00")},
            {QStringLiteral("GST 10% :"), QStringLiteral("$10.00")},
            {QStringLiteral("Invoice Total:"), QStringLiteral("$110.00")},
            {QStringLiteral("Amount Paid:"), QStringLiteral("$30.00")},
            {QStringLiteral("Total Due:"), QStringLiteral("$80.00")}};
        for (int i = 0; i < expected.size(); ++i) {
            // Rows 0 to 3 are consecutive; Total Due skips one row, so it lands at rows + 5 × 240.
            const double y = rows + (i < 4 ? i : 5) * kLine;
            const Text* label = s.find(expected[i].first);
            QCOMPARE(at(label), at(expected[i].first, col68, y));
            QCOMPARE(label->family, kNormal);
            // Amounts are right-justified to 15 characters, matching the width of the line totals
            // column.
            const QString amount = expected[i].second.rightJustified(15);
            const Text* value = s.find(amount);
            QCOMPARE(at(value), at(amount, col80, y));
            QCOMPARE(value->family, kFixed);
        }
        QCOMPARE(s.endDocs, 1);
    }

    void totalsInCents()
    {
        InvoiceDocumentData d = sample();
        d.invoice.SubTotal = 0.1 + 0.2;     // 0.30000000000000004
        d.invoice.TaxTotal = 0.03;
        d.invoice.TotalPayments = 0.33;
        Page p;
        InvoiceDocumentLayout(p.engine, d);
        // The amount paid prints as $0.33.
        QVERIFY(p.surface.find(QStringLiteral("$0.33").rightJustified(15)));
        const auto* due = p.surface.find(QStringLiteral("Total Due:"));
        QVERIFY(due);
        // Total Due is $0.00 on the same row, which matches 0.30 + 0.03 − 0.33 in cents, not the
        // grand total of 110 left by sample() less the 0.33 paid.
        QCOMPARE(p.surface.find(QStringLiteral("$0.00").rightJustified(15))->y, due->y);
    }

    // Pages: 36 lines fit on a page; the totals block (9 lines) needs its own page when the
    // last lines leave less room. Every line is printed once, every page but the last ends
    // with the continuation text, every page has the full header, the totals only the last.
    void pages_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("linesOnLastPage");
        QTest::newRow("none") << 0 << 1 << 0;
        // 28 lines leave room on the first page for the 9-line totals block; 30 do not, so the
        // totals go alone onto page 2.
        QTest::newRow("totals just fit") << 28 << 1 << 28;
        QTest::newRow("totals alone on a new page") << 30 << 2 << 0;
        // 40 lines fill page 1 with 36 and put 4 on page 2, followed by the totals.
        QTest::newRow("lines go on, totals after them") << 40 << 2 << 4;
        // 500 lines: 13 full pages hold 468, page 14 holds the last 32 with no room left for the
        // totals, and page 15 holds only the totals.
        QTest::newRow("500 lines") << 500 << 15 << 0;
    }

    void pages()
    {
        QFETCH(int, lines);
        QFETCH(int, pages);
        QFETCH(int, linesOnLastPage);
        Page p;
        InvoiceDocumentLayout(p.engine, sample(lines));
        const RecordingSurface& s = p.surface;
        QCOMPARE(s.page, pages);
        // The engine's page counter must agree with the number of pages the surface received.
        QCOMPARE(p.engine.PageNumber, pages);
        for (int n = 1; n <= pages; ++n) {
            const QStringList texts = s.textsOf(n);
            // The failure message names the page that lacks its header.
            QVERIFY2(texts.contains(QStringLiteral("Number: 1042    Page: %1").arg(n)), qPrintable(QString::number(n)));
            QVERIFY(texts.contains(QStringLiteral("Zoë Ελένη 山田")));
            QVERIFY(texts.contains(QStringLiteral("PRODUCT/SERVICE")));
            // The continuation text names the next page and appears on every page except the last.
            QCOMPARE(texts.contains(QStringLiteral("Continued on Page %1...").arg(n + 1)), n < pages);
            QCOMPARE(texts.contains(QStringLiteral("Total Due:")), n == pages);
        }
        QCOMPARE(s.textsOf().count(QStringLiteral("Total Due:")), 1);
        for (int i = 1; i <= lines; ++i)
            QCOMPARE(s.textsOf().count(QStringLiteral("Item %1").arg(i)), 1);
        // Counts the "Item " texts on the last page to check how the lines split across the page
        // break.
        int last = 0;
        for (const QString& t : s.textsOf(pages))
            last += t.startsWith(QLatin1String("Item ")) ? 1 : 0;
        QCOMPARE(last, linesOnLastPage);
        if (pages > 1) {
            const Text* continued = s.find(QStringLiteral("Continued on Page 2..."));
            QCOMPARE(continued->page, 1);
            QCOMPARE(continued->family, kNormal);
        }
    }

    // The logo heads every page at the top margin; a missing one is said once for the
    // document, not once a page, and the document prints without it.
    void logoOnEveryPage_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("logo file there") << true;
        QTest::newRow("logo file missing") << false;
    }

    void logoOnEveryPage()
    {
        QFETCH(bool, present);
        QTemporaryDir dir;
        CompanyDetails.LogoPath = dir.filePath(QStringLiteral("logo.png"));
        if (present) {
            // The 40 × 20 pixel image is drawn as a 600 × 300 twip picture at the top-left margin
            // on each page.
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QVERIFY(image.save(CompanyDetails.LogoPath));
        }
        PrintSettings.PrintLogo = 1;
        Page p;
        InvoiceDocumentLayout(p.engine, sample(40));
        QCOMPARE(p.surface.page, 2);
        QVERIFY(p.surface.find(QStringLiteral("Total Due:"), 2));
        if (present) {
            QCOMPARE(p.surface.pictures.size(), size_t(2));
            for (int n = 1; n <= 2; ++n) {
                const auto& pic = p.surface.pictures.at(size_t(n - 1));
                QCOMPARE(QRectF(pic.x, pic.y, pic.width, pic.height), QRectF(kLeft, kPageTop, 600, 300));
                QCOMPARE(pic.page, n);
            }
            QVERIFY(msgs->shown.isEmpty());
        } else {
            QVERIFY(p.surface.pictures.empty());
            const QString message = QStringLiteral("Can't find logo : ") + CompanyDetails.LogoPath;
            // A single prompt even though the document has two pages.
            QCOMPARE(msgs->prompts(), QStringList{message});
        }
    }

    // A line that fails to print is reported with its location and the document goes on.
    void failedLineReportedAndDocumentGoesOn()
    {
        // Throws only while drawing "Item 2", so the lines before and after it are still drawn
        // through the base class.
        struct FailingSurface : RecordingSurface
        {
            void drawText(double x, double y, const QString& text) override
            {
                if (text == QLatin1String("Item 2"))
                    throw AppError(482, QStringLiteral("Printer error"));
                RecordingSurface::drawText(x, y, text);
            }
        } surface;
        // Built directly on the failing surface instead of a Page, so the margins must be set from
        // CompanyDetails before the layout runs.
        PrintEngine engine(surface);
        engine.MarginsSet(CompanyDetails);
        InvoiceDocumentLayout(engine, sample(3));
        // The report joins the error number to a fixed prefix; it is the only message, and
        // printing goes on with Item 3 and the totals.
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("PRN004-482 : Printer error")});
        QVERIFY(surface.find(QStringLiteral("Item 1")));
        QVERIFY(surface.find(QStringLiteral("Item 3")));
        QVERIFY(surface.find(QStringLiteral("Total Due:")));
        QCOMPARE(surface.endDocs, 1);
    }

    // A failure of the document itself (the print job cannot be ended) is said in the
    // invoice's own words, with the error's number and description.
    void failedDocumentSaysSo()
    {
        struct FailingSurface : RecordingSurface
        {
            // Only the end of the job fails, after every text has been drawn.
            void EndDoc() override { throw AppError(482, QStringLiteral("Printer error")); }
        } surface;
        PrintEngine engine(surface);
        engine.MarginsSet(CompanyDetails);
        InvoiceDocumentLayout(engine, sample(1));
        QCOMPARE(msgs->prompts(),
                 QStringList{QStringLiteral("Tavrel Invoicing could not print invoice for the following reason : \n482 Printer error")});
        QVERIFY(surface.find(QStringLiteral("Total Due:")));
    }

    // Margins that leave no room on the page: every line gets a page of its own and the
    // document still ends, with every line printed once.
    void marginsLargerThanThePage()
    {
        CompanyDetails.TopMargin = CompanyDetails.BottomMargin = 15;
        CompanyDetails.LeftMargin = CompanyDetails.RightMargin = 12;
        Page p;
        InvoiceDocumentLayout(p.engine, sample(5));
        // MarginTwips turns the margin settings into twips; the left one fixes where each line
        // starts.
        QCOMPARE(p.surface.page, 7);   // the first header, one page per line, the totals
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(p.surface.textsOf().count(QStringLiteral("Item %1").arg(i)), 1);
        QCOMPARE(p.surface.textsOf(7).count(QStringLiteral("Total Due:")), 1);
        QCOMPARE(p.surface.find(QStringLiteral("Item 1"))->x, double(MarginTwips(12)));
        QCOMPARE(p.surface.endDocs, 1);
    }

    // The whole text is printed, wrapped within columns 0 to 35; the next line starts under
    // the last wrapped one.
    void wrappedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("printed");
        // 33 characters fit in columns 0 to 35, so the 60-character word is cut into 33 and 27
        // with no blank to break at.
        const QString word = QString(60, QLatin1Char('W'));
        QTest::newRow("60 characters, one word") << word << QStringList{word.left(33), word.mid(33)};
        // The first part is exactly 33 characters and ends at a blank; the wrap breaks there
        // instead of inside "towers,".
        QTest::newRow("at blanks")
            << "Annual maintenance of the cooling towers, parts and labour"
            << QStringList{"Annual maintenance of the cooling", "towers, parts and labour"};
        // An embedded newline starts a new printed line even when the text is short.
        QTest::newRow("line breaks kept") << "First\nSecond" << QStringList{"First", "Second"};
        const QString cjk = QString::fromUtf8("山田").repeated(20);
        QTest::newRow("non-Latin letters") << cjk << QStringList{cjk.left(33), cjk.mid(33)};
        // Each emoji takes two UTF-16 units; 34 of them split as 33 and 1, so the limit counts
        // characters and never cuts a pair.
        const QString astral = QString::fromUtf8("\U0001F600").repeated(34);
        QTest::newRow("characters outside the basic plane not cut")
            << astral << QStringList{QString::fromUtf8("\U0001F600").repeated(33), QString::fromUtf8("\U0001F600")};
        QTest::newRow("fits") << "Short" << QStringList{"Short"};
    }

    void wrappedText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, printed);
        InvoiceDocumentData d = sample(0);
        d.lines = {line(text), line(QStringLiteral("Next"))};
        Page p;
        InvoiceDocumentLayout(p.engine, d);
        // Each wrapped part sits one line lower and must end, by its measured width, left of
        // column 35.
        double y = kDetailTop + kLine;
        for (const QString& part : printed) {
            const Text* t = p.surface.find(part);
            QCOMPARE(at(t), at(part, kLeft, y));
            QVERIFY(t->x + p.surface.TextWidth(part) < kCol35);
            y += kLine;
        }
        // The next invoice line starts right under the last wrapped part.
        QCOMPARE(at(p.surface.find(QStringLiteral("Next"))), at(QStringLiteral("Next"), kLeft, y));
        // The amounts stand on the first printed line of the text.
        QCOMPARE(p.surface.find(QStringLiteral("$50.00").rightJustified(15))->y, kDetailTop + kLine);
    }

    // A text of three printed lines that would run into the bottom margin goes whole to
    // the next page, although its first line alone would fit.
    void wrappedTextBreaksWhole()
    {
        // 35 lines leave one free row on page 1 (36 fit), too few for the three rows of the long
        // text.
        InvoiceDocumentData d = sample(35);
        const QString longText = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu");
        d.lines.push_back(line(longText));
        Page p;
        InvoiceDocumentLayout(p.engine, d);
        const RecordingSurface& s = p.surface;
        QCOMPARE(s.find(QStringLiteral("Item 35"))->page, 1);
        const Text* first = s.findContaining(QStringLiteral("alpha"));
        QCOMPARE(first->page, 2);
        // The text starts in the first line position of page 2, and the continuation text is on
        // page 1.
        QCOMPARE(first->y, kDetailTop + kLine);
        QCOMPARE(s.find(QStringLiteral("Continued on Page 2..."))->page, 1);
    }

    void endsThePrintJobOnlyWhenPrinting()
    {
        // Page(true) prints and ends the job once; Page(false) lays out one continuous scroll with
        // no EndDoc.
        Page printing(true);
        InvoiceDocumentLayout(printing.engine, sample());
        QCOMPARE(printing.surface.endDocs, 1);
        Page scroll(false);
        InvoiceDocumentLayout(scroll.engine, sample(40));
        QCOMPARE(scroll.surface.endDocs, 0);
        QCOMPARE(scroll.surface.page, 1);
        // On one scroll the totals stand at the foot of the page the lines ended on.
        QCOMPARE(scroll.surface.find(QStringLiteral("Total Due:"))->y, 2 * 16000.0 - 567 - 9 * kLine + 6 * kLine);
    }
};

TAVREL_TEST(TestInvoiceDocument)
#include "tst_invoicedocument.moc"
