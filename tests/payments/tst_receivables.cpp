// What each customer owed on a day and how old it was: the columns of every customer of a
// small company on both sides of each boundary, by due date and by invoice date, the due
// day of the payment terms, and what the figures promise: the columns add up to the
// balance, a past day does not move when later entries come, and today's balance is the
// account balance the payment window shows, for every customer of the sample company too.
#include "ReceivablesFixture.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/MasterdataTestSupport.h"
#include "payments/AccountBalance.h"
#include "payments/Receivables.h"
#include "platform/MessageService.h"
#include "platform/Money.h"
#include <QtTest>
#include <memory>

using namespace Receivables;
using Columns = QList<double>;   // Current, 1-30, 31-60, 61-90, over 90, credit, total

Q_DECLARE_METATYPE(Receivables::Basis)

namespace {
Columns columnsOf(const CustomerAgeing& c)
{
    Columns out(c.buckets.begin(), c.buckets.end());
    out << c.credit << c.total();
    return out;
}

std::vector<long> customerIds(Database& db)
{
    std::vector<long> ids;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT DISTINCT CustomerId FROM Invoices"), dbOpenSnapshot, dbReadOnly);
    for (; !rs->Eof(); rs->MoveNext())
        ids.push_back(long(rs->Field(0).toLongLong()));
    return ids;
}

std::map<long, CustomerAgeing> byId(const std::vector<CustomerAgeing>& rows)
{
    std::map<long, CustomerAgeing> out;
    for (const CustomerAgeing& c : rows)
        out.emplace(c.customerId, c);
    return out;
}

// The columns of each customer add up to its balance, and a customer's own run gives the
// same line as the run of all.
void checkAddsUp(Database& db, const QDate& day, Basis basis)
{
    Request all{day, basis, 0, true};
    const std::vector<CustomerAgeing> rows = AgedReceivables(db, all);
    for (const CustomerAgeing& c : rows) {
        double sum = c.credit;
        double items = 0;
        for (double b : c.buckets) {
            QVERIFY(b >= 0);
            sum += b;
        }
        for (const OpenItem& i : c.items)
            items += i.open;
        QVERIFY(c.credit <= 0);
        QCOMPARE(Money::cents(sum), c.total());
        QCOMPARE(Money::cents(items), c.total());
        QCOMPARE(BalanceAsAt(db, c.customerId, day), c.total());
        Request one{day, basis, c.customerId, false};
        const std::vector<CustomerAgeing> alone = AgedReceivables(db, one);
        QCOMPARE(alone.size(), size_t(1));
        QCOMPARE(columnsOf(alone.front()), columnsOf(c));
    }
}
}

