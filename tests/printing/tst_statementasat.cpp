// Statements as at a day and balance forward ones: the invoices open on the day with their
// payments then, the movements of a period between the balance brought forward and the
// balance at its end (which always meet, for every customer and period, of the sample
// company too), and the ageing on the page.
#include "PrintTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/MasterdataTestSupport.h"
#include "payments/ReceivablesFixture.h"
#include "platform/MessageService.h"
#include "platform/Money.h"
#include "printing/StatementDocument.h"
#include <QLocale>
#include <QtTest>
#include <memory>

using PrintTest::Page;
using Text = RecordingSurface::Text;

namespace {
StatementChoice openItemAsAt(const QDate& day)
{
    StatementChoice c;
    c.asAt = day;
    return c;
}

StatementChoice balanceForward(const QDate& from, const QDate& to)
{
    StatementChoice c;
    c.kind = StatementChoice::BalanceForward;
    c.from = from;
    c.asAt = to;
    return c;
}

QStringList rowAt(const RecordingSurface& s, double y)
{
    QStringList texts;
    for (const Text& t : s.texts) {
        if (t.y == y && !t.text.trimmed().isEmpty())
            texts << t.text.trimmed();
    }
    return texts;
}

// The texts of a line with the column each starts at (margins of 1 cm, a column of 99 twips).
QString columnsAt(const RecordingSurface& s, double y)
{
    QStringList texts;
    for (const Text& t : s.texts) {
        if (t.y == y && !t.text.trimmed().isEmpty())
            texts << t.text.trimmed() + QLatin1Char('@') + QString::number(qRound((t.x - 567) / 99));
    }
    return texts.join(QLatin1Char(' '));
}
}

