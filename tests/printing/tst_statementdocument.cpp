// The customer statement laid out on a recording surface: title block, invoice rows with
// the payment history under them, open items only, ageing, the footer with the total due,
// page breaks, and a run of several customers in one job each from page 1.
#include "PdfTestSupport.h"
#include "PrintTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/MasterdataTestSupport.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "printing/PdfOutput.h"
#include "printing/StatementDocument.h"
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
constexpr double kPageTop = 567;
constexpr double kDetailTop = kPageTop + 5600;
constexpr double kLine = 240;   // a 10-point line
constexpr double kFirstRow = kDetailTop + kLine;

double col(int p)
{
    return kLeft + p * 99;
}

QString money(const QString& text)
{
    return text.rightJustified(12);
}

StatementRecord invoice(double number, const QDate& date, double sub, double tax, double paid, long id = 0)
{
    StatementRecord r;
    r.InvoiceId = id ? id : long(number);
    r.InvoiceNumber = number;
    r.InvoiceDate = date;
    r.SubTotal = sub;
    r.TaxTotal = tax;
    r.GrandTotal = sub + tax;
    r.TotalPayments = paid;
    return r;
}

PaymentRecord payment(double amount, const QDate& date)
{
    PaymentRecord p;
    p.PaymentAmount = amount;
    p.PaymentDate = date;
    return p;
}

StatementDocumentData sample()
{
    CompanyDetails.CompanyName = QStringLiteral("ACME Pty Ltd");
    CompanyDetails.StatementMsgLine1 = QStringLiteral("Please pay promptly");
    CompanyDetails.StatementMsgLine2 = QStringLiteral("BSB 000-000");
    CompanyDetails.StatementMsgLine3 = QStringLiteral("Thank you");
    StatementDocumentData d;
    d.parties.customer.CustomerName = QStringLiteral("Zoë Ελένη 山田");
    d.rows = {invoice(1043, QDate(2026, 3, 1), 100, 10, 70),
              invoice(1042, QDate(2026, 2, 1), 50, 5, 55),
              invoice(1041, QDate(2026, 1, 15), -20, -2, 0)};
    d.payments[1043] = {payment(50, QDate(2026, 3, 5)), payment(20, QDate(2026, 3, 9))};
    d.payments[1042] = {payment(55, QDate(2026, 2, 3))};
    d.totalDue = 110 - 70 + 0 - 22;
    return d;
}

// The texts printed on one line of one page, left to right as printed.
QStringList row(const RecordingSurface& s, double y, int page = 1)
{
    QStringList texts;
    for (const Text& t : s.texts) {
        if (t.page == page && t.y == y)
            texts << t.text;
    }
    return texts;
}
}

