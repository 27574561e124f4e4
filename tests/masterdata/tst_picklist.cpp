// What the pick list shows and how it sorts, without the window: sort keys by column kind,
// the stored sort, the rows of each item type and the payment-term statements.
#include "MasterdataTestSupport.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/PickListData.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include <QDate>
#include <QtTest>
#include <algorithm>
#include <memory>

using PickListData::SortKind;
Q_DECLARE_METATYPE(PickListData::SortKind)

namespace {
using MasterdataTest::insert;

QStringList texts(int type, const PickListData::Row& r)
{
    return PickListData::rowTexts(PickListData::typeInfo(type).columns, r);
}

// The first-column texts of the rows after sorting them by `column` in `order`, as the list does.
QStringList sortedFirstTexts(int type, QList<PickListData::Row> rows, int column, Qt::SortOrder order)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return order == Qt::AscendingOrder ? PickListData::keyLess(a.keys[column], b.keys[column])
                                           : PickListData::keyLess(b.keys[column], a.keys[column]);
    });
    QStringList out;
    for (const auto& r : rows)
        out << texts(type, r)[0];
    return out;
}
}

class TestPickList : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        for (int type : {1, 3, 4, 5, 8}) {
            if (SettingsStore::HasSection(PickListData::section(type)))
                SettingsStore::DeleteSetting(PickListData::section(type));
        }
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void keysOrderByValue_data()
    {
        QTest::addColumn<SortKind>("kind");
        QTest::addColumn<QVariant>("smaller");
        QTest::addColumn<QVariant>("larger");
        QTest::newRow("invoice numbers as numbers") << SortKind::Number << QVariant(999.0) << QVariant(1000.0);
        QTest::newRow("negative amount") << SortKind::Number << QVariant(-12.5) << QVariant(3.0);
        QTest::newRow("dates across a year") << SortKind::Date << QVariant(QDate(2025, 12, 31)) << QVariant(QDate(2026, 1, 5));
        QTest::newRow("date with a time") << SortKind::Date << QVariant(QDateTime(QDate(2026, 2, 1), QTime(23, 0)))
                                          << QVariant(QDate(2026, 2, 2));
        QTest::newRow("text ignores case") << SortKind::Text << QVariant("apple") << QVariant("Banana");
        QTest::newRow("capitals no earlier") << SortKind::Text << QVariant("bravo") << QVariant("CHARLIE");
        QTest::newRow("empty before any number") << SortKind::Number << QVariant() << QVariant(-5.0);
        QTest::newRow("empty before any text") << SortKind::Text << QVariant("") << QVariant("a");
    }

    void keysOrderByValue()
    {
        QFETCH(SortKind, kind);
        QFETCH(QVariant, smaller);
        QFETCH(QVariant, larger);
        const QVariant a = PickListData::sortKey(kind, smaller);
        const QVariant b = PickListData::sortKey(kind, larger);
        QVERIFY(PickListData::keyLess(a, b));
        QVERIFY(!PickListData::keyLess(b, a));
        QVERIFY(!PickListData::keyLess(a, a));
    }

    void columnClicks_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::newRow("sort column flips") << QList<int>{0} << 0 << int(Qt::AscendingOrder);
        QTest::newRow("twice restores") << QList<int>{0, 0} << 0 << int(Qt::DescendingOrder);
        QTest::newRow("other column keeps order") << QList<int>{3} << 3 << int(Qt::DescendingOrder);
        QTest::newRow("other column after a flip") << QList<int>{0, 2} << 2 << int(Qt::AscendingOrder);
        QTest::newRow("then flips that one") << QList<int>{2, 2} << 2 << int(Qt::AscendingOrder);
    }

    void columnClicks()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, column);
        QFETCH(int, order);
        PickListData::Sort s = PickListData::loadSort(4);   // first use
        QCOMPARE(s.column, 0);
        QCOMPARE(s.order, Qt::DescendingOrder);
        for (int c : clicks)
            s = PickListData::columnClicked(s, c);
        QCOMPARE(s.column, column);
        QCOMPARE(int(s.order), order);
    }

    void sortIsStoredPerType()
    {
        PickListData::saveSort(5, {2, Qt::AscendingOrder});
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("ListView5"), QStringLiteral("SortKey")), QStringLiteral("2"));
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("ListView5"), QStringLiteral("SortOrder")), QStringLiteral("0"));
        const auto back = PickListData::loadSort(5);
        QCOMPARE(back.column, 2);
        QCOMPARE(back.order, Qt::AscendingOrder);
        // Another type keeps its own first-use sort.
        QCOMPARE(PickListData::loadSort(4).order, Qt::DescendingOrder);
    }

    void invoiceRowsFindTheirCustomer()
    {
        const qlonglong acme = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, ?)"),
                                      {QStringLiteral("ACME"), QStringLiteral("  Acme Ltd  ")});
        const qlonglong zed = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, ?)"),
                                     {QStringLiteral("ZED"), QStringLiteral("Zed & Co")});
        const QString sql = QStringLiteral(
            "INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, GrandTotal, TotalPayments) VALUES (?, ?, ?, ?, ?)");
        insert(sql, {999.0, zed, QDate(2026, 1, 5), 100.0, 40.0});
        insert(sql, {1000.0, acme, QDate(2025, 12, 31), 250.5, 0.0});
        insert(sql, {1001.0, 4242, QDate(2026, 3, 1), 10.0, 10.0});   // its customer is gone

        const auto rows = PickListData::rows(1);
        QCOMPARE(rows.size(), 3);
        QHash<QString, PickListData::Row> byNumber;
        for (const auto& r : rows)
            byNumber.insert(texts(1, r)[0], r);
        QVERIFY(byNumber.contains(QStringLiteral("999")) && byNumber.contains(QStringLiteral("1000")));
        const auto& r1000 = byNumber[QStringLiteral("1000")];
        QCOMPARE(r1000.id2, long(acme));
        QCOMPARE(texts(1, r1000), (QStringList{QStringLiteral("1000"), Formats::shortDate(QDate(2025, 12, 31)),
                                           QStringLiteral("ACME"), QStringLiteral("Acme Ltd"),
                                           Formats::currency(250.5), Formats::currency(250.5)}));
        QCOMPARE(texts(1, byNumber[QStringLiteral("999")]).mid(2),
                 (QStringList{QStringLiteral("ZED"), QStringLiteral("Zed & Co"), Formats::currency(100),
                              Formats::currency(60)}));
        QCOMPARE(texts(1, byNumber[QStringLiteral("1001")]).mid(2, 2), (QStringList{QString(), QString()}));

        QCOMPARE(sortedFirstTexts(1, rows, 0, Qt::AscendingOrder),
                 (QStringList{QStringLiteral("999"), QStringLiteral("1000"), QStringLiteral("1001")}));
        QCOMPARE(sortedFirstTexts(1, rows, 1, Qt::AscendingOrder),
                 (QStringList{QStringLiteral("1000"), QStringLiteral("999"), QStringLiteral("1001")}));
        QCOMPARE(sortedFirstTexts(1, rows, 5, Qt::DescendingOrder),
                 (QStringList{QStringLiteral("1000"), QStringLiteral("999"), QStringLiteral("1001")}));
    }

    void customerAndProductRowsShowNullsEmpty()
    {
        const qlonglong c = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, ?)"),
                                   {QStringLiteral("NOADDR"), QStringLiteral("No Address")});
        const auto customers = PickListData::rows(4);
        QCOMPARE(customers.size(), 1);
        QCOMPARE(customers[0].id, long(c));
        QCOMPARE(texts(4, customers[0]), (QStringList{QStringLiteral("No Address"), QStringLiteral("NOADDR"), QString(),
                                                  QString(), QString()}));
        QCOMPARE(PickListData::rows(3).size(), 1);

        const qlonglong p = insert(QStringLiteral("INSERT INTO Products (ProductName, taxable) VALUES (?, ?)"),
                                   {QStringLiteral("Consulting"), true});
        insert(QStringLiteral("INSERT INTO Products (ProductName, ProductRef, UnitPrice, taxable) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("widget"), QStringLiteral("W1"), 1234.5, false});
        const auto products = PickListData::rows(5);
        QCOMPARE(products.size(), 2);
        QCOMPARE(products[0].id, long(p));
        QCOMPARE(texts(5, products[0]), (QStringList{QStringLiteral("Consulting"), QString(), QString(), QStringLiteral("Yes")}));
        QCOMPARE(texts(5, products[1]), (QStringList{QStringLiteral("widget"), QStringLiteral("W1"),
                                                 Formats::standard(1234.5), QStringLiteral("No")}));
        // Case-insensitive: "widget" after "Consulting" ascending, whatever the capitals.
        QCOMPARE(sortedFirstTexts(5, products, 0, Qt::DescendingOrder),
                 (QStringList{QStringLiteral("widget"), QStringLiteral("Consulting")}));
    }

    void unknownTypeHasNothing()
    {
        QVERIFY(!PickListData::typeInfo(2).known);
        QVERIFY(PickListData::rows(2).isEmpty());
        QVERIFY(PickListData::typeInfo(8).known);
    }

    void paymentTermsAreOrdinaryText()
    {
        const QString apostrophe = QStringLiteral("30 days' credit");
        const QString quoted = QStringLiteral("Pay \"on receipt\"; DROP TABLE Customers");
        const int before = PickListData::rows(8).size();
        PickListData::paymentTermAdd(apostrophe);
        PickListData::paymentTermAdd(quoted);
        auto terms = PickListData::rows(8);
        QCOMPARE(terms.size(), before + 2);
        long id = -99;
        for (const auto& r : terms) {
            if (texts(8, r)[0] == apostrophe)
                id = r.id;
        }
        QVERIFY(id != -99);
        QVERIFY(std::any_of(terms.begin(), terms.end(), [&](const auto& r) { return texts(8, r)[0] == quoted; }));

        PickListData::paymentTermRename(id, QStringLiteral("Net \"7\" o'clock"));
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT PaymentTerm FROM PaymentTerms WHERE PtermId = ?"), {qlonglong(id)})
                     .toString(),
                 QStringLiteral("Net \"7\" o'clock"));

        QCOMPARE(PickListData::paymentTermUsers(id), qint64(0));
        insert(QStringLiteral("INSERT INTO Customers (CustomerName, Ptermid) VALUES (?, ?)"), {QStringLiteral("A"), qlonglong(id)});
        insert(QStringLiteral("INSERT INTO Customers (CustomerName, Ptermid) VALUES (?, ?)"), {QStringLiteral("B"), qlonglong(id)});
        QCOMPARE(PickListData::paymentTermUsers(id), qint64(2));

        PickListData::paymentTermDelete(id);
        QCOMPARE(PickListData::rows(8).size(), before + 1);
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(), 2);
    }
};

TAVREL_TEST(TestPickList)
#include "tst_picklist.moc"