class TestStatementAsAt : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        PrintTest::setUpSettings();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // As at 30 June: the invoices open then, highest number first, each with what was paid
    // by then; the payment of 1 July and the invoice of that day not there; the payment
    // history only up to the day; the total due is the balance then.
    void openItemsAsAtADay()
    {
        MasterdataTest::openCompany(*dir);
        ReceivablesFixture::fill();
        PrintSettings.PrintPaymentHistory = true;
        StatementDocumentData d;
        QVERIFY(StatementDocumentLoad(101, d, openItemAsAt(ReceivablesFixture::kAsAt)));
        QStringList rows;
        for (const StatementRecord& r : d.rows)
            rows << QStringLiteral("%1:%2:%3").arg(r.InvoiceNumber).arg(r.GrandTotal, 0, 'f', 2).arg(r.TotalPayments, 0, 'f', 2);
        QCOMPARE(rows, (QStringList{"9:1234567.89:0.00", "8:60.00:75.00", "7:-40.00:0.00", "5:500.00:0.00", "4:400.00:0.00",
                                    "3:300.00:0.00", "2:200.00:50.00", "1:100.00:0.00"}));
        QCOMPARE(d.totalDue, 1235962.89);
        QCOMPARE(d.agedAtDay.total(), 1235962.89);
        const long second = d.rows.at(6).InvoiceId;
        QCOMPARE(int(d.payments.at(second).size()), 1);
        QCOMPARE(d.payments.at(second).front().PaymentDate, ReceivablesFixture::kAsAt);

        Page p;
        StatementDocumentLayout(p.engine, d);
        const RecordingSurface& s = p.surface;
        QVERIFY(s.find(QStringLiteral("Date: 6/30/26")));
        const Text* current = s.findContaining(QStringLiteral("CURRENT"));
        QVERIFY(current);
        const QStringList ages = rowAt(s, current->y);
        QCOMPARE(ages, (QStringList{"CURRENT", "1-30 DAYS", "31-60 DAYS", "61-90 DAYS", "OVER 90", "CREDIT"}));
        const double below = [&] {
            double y = 1e12;
            for (const Text& t : s.texts) {
                if (t.y > current->y && t.y < y)
                    y = t.y;
            }
            return y;
        }();
        QCOMPARE(rowAt(s, below), (QStringList{"$1,234,667.89", "$150.00", "$300.00", "$400.00", "$500.00", "-$55.00"}));
        QVERIFY(msgs->shown.isEmpty());
    }

    // June for ANCHOR: brought forward the balance of 31 May, then the month's invoices,
    // credit note and payments in date order, each with the balance after it, ending at the
    // balance of 30 June.
    void balanceForwardPage()
    {
        MasterdataTest::openCompany(*dir);
        ReceivablesFixture::fill();
        StatementDocumentData d;
        QVERIFY(StatementDocumentLoad(101, d, balanceForward(QDate(2026, 6, 1), ReceivablesFixture::kAsAt)));
        QCOMPARE(d.account.broughtForward, 1500.0);
        QCOMPARE(d.totalDue, 1235962.89);
        Page p;
        StatementDocumentLayout(p.engine, d);
        const RecordingSurface& s = p.surface;
        const Text* forward = s.find(QStringLiteral("BALANCE FORWARD"));
        QVERIFY(forward);
        QStringList lines;
        std::vector<double> ys;
        for (const Text& t : s.texts) {
            if (t.y >= forward->y && std::find(ys.begin(), ys.end(), t.y) == ys.end() && ys.size() < 7)
                ys.push_back(t.y);
        }
        for (double y : ys)
            lines << columnsAt(s, y);
        QCOMPARE(lines, (QStringList{"BALANCE FORWARD@12 31-May-26@32 $1,500.00@80",
                                     "8@0 INVOICE:@12 01-Jun-26@25 $60.00@40 $1,560.00@80",
                                     "8@0 PAYMENT:@12 10-Jun-26@25 $60.00@60 $1,500.00@80",
                                     "7@0 CREDIT:@12 15-Jun-26@25 -$40.00@40 $1,460.00@80",
                                     "8@0 PAYMENT:@12 20-Jun-26@25 $15.00@60 $1,445.00@80",
                                     "9@0 INVOICE:@12 30-Jun-26@25 $1,234,567.89@40 $1,236,012.89@80",
                                     "2@0 PAYMENT:@12 30-Jun-26@25 $50.00@60 $1,235,962.89@80"}));
        QCOMPARE(rowAt(s, s.find(QStringLiteral("Total Due:"))->y).value(1), QStringLiteral("$1,235,962.89"));
    }

    void periodsMeet_data()
    {
        QTest::addColumn<bool>("sample");
        QTest::newRow("fixture") << false;
        QTest::newRow("sample company") << true;
    }

    // For every customer and several periods: the balance brought forward is the balance
    // as at the day before, and with the period's movements it comes to the balance at the
    // end, which the ageing at the end adds up to.
    void periodsMeet()
    {
        QFETCH(bool, sample);
        MasterdataTest::openCompany(*dir, sample ? Fixtures::sampleDataPath() : Fixtures::templatePath());
        if (!sample)
            ReceivablesFixture::fill();
        Database& db = *CompanyDb;
        const QDate today = QDate::currentDate();
        const QDate monthStart(today.year(), today.month(), 1);
        QList<std::pair<QDate, QDate>> periods{{monthStart, today},
                                               {monthStart.addMonths(-1), monthStart.addDays(-1)},
                                               {today.addDays(-365), today},
                                               {today.addDays(-90), today.addDays(-90)}};
        if (!sample)
            periods << std::pair{QDate(2026, 6, 1), ReceivablesFixture::kAsAt} << std::pair{QDate(2026, 6, 30), QDate(2026, 7, 1)};
        auto rs = db.OpenRecordset(QStringLiteral("SELECT DISTINCT CustomerId FROM Invoices"), dbOpenSnapshot, dbReadOnly);
        int moved = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            const long id = long(rs->Field(0).toLongLong());
            for (const auto& [from, to] : periods) {
                const BalanceForward::Account a = BalanceForward::Load(db, id, from, to);
                QCOMPARE(a.broughtForward, Receivables::BalanceAsAt(db, id, from.addDays(-1)));
                double balance = a.broughtForward;
                for (const BalanceForward::Movement& m : a.movements) {
                    QVERIFY(m.date >= from && m.date <= to);
                    balance += m.effect();
                }
                QCOMPARE(Money::cents(balance), a.atEnd.total());
                QCOMPARE(a.atEnd.total(), Receivables::BalanceAsAt(db, id, to));
                moved += int(a.movements.size());
            }
        }
        QVERIFY(moved > 0);
    }
};

TAVREL_TEST(TestStatementAsAt)
#include "tst_statementasat.moc"