class TestStatementDocument : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        msgs = std::make_unique<ScopedScriptedMessages>();
        PrintTest::setUpSettings();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void cleanup() { msgs.reset(); }

    void titleBlockAndHeadings()
    {
        Page p;
        StatementDocumentLayout(p.engine, sample());
        const RecordingSurface& s = p.surface;
        // "STATEMENT" in 22 points ends flush with the right margin: 9 characters of 220.
        const Text* title = s.find(QStringLiteral("STATEMENT"));
        QCOMPARE(at(title), at(QStringLiteral("STATEMENT"), 11000 - 567 - 9 * 220, kPageTop));
        QCOMPARE(title->pointSize, 22.0);
        const QString date = QStringLiteral("Date: ") + Formats::shortDate(QDate::currentDate());
        QCOMPARE(at(s.find(date)), at(date, col(80), kPageTop + 22 * 24));
        QCOMPARE(at(s.find(QStringLiteral("Page: 1"))), at(QStringLiteral("Page: 1"), col(80), kPageTop + 22 * 24 + kLine));
        QCOMPARE(s.find(QStringLiteral("Page: 1"))->pointSize, 10.0);
        QCOMPARE(at(s.find(QStringLiteral("Zoë Ελένη 山田"))), at(QStringLiteral("Zoë Ελένη 山田"), kLeft, kPageTop + 3600));
        QCOMPARE(row(s, kDetailTop), (QStringList{QStringLiteral("  NUMBER"), QStringLiteral("ITEM"), QStringLiteral("DATE"),
                                                  money(QStringLiteral("INV. TOTAL")), money(QStringLiteral("AMOUNT PAID")),
                                                  money(QStringLiteral("AMOUNT DUE"))}));
        QCOMPARE(s.find(QStringLiteral("ITEM"))->x, col(12));
        QCOMPARE(s.find(QStringLiteral("ITEM"))->family, kFixed);
        QCOMPARE(s.find(money(QStringLiteral("AMOUNT DUE")))->x, col(80));
        QCOMPARE(s.endDocs, 0);   // the job is left open for the next statement
        QVERIFY(msgs->shown.isEmpty());
    }

    // Rows in the order given; a credit reads "CREDIT:" with negative amounts. With the
    // history on, the invoice row has no amount paid and its payments follow it.
    void rows_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<QStringList>("printed");   // one line of texts per row, joined by "|"
        QTest::newRow("without history") << false
            << QStringList{"    1043|INVOICE:|01-Mar-26|" + money("$110.00") + "|" + money("$70.00") + "|" + money("$40.00"),
                           "    1042|INVOICE:|01-Feb-26|" + money("$55.00") + "|" + money("$55.00") + "|" + money("$0.00"),
                           "    1041|CREDIT:|15-Jan-26|" + money("-$22.00") + "|" + money("$0.00") + "|" + money("-$22.00")};
        QTest::newRow("with history") << true
            << QStringList{"    1043|INVOICE:|01-Mar-26|" + money("$110.00") + "|" + money("$40.00"),
                           "    1043|PAYMENT:|05-Mar-26|" + money("$50.00"),
                           "    1043|PAYMENT:|09-Mar-26|" + money("$20.00"),
                           "    1042|INVOICE:|01-Feb-26|" + money("$55.00") + "|" + money("$0.00"),
                           "    1042|PAYMENT:|03-Feb-26|" + money("$55.00"),
                           "    1041|CREDIT:|15-Jan-26|" + money("-$22.00") + "|" + money("-$22.00")};
    }

    void rows()
    {
        QFETCH(bool, history);
        QFETCH(QStringList, printed);
        PrintSettings.PrintPaymentHistory = history;
        Page p;
        StatementDocumentLayout(p.engine, sample());
        for (int i = 0; i < printed.size(); ++i)
            QCOMPARE(row(p.surface, kFirstRow + i * kLine).join(QLatin1Char('|')), printed[i]);
        QCOMPARE(row(p.surface, kFirstRow + printed.size() * kLine), QStringList());
        // Columns of the second line: an invoice row without the history, a payment with it
        // (its amount under AMOUNT PAID, nothing under AMOUNT DUE).
        QList<double> xs;
        for (const Text& t : p.surface.texts) {
            if (t.y == kFirstRow + kLine)
                xs << t.x;
        }
        QCOMPARE(xs, history ? (QList<double>{col(0), col(12), col(25), col(60)})
                             : (QList<double>{col(0), col(12), col(25), col(40), col(60), col(80)}));
    }

    // Paid invoices are left out (also when the sums differ only by binary dust); the total
    // due stays what every invoice comes to.
    void openItemsOnly()
    {
        PrintSettings.PrintOpenItemsOnly = true;
        StatementDocumentData d = sample();
        d.rows.push_back(invoice(1040, QDate(2026, 1, 2), 0.1, 0.2, 0.3));   // 0.30000000000000004 paid by 0.3
        Page p;
        StatementDocumentLayout(p.engine, d);
        const RecordingSurface& s = p.surface;
        QCOMPARE(row(s, kFirstRow).value(0), QStringLiteral("    1043"));
        QCOMPARE(row(s, kFirstRow + kLine).value(0), QStringLiteral("    1041"));
        QCOMPARE(row(s, kFirstRow + 2 * kLine), QStringList());
        QVERIFY(!s.find(QStringLiteral("    1042")));
        QVERIFY(!s.find(QStringLiteral("    1040")));
        QCOMPARE(row(s, s.find(QStringLiteral("Total Due:"))->y), (QStringList{QStringLiteral("Total Due:"), money("$18.00")}));
    }

    // The footer above the bottom margin: the box ending at the margin, the three messages,
    // "Total Due:" in the normal font at column 70 and the amount in the fixed font at column 80.
    void footer()
    {
        PrintSettings.PrintLogo = 1;
        Page p;
        StatementDocumentLayout(p.engine, sample());
        const RecordingSurface& s = p.surface;
        const double top = 16000 - (1850 + 567);
        QCOMPARE(s.rects.size(), size_t(2));
        QCOMPARE(s.rects.back().y1, top);
        QCOMPARE(s.rects.back().y2, top + 1850);
        QCOMPARE(at(s.find(QStringLiteral("Please pay promptly"))), at(QStringLiteral("Please pay promptly"), kLeft, top + kLine));
        QCOMPARE(at(s.find(QStringLiteral("Thank you"))), at(QStringLiteral("Thank you"), kLeft, top + 3 * kLine));
        const Text* label = s.find(QStringLiteral("Total Due:"));
        QCOMPARE(at(label), at(QStringLiteral("Total Due:"), col(70), top + 4 * kLine));
        QCOMPARE(label->family, kNormal);
        const Text* due = s.find(money("$18.00"));
        QCOMPARE(at(due), at(money("$18.00"), col(80), top + 4 * kLine));
        QCOMPARE(due->family, kFixed);
        QVERIFY(!s.findContaining(QStringLiteral("days old")));
        QVERIFY(!s.find(QStringLiteral("Account Balance:")));
    }

    // Under an ageing choice the foot says which invoices are listed, on the line of the
    // total and apart from the messages, and gives the account balance under the total of
    // the rows, its colon under the one of "Total Due:".
    void footerUnderAgeing()
    {
        StatementDocumentData d = sample();
        d.ageing = 30;
        d.accountBalance = 4255.26;
        Page p;
        StatementDocumentLayout(p.engine, d);
        const RecordingSurface& s = p.surface;
        const double totalY = 16000 - (1850 + 567) + 5 * kLine;
        QCOMPARE(row(s, totalY - kLine), QStringList());
        QCOMPARE(row(s, totalY), (QStringList{QStringLiteral("Invoices more than 30 days old"), QStringLiteral("Total Due:"),
                                              money("$18.00")}));
        QCOMPARE(s.find(QStringLiteral("Invoices more than 30 days old"))->x, kLeft);
        QCOMPARE(row(s, totalY + kLine), (QStringList{QStringLiteral("Account Balance:"), money("$4,255.26")}));
        const Text* label = s.find(QStringLiteral("Account Balance:"));
        QCOMPARE(label->x + 16 * 100, col(70) + 10 * 100);
        QCOMPARE(label->family, kNormal);
        QCOMPARE(s.find(money("$4,255.26"))->x, col(80));
    }

    // Every box and text of the statement lies on the page above the bottom margin, and
    // the footer's texts inside its box without running into each other: with Print Logo
    // on and off, with and without an ageing choice, and with a large normal font.
    void insideThePage_data()
    {
        QTest::addColumn<int>("logo");
        QTest::addColumn<int>("ageing");
        QTest::addColumn<int>("normalSize");
        for (int logo : {0, 1}) {
            for (int ageing : {0, 60}) {
                for (int size : {10, 16})
                    QTest::addRow("logo %d, ageing %d, %d pt", logo, ageing, size) << logo << ageing << size;
            }
        }
    }

    void insideThePage()
    {
        QFETCH(int, logo);
        QFETCH(int, ageing);
        QFETCH(int, normalSize);
        PrintSettings.PrintLogo = logo;
        PrintSettings.NormalFont.setPointSize(normalSize);
        StatementDocumentData d = sample();
        d.ageing = ageing;
        d.accountBalance = 123456.78;
        d.totalDue = -98765.43;
        Page p;
        StatementDocumentLayout(p.engine, d);
        const RecordingSurface& s = p.surface;
        const double bottom = 16000 - 567;
        const auto width = [](const Text& t) { return double(t.text.toUcs4().size()) * t.pointSize * 10; };
        for (const RecordingSurface::Rect& r : s.rects) {
            QVERIFY2(r.x1 >= 0 && r.y1 >= 0 && r.x2 <= 11000 && r.y2 <= bottom,
                     qPrintable(QStringLiteral("box %1,%2 - %3,%4").arg(r.x1).arg(r.y1).arg(r.x2).arg(r.y2)));
        }
        for (const Text& t : s.texts)
            QVERIFY2(t.x >= 0 && t.x + width(t) <= 11000 && t.y + t.pointSize * 24 <= bottom, qPrintable(at(&t)));
        QCOMPARE(s.rects.size(), logo ? size_t(2) : size_t(0));

        const Text* total = s.find(QStringLiteral("Total Due:"));
        QVERIFY(total);
        const double footerTop = total->y - (ageing ? 5 : 4) * normalSize * 24;
        QCOMPARE(s.find(QStringLiteral("Thank you"))->y, footerTop + 3 * normalSize * 24);
        std::vector<const Text*> footer;
        for (const Text& t : s.texts) {
            if (t.page == total->page && t.y >= footerTop)
                footer.push_back(&t);
        }
        QCOMPARE(int(footer.size()), ageing ? 8 : 5);
        if (logo) {
            const RecordingSurface::Rect& box = s.rects.back();
            QCOMPARE(box.y1, footerTop);
            for (const Text* t : footer)
                QVERIFY2(t->x >= box.x1 && t->x + width(*t) <= box.x2 && t->y + t->pointSize * 24 <= box.y2, qPrintable(at(t)));
        }
        // What shows of each text (its leading spaces pad a column) stays clear of the next;
        // with the fonts of the columns' design (a larger one may run a label into its amount).
        if (normalSize != 10)
            return;
        for (const Text* a : footer) {
            for (const Text* b : footer) {
                if (a == b || a->y != b->y || a->x > b->x)
                    continue;
                const QString padding = b->text.left(b->text.size() - b->text.trimmed().size());
                QVERIFY2(a->x + width(*a) <= b->x + padding.size() * b->pointSize * 10, qPrintable(at(a) + " / " + at(b)));
            }
        }
    }

    // 36 rows fit on a page; the footer (its box of 1850 twips) needs a new page after 29.
    // Every page has the header with its page number, every page but the last the
    // continuation text.
    void pages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("rowsOnLastPage");
        QTest::newRow("none") << 0 << 1 << 0;
        QTest::newRow("footer just fits") << 29 << 1 << 29;
        QTest::newRow("footer alone on a new page") << 30 << 2 << 0;
        QTest::newRow("rows go on") << 40 << 2 << 4;
        QTest::newRow("long") << 200 << 6 << 20;
    }

    void pages()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        QFETCH(int, rowsOnLastPage);
        StatementDocumentData d = sample();
        d.rows.clear();
        for (int i = 0; i < rows; ++i)
            d.rows.push_back(invoice(5000 - i, QDate(2026, 1, 1), 10, 1, 0));
        Page p;
        StatementDocumentLayout(p.engine, d);
        const RecordingSurface& s = p.surface;
        QCOMPARE(s.page, pages);
        for (int n = 1; n <= pages; ++n) {
            const QStringList texts = s.textsOf(n);
            QVERIFY2(texts.contains(QStringLiteral("Page: %1").arg(n)), qPrintable(QString::number(n)));
            QVERIFY(texts.contains(QStringLiteral("STATEMENT")));
            QVERIFY(texts.contains(QStringLiteral("Zoë Ελένη 山田")));
            QCOMPARE(texts.contains(QStringLiteral("Continued on Page %1...").arg(n + 1)), n < pages);
            QCOMPARE(texts.contains(QStringLiteral("Total Due:")), n == pages);
        }
        for (int n = 2; n <= pages; ++n)
            QCOMPARE(s.find(QStringLiteral("Page: %1").arg(n), n)->x, col(80));
        int last = 0;
        for (int i = 0; i < rows; ++i) {
            const QString number = QString::number(5000 - i).rightJustified(8);
            QCOMPARE(s.textsOf().count(number), 1);
            last += s.find(number, pages) ? 1 : 0;
        }
        QCOMPARE(last, rowsOnLastPage);
        if (pages > 1)
            QCOMPARE(s.find(QStringLiteral("    4999"), 1)->y, kFirstRow + kLine);
    }

    // Payments break pages like rows: the header again and the fixed font on the new page.
    void paymentsBreakPages()
    {
        PrintSettings.PrintPaymentHistory = true;
        StatementDocumentData d = sample();
        d.rows = {invoice(7, QDate(2026, 1, 1), 1000, 0, 400)};
        d.payments.clear();
        for (int i = 0; i < 40; ++i)
            d.payments[7].push_back(payment(10, QDate(2026, 1, 2)));
        Page p;
        StatementDocumentLayout(p.engine, d);
        const RecordingSurface& s = p.surface;
        QCOMPARE(s.page, 2);
        QVERIFY(s.find(QStringLiteral("Continued on Page 2..."), 1));
        const Text* first = s.find(QStringLiteral("PAYMENT:"), 2);
        QVERIFY(first);
        QCOMPARE(first->y, kFirstRow);
        QCOMPARE(first->family, kFixed);
        QCOMPARE(s.textsOf().count(QStringLiteral("PAYMENT:")), 40);
    }
};