class TestReceivables : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void dueDate_data()
    {
        QTest::addColumn<QDate>("invoiced");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QDate>("due");
        QTest::newRow("days") << QDate(2026, 1, 31) << "30 days" << QDate(2026, 3, 2);
        QTest::newRow("net") << QDate(2026, 6, 30) << "Net 14" << QDate(2026, 7, 14);
        QTest::newRow("cash") << QDate(2026, 6, 30) << "Cash on delivery" << QDate(2026, 6, 30);
        QTest::newRow("no term") << QDate(2026, 6, 30) << "" << QDate(2026, 6, 30);
        QTest::newRow("end of month") << QDate(2026, 2, 3) << "End of month" << QDate(2026, 2, 28);
        QTest::newRow("end of month following") << QDate(2026, 1, 31) << "End of month following" << QDate(2026, 2, 28);
        QTest::newRow("eom next, leap year") << QDate(2028, 1, 1) << "EOM next month" << QDate(2028, 2, 29);
        QTest::newRow("year end") << QDate(2026, 12, 31) << "end of the month following" << QDate(2027, 1, 31);
    }

    void dueDate()
    {
        QFETCH(QDate, invoiced);
        QFETCH(QString, term);
        QFETCH(QDate, due);
        QCOMPARE(DueDate(invoiced, term), due);
    }

    void columns_data()
    {
        QTest::addColumn<QDate>("asAt");
        QTest::addColumn<Basis>("basis");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<Columns>("expected");   // empty: not listed
        const QDate d = ReceivablesFixture::kAsAt;
        const auto due = Basis::DueDate;
        const auto dated = Basis::InvoiceDate;
        QTest::newRow("anchor by due date") << d << due << "ANCHOR"
                                            << Columns{1234667.89, 150, 300, 400, 500, -55, 1235962.89};
        QTest::newRow("anchor by invoice date") << d << dated << "ANCHOR"
                                                << Columns{1234567.89, 100, 150, 300, 900, -55, 1235962.89};
        // The day before: the invoice of the day and the payment on it are not there yet,
        // and every invoice is a day younger.
        QTest::newRow("anchor the day before") << d.addDays(-1) << due << "ANCHOR"
                                               << Columns{100, 500, 400, 500, 0, -55, 1445};
        // The day after: the payment of 1 July and the invoice of that day count.
        QTest::newRow("anchor the day after") << d.addDays(1) << due << "ANCHOR"
                                              << Columns{1235567.89, 100, 425, 400, 500, -55, 1236937.89};
        QTest::newRow("birch, cash") << d << due << "BIRCH" << Columns{0, 10, 0, 0, 66.66, 0, 76.66};
        QTest::newRow("birch paid after") << QDate(2026, 7, 2) << due << "BIRCH" << Columns{0, 0, 0, 0, 66.66, 0, 66.66};
        QTest::newRow("cedar, month end") << d << due << "CEDAR" << Columns{70, 80, 0, 0, 0, 0, 150};
        QTest::newRow("cedar by invoice date") << d << dated << "CEDAR" << Columns{0, 70, 0, 80, 0, 0, 150};
        QTest::newRow("elm paid on the day") << d << due << "ELM" << Columns{};
        QTest::newRow("elm the day before") << d.addDays(-1) << due << "ELM" << Columns{0, 45, 0, 0, 0, 0, 45};
        QTest::newRow("before anything") << QDate(2026, 1, 30) << due << "BIRCH" << Columns{};
    }

    void columns()
    {
        QFETCH(QDate, asAt);
        QFETCH(Basis, basis);
        QFETCH(QString, ref);
        QFETCH(Columns, expected);
        MasterdataTest::openCompany(*dir);
        ReceivablesFixture::fill();
        const std::vector<CustomerAgeing> rows = AgedReceivables(*CompanyDb, {asAt, basis, 0, false});
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const CustomerAgeing& c) { return c.customerRef == ref; });
        if (expected.isEmpty()) {
            QVERIFY(found == rows.end());
            return;
        }
        QVERIFY(found != rows.end());
        QCOMPARE(columnsOf(*found), expected);
        QVERIFY(msgs->shown.isEmpty());
    }

    // Each open invoice with its age: the credit note and the over-payment among them,
    // the invoice after the day not.
    void items()
    {
        MasterdataTest::openCompany(*dir);
        ReceivablesFixture::fill();
        const std::vector<CustomerAgeing> rows = AgedReceivables(*CompanyDb, {ReceivablesFixture::kAsAt, Basis::DueDate, 101, true});
        QCOMPARE(rows.size(), size_t(1));
        QStringList seen;
        for (const OpenItem& i : rows.front().items)
            seen << QStringLiteral("%1:%2:%3:%4").arg(i.invoiceNumber).arg(i.days).arg(i.open, 0, 'f', 2).arg(i.bucket);
        QCOMPARE(seen, (QStringList{"5:91:500.00:4", "4:61:400.00:3", "3:31:300.00:2", "2:30:150.00:1",
                                    "1:0:100.00:0", "8:-1:-15.00:0", "7:-15:-40.00:0", "9:-30:1234567.89:0"}));
        QCOMPARE(rows.front().items.front().dueDate, QDate(2026, 3, 31));
    }

    void invariants_data()
    {
        QTest::addColumn<bool>("sample");
        QTest::newRow("fixture") << false;
        QTest::newRow("sample company") << true;
    }

    // For every customer, on month ends, the fixture's days and today: the columns add up,
    // a past day does not change when later invoices and payments come, and today's
    // balance is the account balance.
    void invariants()
    {
        QFETCH(bool, sample);
        MasterdataTest::openCompany(*dir, sample ? Fixtures::sampleDataPath() : Fixtures::templatePath());
        if (!sample)
            ReceivablesFixture::fill();
        Database& db = *CompanyDb;
        const QDate today = QDate::currentDate();
        QList<QDate> days{today, today.addDays(-1), QDate(today.year(), today.month(), 1).addDays(-1),
                          today.addDays(-45), today.addDays(-100), today.addDays(-400)};
        if (!sample)
            days << ReceivablesFixture::kAsAt << ReceivablesFixture::kAsAt.addDays(-1) << QDate(2026, 5, 31);

        for (const QDate& day : days) {
            for (Basis basis : {Basis::DueDate, Basis::InvoiceDate}) {
                checkAddsUp(db, day, basis);
                if (QTest::currentTestFailed())
                    return;
            }
        }

        const std::map<long, CustomerAgeing> now = byId(AgedReceivables(db, {today, Basis::DueDate, 0, false}));
        int owing = 0;
        const std::vector<long> ids = customerIds(db);
        for (long id : ids) {
            const auto found = now.find(id);
            const double balance = found == now.end() ? 0.0 : found->second.total();
            QCOMPARE(balance, Money::cents(AccountBalanceGet(id)));
            owing += balance != 0;
        }
        QVERIFY(owing > 0);

        // Entered later, dated after the day: an invoice paid in part, a payment on the
        // oldest invoice, a credit note. The day does not move.
        for (const QDate& day : days) {
            const std::map<long, CustomerAgeing> before = byId(AgedReceivables(db, {day, Basis::InvoiceDate, 0, true}));
            const long later = ReceivablesFixture::invoice(ids.front(), 90000 + day.dayOfYear(), day.addDays(1), 321.09);
            ReceivablesFixture::payment(later, 300, day.addDays(1));
            ReceivablesFixture::invoice(ids.back(), 91000 + day.dayOfYear(), day.addDays(2), -12.34);
            auto oldest = db.OpenRecordset(QStringLiteral("SELECT InvoiceId FROM Invoices ORDER BY InvoiceDate"),
                                           dbOpenSnapshot, dbReadOnly);
            ReceivablesFixture::payment(long(oldest->Field(0).toLongLong()), 7.5, day.addDays(1));
            const std::map<long, CustomerAgeing> after = byId(AgedReceivables(db, {day, Basis::InvoiceDate, 0, true}));
            QCOMPARE(after.size(), before.size());
            for (const auto& [id, c] : before) {
                QCOMPARE(columnsOf(after.at(id)), columnsOf(c));
                QCOMPARE(after.at(id).items.size(), c.items.size());
            }
        }
        QVERIFY(msgs->shown.isEmpty());
    }
};

TAVREL_TEST(TestReceivables)
#include "tst_receivables.moc"