// Statements read from a company database.
class TestStatementRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

    static qlonglong addCustomer(const QString& ref, const QString& name)
    {
        return MasterdataTest::insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, ?)"),
                                      {ref, name});
    }

    static qlonglong addInvoice(qlonglong customer, int number, const QDate& date, double total, double paid)
    {
        return MasterdataTest::insert(
            QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, SubTotal, TaxTotal, GrandTotal, "
                           "TotalPayments) VALUES (?, ?, ?, ?, 0, ?, ?)"),
            {number, customer, date.toString(Qt::ISODate), total, total, paid});
    }

    static void addPayment(qlonglong invoiceId, double amount, const QDate& date)
    {
        CompanyDb->Execute(QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentAmount, PaymentDate) VALUES (?, ?, ?)"),
                           {invoiceId, amount, date.toString(Qt::ISODate)});
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        PrintTest::setUpSettings();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // Loaded with the payment history: the invoice's payments under its row.
    void loadedWithHistory()
    {
        PrintSettings.PrintPaymentHistory = true;
        const qlonglong c = addCustomer(QStringLiteral("ZOE"), QStringLiteral("Zoë"));
        const qlonglong inv = addInvoice(c, 21, QDate(2026, 1, 10), 100, 70);
        addPayment(inv, 50, QDate(2026, 1, 20));
        addPayment(inv, 20, QDate(2026, 1, 25));
        Page p;
        QVERIFY(StatementDocumentPrint(p.engine, long(c)));
        const RecordingSurface& s = p.surface;
        QCOMPARE(row(s, kFirstRow).join(QLatin1Char('|')),
                 "      21|INVOICE:|10-Jan-26|" + money("$100.00") + "|" + money("$30.00"));
        QCOMPARE(row(s, kFirstRow + kLine).join(QLatin1Char('|')), "      21|PAYMENT:|20-Jan-26|" + money("$50.00"));
        QCOMPARE(row(s, kFirstRow + 2 * kLine).join(QLatin1Char('|')), "      21|PAYMENT:|25-Jan-26|" + money("$20.00"));
        QCOMPARE(row(s, s.find(QStringLiteral("Total Due:"))->y).value(1), money("$30.00"));
        QVERIFY(msgs->shown.isEmpty());
    }

    // Ageing 60 with every invoice younger: no rows and a total due of 0.00, said to be of
    // the invoices more than 60 days old, with the balance the customer owes beside it.
    void ageingLeavesNoRows()
    {
        PrintSettings.AgeIng = 60;
        const qlonglong c = addCustomer(QStringLiteral("NEW"), QStringLiteral("New Ltd"));
        addInvoice(c, 1, QDate::currentDate().addDays(-10), 100, 0);
        addInvoice(c, 2, QDate::currentDate().addDays(-59), 40, 0);
        Page p;
        QVERIFY(StatementDocumentPrint(p.engine, long(c)));
        const RecordingSurface& s = p.surface;
        QCOMPARE(row(s, kFirstRow), QStringList());
        QVERIFY(!s.find(QStringLiteral("INVOICE:")));
        const double y = s.find(QStringLiteral("Total Due:"))->y;
        QCOMPARE(row(s, y), (QStringList{QStringLiteral("Invoices more than 60 days old"), QStringLiteral("Total Due:"),
                                         money("$0.00")}));
        QCOMPARE(row(s, y + kLine), (QStringList{QStringLiteral("Account Balance:"), money("$140.00")}));
    }

    // The rows and the total due are of the invoices the ageing keeps; the account balance
    // is over all of them. Without an ageing choice the total due is the whole balance,
    // and no balance line is needed.
    void ageingStatesWhatItShows_data()
    {
        QTest::addColumn<int>("ageing");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("foot");   // the total's line and the one under it, joined by "|"
        QTest::newRow("over 30 days") << 30 << QStringList{"       2", "       1"}
                                      << QStringList{"Invoices more than 30 days old|Total Due:|" + money("$2,294.51"),
                                                     "Account Balance:|" + money("$4,255.26")};
        QTest::newRow("over 7 days") << 7 << QStringList{"       3", "       2", "       1"}
                                     << QStringList{"Invoices more than 7 days old|Total Due:|" + money("$3,255.26"),
                                                    "Account Balance:|" + money("$4,255.26")};
        QTest::newRow("all") << 0 << QStringList{"       4", "       3", "       2", "       1"}
                             << QStringList{"Total Due:|" + money("$4,255.26"), QString()};
    }

    void ageingStatesWhatItShows()
    {
        QFETCH(int, ageing);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, foot);
        PrintSettings.AgeIng = short(ageing);
        const qlonglong c = addCustomer(QStringLiteral("OWES"), QStringLiteral("Owes Ltd"));
        const QDate today = QDate::currentDate();
        addInvoice(c, 1, today.addDays(-90), 2000, 200);
        addInvoice(c, 2, today.addDays(-45), 494.51, 0);
        addInvoice(c, 3, today.addDays(-20), 960.75, 0);
        addInvoice(c, 4, today.addDays(-2), 1000, 0);
        Page p;
        QVERIFY(StatementDocumentPrint(p.engine, long(c)));
        const RecordingSurface& s = p.surface;
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(row(s, kFirstRow + i * kLine).value(0), numbers[i]);
        QCOMPARE(row(s, kFirstRow + numbers.size() * kLine), QStringList());
        const double y = s.find(QStringLiteral("Total Due:"))->y;
        QCOMPARE(row(s, y).join(QLatin1Char('|')), foot[0]);
        QCOMPARE(row(s, y + kLine).join(QLatin1Char('|')), foot[1]);
        QVERIFY(msgs->shown.isEmpty());
    }

    // Stored figures with parts of a cent (files of the earlier program): each row shows its
    // stored total in cents, so the AMOUNT DUE column adds up to the total due.
    void rowsAddUpToTotalDue()
    {
        const qlonglong c = addCustomer(QStringLiteral("DUST"), QStringLiteral("Dust Ltd"));
        const QString sql = QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, SubTotal, TaxTotal, "
                                           "GrandTotal, TotalPayments) VALUES (?, ?, '2026-01-01', ?, ?, ?, ?)");
        CompanyDb->Execute(sql, {2, c, 20.003, 2.003, 22.006, 5.0});
        CompanyDb->Execute(sql, {1, c, 10.004, 1.004, 11.008, 0.0});
        Page p;
        QVERIFY(StatementDocumentPrint(p.engine, long(c)));
        const RecordingSurface& s = p.surface;
        QCOMPARE(row(s, kFirstRow).join(QLatin1Char('|')),
                 "       2|INVOICE:|01-Jan-26|" + money("$22.01") + "|" + money("$5.00") + "|" + money("$17.01"));
        QCOMPARE(row(s, kFirstRow + kLine).join(QLatin1Char('|')),
                 "       1|INVOICE:|01-Jan-26|" + money("$11.01") + "|" + money("$0.00") + "|" + money("$11.01"));
        QCOMPARE(row(s, s.find(QStringLiteral("Total Due:"))->y).value(1), money("$28.02"));
    }

    // A customer that is not there prints nothing and starts no page.
    void missingCustomer()
    {
        Page p;
        QVERIFY(!StatementDocumentPrint(p.engine, 4242, true));
        QVERIFY(p.surface.texts.empty());
        QCOMPARE(p.surface.page, 1);
    }

    // Three customers in one job: each starts on a new page numbered 1 with its own name
    // and total; a missing customer in between adds no page; the job ends once.
    void threeCustomersInOneJob()
    {
        const qlonglong a = addCustomer(QStringLiteral("A"), QStringLiteral("Ελένη"));
        const qlonglong b = addCustomer(QStringLiteral("B"), QStringLiteral("山田"));
        const qlonglong c = addCustomer(QStringLiteral("C"), QStringLiteral("Zoë"));
        for (int i = 0; i < 40; ++i)   // two pages for the first customer
            addInvoice(a, 100 + i, QDate(2026, 1, 1), 1, 0);
        addInvoice(b, 200, QDate(2026, 1, 1), 20, 5);
        addInvoice(c, 300, QDate(2026, 1, 1), 30, 0);
        Page p;
        std::vector<std::pair<int, int>> heard;
        StatementsPrint(p.engine, {long(a), 4242, long(b), long(c)}, [&](int done, int total) {
            heard.emplace_back(done, total);
            return true;
        });
        const RecordingSurface& s = p.surface;
        QCOMPARE(s.page, 4);
        QCOMPARE(s.endDocs, 1);
        const QStringList pageNumbers = {QStringLiteral("Page: 1"), QStringLiteral("Page: 2"), QStringLiteral("Page: 1"),
                                         QStringLiteral("Page: 1")};
        const QStringList names = {QStringLiteral("Ελένη"), QStringLiteral("Ελένη"), QStringLiteral("山田"), QStringLiteral("Zoë")};
        for (int n = 1; n <= 4; ++n) {
            const QStringList texts = s.textsOf(n);
            QVERIFY2(texts.contains(pageNumbers[n - 1]), qPrintable(QString::number(n)));
            QVERIFY(texts.contains(names[n - 1]));
            QCOMPARE(texts.count(QStringLiteral("Total Due:")), n == 1 ? 0 : 1);
        }
        QVERIFY(s.textsOf(2).contains(money("$40.00")));
        QVERIFY(s.textsOf(3).contains(money("$15.00")));
        QVERIFY(s.textsOf(4).contains(money("$30.00")));
        QCOMPARE(s.find(QStringLiteral("     300"), 4)->y, kFirstRow);
        QCOMPARE(heard, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    }

    // Stopping after the first customer keeps what was laid out and ends the job.
    void runStopped()
    {
        const qlonglong a = addCustomer(QStringLiteral("A"), QStringLiteral("First"));
        const qlonglong b = addCustomer(QStringLiteral("B"), QStringLiteral("Second"));
        addInvoice(a, 1, QDate(2026, 1, 1), 10, 0);
        addInvoice(b, 2, QDate(2026, 1, 1), 10, 0);
        Page p;
        StatementsPrint(p.engine, {long(a), long(b)}, [](int, int) { return false; });
        QCOMPARE(p.surface.page, 1);
        QVERIFY(p.surface.find(QStringLiteral("First")));
        QVERIFY(!p.surface.find(QStringLiteral("Second")));
        QCOMPARE(p.surface.endDocs, 1);
    }
};

// A run of the sample company's statements written to one PDF and read back.
class TestStatementPdf : public QObject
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
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // Open items with the payment history: the part-paid invoices with their payments, the
    // paid ones left out, the total due over all; the second customer, all paid, on a page
    // of its own numbered 1 with nothing due.
    void twoCustomersInOneFile()
    {
        const QString db = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("sample.tvl"));
        CompanyDatabase::install(CompanyDatabase::open(db));
        QVERIFY(CompanyDetailsRead(*CompanyDb, CompanyDetails));
        PrintSettings.PrintOpenItemsOnly = true;
        PrintSettings.PrintPaymentHistory = true;
        const QString path = dir->filePath(QStringLiteral("Statements.pdf"));
        QString error;
        QVERIFY2(PdfWrite(path, QStringLiteral("Statements"), [](PrintEngine& e) { StatementsPrint(e, {6, 2}); }, &error),
                 qPrintable(error));
        PrintTest::keepForLooking(path, QStringLiteral("Statements.pdf"));
        const QStringList pages = PrintTest::pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        const QString first = pages[0];
        for (const QString& e : {QStringLiteral("STATEMENT"), QStringLiteral("Page: 1"), QStringLiteral("Kowalski & Sons Joinery"),
                                 QStringLiteral("1008"), QStringLiteral("1035"), QStringLiteral("PAYMENT:"),
                                 QStringLiteral("$760.24"), QStringLiteral("$1,616.09")})
            QVERIFY2(first.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + first));
        QVERIFY(!first.contains(QStringLiteral("1007")));
        QVERIFY(!first.contains(QStringLiteral("O'Brien Plumbing")));
        const QString second = pages[1];
        for (const QString& e : {QStringLiteral("Page: 1"), QStringLiteral("O'Brien Plumbing"), QStringLiteral("$0.00")})
            QVERIFY2(second.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + second));
        QVERIFY(!second.contains(QStringLiteral("INVOICE:")));
        QVERIFY(msgs->shown.isEmpty());
    }

    // Under an ageing choice, with the boxes on: the foot says what is listed and gives the
    // balance, in the real fonts.
    void ageingWithBoxes()
    {
        const QString db = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("sample.tvl"));
        CompanyDatabase::install(CompanyDatabase::open(db));
        QVERIFY(CompanyDetailsRead(*CompanyDb, CompanyDetails));
        PrintSettings.PrintLogo = 1;
        PrintSettings.AgeIng = 30;
        const QString path = dir->filePath(QStringLiteral("Aged.pdf"));
        QVERIFY(PdfWrite(path, QStringLiteral("Statement"), [](PrintEngine& e) { StatementsPrint(e, {6}); }));
        PrintTest::keepForLooking(path, QStringLiteral("StatementAged.pdf"));
        const QString text = PrintTest::pdfText(path);
        for (const QString& e : {QStringLiteral("Invoices more than 30 days old"), QStringLiteral("Total Due:"),
                                 QStringLiteral("Account Balance:")})
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + text));
    }
};

TAVREL_TEST(TestStatementDocument)
TAVREL_TEST(TestStatementRun)
TAVREL_TEST(TestStatementPdf)
#include "tst_statementdocument.moc"
