// What the pick list shows and how it sorts, without the window: sort keys by column kind,
// the stored sort, the rows of each item type and the payment-term statements.
#include "MasterdataTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/PickListData.h"
#include "masterdata/PickListModel.h"
#include "masterdata/PickListSearch.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include <QDate>
#include <QSignalSpy>
#include <QtTest>
#include <numeric>
#include <algorithm>
#include <memory>

using PickListData::SortKind;
using PickListData::Table;
Q_DECLARE_METATYPE(PickListData::SortKind)

namespace {
using MasterdataTest::insert;

// The ids of a list's rows as the window shows them after sorting by `column`.
QList<qint64> sortedIds(Table t, int column, Qt::SortOrder order)
{
    PickListModel m;
    m.setContent(std::move(t));
    m.sort(column, order);
    QList<qint64> out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.idAt(i);
    return out;
}

// The first-column texts of the rows after sorting them by `column` in `order`.
QStringList sortedFirstTexts(Table t, int column, Qt::SortOrder order)
{
    PickListModel m;
    m.setContent(std::move(t));
    m.sort(column, order);
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.text(i, 0);
    return out;
}

// A list of one column holding `values` (null: no value), row ids 0, 1, 2, ...
Table oneColumn(SortKind kind, const QVariantList& values)
{
    const auto display = kind == SortKind::Number ? PickListData::Display::Number
                         : kind == SortKind::Date ? PickListData::Display::ShortDate
                                                  : PickListData::Display::Text;
    Table t({PickListData::Column{QStringLiteral("c"), false, kind, display}});
    for (int i = 0; i < values.size(); ++i) {
        const int row = t.addRow(i);
        const QVariant& v = values[i];
        if (v.isNull())
            continue;
        if (kind == SortKind::Number)
            t.setNumber(row, 0, v.toDouble());
        else if (kind == SortKind::Date)
            t.setDay(row, 0, v.toDate().toJulianDay());
        else
            t.setText(row, 0, v.toString());
    }
    return t;
}

// What a row showed and sorted by when the list was read from its kept record set: the
// values of each column, compared empty first, numbers and dates by value, texts ignoring case.
struct Reference
{
    qint64 id;
    QVariantList keys;
};

bool referenceLess(const QVariant& a, const QVariant& b)
{
    const bool aEmpty = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bEmpty = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (aEmpty || bEmpty)
        return aEmpty && !bEmpty;
    if (a.typeId() == QMetaType::Double)
        return a.toDouble() < b.toDouble();
    if (a.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate();
    return a.toString().toCaseFolded() < b.toString().toCaseFolded();
}

QVariant numberOrNull(const QVariant& v) { return v.isNull() ? QVariant() : QVariant(v.toDouble()); }

QList<Reference> referenceRows(int type)
{
    QList<Reference> out;
    if (type == 1) {
        QHash<qint64, QPair<QVariant, QVariant>> customers;
        auto c = CompanyDb->OpenRecordset(QStringLiteral("SELECT CustomerId, CustomerRef, CustomerName FROM Customers"),
                                          dbOpenSnapshot);
        for (; !c->Eof(); c->MoveNext())
            customers.insert(c->Field(0).toLongLong(), {c->Field(1), c->Field(2).toString().trimmed()});
        InvoicesView->Requery();
        for (InvoicesView->MoveFirst(); !InvoicesView->Eof(); InvoicesView->MoveNext()) {
            const auto& v = *InvoicesView;
            const auto names = customers.value(v.Field(QStringLiteral("CustomerId")).toLongLong());
            const double total = v.Field(QStringLiteral("GrandTotal")).toDouble();
            out << Reference{v.Field(QStringLiteral("InvoiceId")).toLongLong(),
                             {numberOrNull(v.Field(QStringLiteral("InvoiceNumber"))),
                              v.Field(QStringLiteral("InvoiceDate")).toDate(), names.first, names.second, total,
                              total - v.Field(QStringLiteral("TotalPayments")).toDouble()}};
            if (!out.last().keys[1].toDate().isValid())
                out.last().keys[1] = QVariant();
        }
    } else if (type == 4) {
        CustomersView->Requery();
        for (CustomersView->MoveFirst(); !CustomersView->Eof(); CustomersView->MoveNext()) {
            const auto& v = *CustomersView;
            QVariantList keys;
            for (const char* f : {"CustomerName", "CustomerRef", "ContactName", "PhoneNumber", "Email"})
                keys << v.Field(QString::fromLatin1(f));
            out << Reference{v.Field(QStringLiteral("Customers.CustomerId")).toLongLong(), keys};
        }
    } else {
        ProductsView->Requery();
        for (ProductsView->MoveFirst(); !ProductsView->Eof(); ProductsView->MoveNext()) {
            const auto& v = *ProductsView;
            const QVariant taxable = v.Field(QStringLiteral("taxable"));
            out << Reference{v.Field(QStringLiteral("ProductId")).toLongLong(),
                             {v.Field(QStringLiteral("ProductName")), v.Field(QStringLiteral("ProductRef")),
                              numberOrNull(v.Field(QStringLiteral("UnitPrice"))),
                              taxable.isNull() ? QVariant() : QVariant(Formats::yesNo(taxable.toBool()))}};
        }
    }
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
        // Equal values keep the order they had.
        const Table t = oneColumn(kind, {smaller, larger, smaller});
        QCOMPARE(sortedIds(t, 0, Qt::AscendingOrder), (QList<qint64>{0, 2, 1}));
        QCOMPARE(sortedIds(t, 0, Qt::DescendingOrder), (QList<qint64>{1, 0, 2}));
    }

    // Thousands of rows with repeated, negative, fractional, huge and missing amounts and
    // both zeros: each order is what a stable sort of the values gives, a sort of a sort
    // included (equal values keep the order the first sort left).
    void manyNumbersSortAsAStableSort()
    {
        QVariantList values;
        quint32 seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int i = 0; i < 5000; ++i) {
            switch (next() % 6) {
            case 0: values << QVariant(); break;
            case 1: values << QVariant(double(int(next() % 50)) - 25); break;
            case 2: values << QVariant((double(next() % 100000) - 50000) / 100.0); break;
            case 3: values << QVariant(next() % 2 ? 0.0 : -0.0); break;
            case 4: values << QVariant(double(next()) * 1e9); break;
            default: values << QVariant(-double(next()) * 1e-3); break;
            }
        }
        const auto less = [&](int a, int b) {
            const QVariant& x = values[a];
            const QVariant& y = values[b];
            return !y.isNull() && (x.isNull() || x.toDouble() < y.toDouble());
        };
        QList<int> expected(values.size());
        std::iota(expected.begin(), expected.end(), 0);
        PickListModel m;
        m.setContent(oneColumn(SortKind::Number, values));
        for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            std::stable_sort(expected.begin(), expected.end(),
                             [&](int a, int b) { return order == Qt::AscendingOrder ? less(a, b) : less(b, a); });
            m.sort(0, order);
            QList<int> shown;
            for (int i = 0; i < m.rowCount(); ++i)
                shown << int(m.idAt(i));
            QCOMPARE(shown, expected);
        }
    }

    // Texts taken straight from the database's UTF-8 read as QString::fromUtf8 reads them,
    // among texts added before and after them in the same column.
    void utf8TextsReadAsQStringDoes_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ASCII") << QByteArray("Harbour Plumbing");
        QTest::newRow("accents") << QByteArray("Caf\xc3\xa9 M\xc3\xbcller");
        QTest::newRow("beyond U+FFFF") << QByteArray("Smile \xf0\x9f\x98\x80 Co");
        QTest::newRow("not UTF-8") << QByteArray("bad \xff\xc3 end \xe2\x82");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfMarked");
        QTest::newRow("spaces around") << QByteArray(" \t Padded Name \xc2\xa0");
        QTest::newRow("only spaces") << QByteArray("   ");
        QTest::newRow("empty") << QByteArray("");
    }

    void utf8TextsReadAsQStringDoes()
    {
        QFETCH(QByteArray, utf8);
        Table t({PickListData::Column{QStringLiteral("Name"), false, SortKind::Text, PickListData::Display::Text}});
        const int before = t.addText(0, u"before");
        const int plain = t.addUtf8Text(0, utf8);
        const int trimmed = t.addUtf8Text(0, utf8, true);
        const int after = t.addText(0, u"after");
        QCOMPARE(t.textCount(0), 4);
        QCOMPARE(t.text(0, before).toString(), QStringLiteral("before"));
        QCOMPARE(t.text(0, plain).toString(), QString::fromUtf8(utf8));
        QCOMPARE(t.text(0, trimmed).toString(), QString::fromUtf8(utf8).trimmed());
        QCOMPARE(t.text(0, after).toString(), QStringLiteral("after"));
        // A row's empty text is no value.
        const int row = t.addRow(1);
        t.setUtf8Text(row, 0, utf8);
        QCOMPARE(t.isEmpty(row, 0), utf8.isEmpty());
        QCOMPARE(t.cellText(row, 0), QString::fromUtf8(utf8));
    }

    // A column of several megabytes of text, whose block grows from the heap into memory
    // mapped on its own and is moved there, keeps every text through its growth, a copy of
    // the table and giving back its spare room.
    void manyTextsSurviveTheirBlockGrowing()
    {
        const auto textOf = [](int i) { return QStringLiteral("Customer %1 ").arg(i).repeated(1 + i % 7); };
        Table t({PickListData::Column{QStringLiteral("Name"), false, SortKind::Text, PickListData::Display::Text}});
        constexpr int kTexts = 30000;   // about 4 MB of UTF-16
        for (int i = 0; i < kTexts; ++i)
            t.setUtf8Text(t.addRow(i), 0, textOf(i).toUtf8());
        const Table copy = t;
        t.squeeze();
        for (const Table* table : {static_cast<const Table*>(&t), &copy}) {
            QCOMPARE(table->textCount(0), kTexts);
            for (int i = 0; i < kTexts; i += 997)
                QCOMPARE(table->cellText(i, 0), textOf(i));
            QCOMPARE(table->cellText(kTexts - 1, 0), textOf(kTexts - 1));
        }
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
        QHash<QString, int> byNumber;
        for (int r = 0; r < rows.size(); ++r)
            byNumber.insert(rows.cellText(r, 0), r);
        QVERIFY(byNumber.contains(QStringLiteral("999")) && byNumber.contains(QStringLiteral("1000")));
        const int r1000 = byNumber[QStringLiteral("1000")];
        QCOMPARE(rows.id2(r1000), acme);
        QCOMPARE(rows.rowTexts(r1000), (QStringList{QStringLiteral("1000"), Formats::shortDate(QDate(2025, 12, 31)),
                                           QStringLiteral("ACME"), QStringLiteral("Acme Ltd"),
                                           Formats::currency(250.5), Formats::currency(250.5)}));
        QCOMPARE(rows.rowTexts(byNumber[QStringLiteral("999")]).mid(2),
                 (QStringList{QStringLiteral("ZED"), QStringLiteral("Zed & Co"), Formats::currency(100),
                              Formats::currency(60)}));
        QCOMPARE(rows.rowTexts(byNumber[QStringLiteral("1001")]).mid(2, 2), (QStringList{QString(), QString()}));

        QCOMPARE(sortedFirstTexts(rows, 0, Qt::AscendingOrder),
                 (QStringList{QStringLiteral("999"), QStringLiteral("1000"), QStringLiteral("1001")}));
        QCOMPARE(sortedFirstTexts(rows, 1, Qt::AscendingOrder),
                 (QStringList{QStringLiteral("1000"), QStringLiteral("999"), QStringLiteral("1001")}));
        QCOMPARE(sortedFirstTexts(rows, 5, Qt::DescendingOrder),
                 (QStringList{QStringLiteral("1000"), QStringLiteral("999"), QStringLiteral("1001")}));
    }

    void customerAndProductRowsShowNullsEmpty()
    {
        const qlonglong c = insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES (?, ?)"),
                                   {QStringLiteral("NOADDR"), QStringLiteral("No Address")});
        const auto customers = PickListData::rows(4);
        QCOMPARE(customers.size(), 1);
        QCOMPARE(customers.id(0), c);
        QCOMPARE(customers.rowTexts(0), (QStringList{QStringLiteral("No Address"), QStringLiteral("NOADDR"), QString(),
                                                  QString(), QString()}));
        QCOMPARE(PickListData::rows(3).size(), 1);

        const qlonglong p = insert(QStringLiteral("INSERT INTO Products (ProductName, taxable) VALUES (?, ?)"),
                                   {QStringLiteral("Consulting"), true});
        insert(QStringLiteral("INSERT INTO Products (ProductName, ProductRef, UnitPrice, taxable) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("widget"), QStringLiteral("W1"), 1234.5, false});
        const auto products = PickListData::rows(5);
        QCOMPARE(products.size(), 2);
        QCOMPARE(products.id(0), p);
        QCOMPARE(products.rowTexts(0), (QStringList{QStringLiteral("Consulting"), QString(), QString(), QStringLiteral("Yes")}));
        QCOMPARE(products.rowTexts(1), (QStringList{QStringLiteral("widget"), QStringLiteral("W1"),
                                                 Formats::standard(1234.5), QStringLiteral("No")}));
        // Case-insensitive: "widget" after "Consulting" ascending, whatever the capitals.
        QCOMPARE(sortedFirstTexts(products, 0, Qt::DescendingOrder),
                 (QStringList{QStringLiteral("widget"), QStringLiteral("Consulting")}));
    }

    // Read straight from the file, each list still shows the rows of its kept record set in
    // that set's order, and sorting by any column in either order gives what sorting the
    // set's values gives: ties, empty values, case, accents, a customer that is gone.
    void listsKeepTheRecordSetOrder_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("invoices") << 1;
        QTest::newRow("customers") << 4;
        QTest::newRow("products") << 5;
    }

    void listsKeepTheRecordSetOrder()
    {
        QFETCH(int, type);
        const QString address = QStringLiteral("INSERT INTO Addresses (ContactName, PhoneNumber, Email) VALUES (?, ?, ?)");
        const QString customer =
            QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName, BillingAddressId) VALUES (?, ?, ?)");
        const qlonglong a1 = insert(address, {QStringLiteral("Ann"), QStringLiteral("555"), QVariant()});
        const qlonglong a2 = insert(address, {QStringLiteral("ann"), QVariant(), QStringLiteral("a@b.c")});
        const qlonglong zoe = insert(customer, {QStringLiteral("ZOE"), QStringLiteral("Zoë"), a1});
        const qlonglong acme = insert(customer, {QStringLiteral("AC1"), QStringLiteral("acme"), a2});
        const qlonglong acme2 = insert(customer, {QStringLiteral("ac1"), QStringLiteral("ACME"), QVariant()});
        const qlonglong blank = insert(customer, {QVariant(), QStringLiteral("  Acme "), QVariant()});
        const QString invoice = QStringLiteral(
            "INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, GrandTotal, TotalPayments) VALUES (?, ?, ?, ?, ?)");
        const QDate d(2026, 3, 1);
        // Stored out of customer order, with equal numbers, dates and amounts across customers
        // (a server company holds each number once: there the numbers differ a little).
        const bool unique = Fixtures::onServer();
        insert(invoice, {5.0, acme2, d, 10.0, 0.0});
        insert(invoice, {3.0, zoe, d.addDays(-1), 10.0, 10.0});
        insert(invoice, {QVariant(), acme, QVariant(), 0.0, 0.0});
        insert(invoice, {unique ? 5.25 : 5.0, zoe, d, 99.5, 0.0});
        insert(invoice, {1.0, 4242, d, 10.0, 0.0});
        insert(invoice, {2.0, QVariant(), d.addDays(3), -4.0, 0.0});
        insert(invoice, {4.0, blank, d.addDays(-400), 10.0, 5.0});
        insert(invoice, {unique ? 5.5 : 5.0, acme, d, 10.0, 0.0});
        const QString product = QStringLiteral("INSERT INTO Products (ProductName, ProductRef, UnitPrice, taxable) VALUES (?, ?, ?, ?)");
        insert(product, {QStringLiteral("bolt"), QStringLiteral("B"), 2.0, true});
        insert(product, {QStringLiteral("Bolt"), QVariant(), QVariant(), false});
        insert(product, {QStringLiteral("Anchor"), QStringLiteral("b"), 2.0, false});
        insert(product, {QStringLiteral("bolt"), QStringLiteral("A"), 1.0, true});

        const QList<Reference> base = referenceRows(type);
        QList<qint64> baseIds;
        for (const Reference& r : base)
            baseIds << r.id;
        const Table rows = PickListData::rows(type);
        QCOMPARE(rows.size(), base.size());
        QList<qint64> unsorted;
        for (int r : Table(rows).takeShownOrder())
            unsorted << rows.id(r);
        QCOMPARE(unsorted, baseIds);

        for (int column = 0; column < rows.columnCount(); ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                QList<Reference> expected = base;
                std::stable_sort(expected.begin(), expected.end(), [&](const Reference& a, const Reference& b) {
                    return order == Qt::AscendingOrder ? referenceLess(a.keys[column], b.keys[column])
                                                       : referenceLess(b.keys[column], a.keys[column]);
                });
                QList<qint64> expectedIds;
                for (const Reference& r : expected)
                    expectedIds << r.id;
                const QList<qint64> shown = sortedIds(rows, column, order);
                if (shown != expectedIds)
                    qWarning() << "column" << column << "order" << order;
                QCOMPARE(shown, expectedIds);
            }
        }
    }

    // An amount is found as the list shows it and as it is written plainly, whichever way
    // the row's number is held; letters find no number.
    void searchFindsAmountsAsShownAndPlain_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<qint64>>("found");
        QTest::newRow("one decimal") << QString() << "1234.5" << QList<qint64>{0};
        QTest::newRow("two decimals") << QString() << "234.50" << QList<qint64>{0};
        QTest::newRow("grouped as shown") << QString() << "1,234" << QList<qint64>{0};
        QTest::newRow("currency sign") << QString() << "$1" << QList<qint64>{0, 1, 3};
        QTest::newRow("negative") << QString() << "-12.5" << QList<qint64>{1};
        QTest::newRow("below a cent") << QString() << "0.001" << QList<qint64>{2};
        QTest::newRow("exponent") << QString() << "E+20" << QList<qint64>{3};
        QTest::newRow("letters") << QString() << "abc" << QList<qint64>{};
        // 0.1 + 0.2 lies below what 15 digits show; 1000.10 - 1000 does not.
        QTest::newRow("error unseen, plain") << QString() << "0.3" << QList<qint64>{5};
        QTest::newRow("error unseen, shown") << QString() << "$0.3" << QList<qint64>{5};
        QTest::newRow("error seen, 15 digits") << QString() << "0.10000000000002" << QList<qint64>{6};
        QTest::newRow("error seen, to the cent") << QString() << "0.10" << QList<qint64>{6};
        // Where decimals are written with a comma and groups with a point: "1.234,50 €".
        QTest::newRow("comma region, plain") << "de_DE" << "1234.5" << QList<qint64>{0};
        QTest::newRow("comma region, digits") << "de_DE" << "1234" << QList<qint64>{0};
        QTest::newRow("comma region, grouped") << "de_DE" << "1.234" << QList<qint64>{0};
        QTest::newRow("comma region, decimals") << "de_DE" << "234,5" << QList<qint64>{0};
        QTest::newRow("comma region, negative") << "de_DE" << "-12,5" << QList<qint64>{1};
        // A sign of letters, typed in another case: "RM1,234.50".
        QTest::newRow("letters for a sign") << "ms_MY" << "rm1" << QList<qint64>{0, 1, 3};
        QTest::newRow("letters for a sign, grouped") << "ms_MY" << "RM1,2" << QList<qint64>{0};
    }

    // What the search compares is made ahead a little at a time; a search that comes when
    // only part of it is made finds the same rows as one that makes it all itself, and
    // the making ends.
    void searchWhileItsPreparationIsPartway()
    {
        using PickListData::Display;
        Table t({PickListData::Column{QStringLiteral("Name"), false, SortKind::Text, Display::Text},
                 PickListData::Column{QStringLiteral("Date"), false, SortKind::Date, Display::ShortDate},
                 PickListData::Column{QStringLiteral("Total"), true, SortKind::Number, Display::Currency}});
        const QStringList names = {QStringLiteral("Bakery Ltd"), QStringLiteral("Café Noël"), QStringLiteral("ACME")};
        for (const QString& n : names)
            t.addText(0, n);
        for (int r = 0; r < 60000; ++r) {
            const int row = t.addRow(r);
            t.setTextAt(row, 0, r % 4 == 3 ? -1 : r % 3);
            t.setDay(row, 1, QDate(2024, 1, 1).toJulianDay() + r % 900);
            t.setNumber(row, 2, (r * 37 % 100000) / 100.0);
        }
        const QStringList needles = {QStringLiteral("noel"), QStringLiteral("7"),
                                     PickListSearch::fold(Formats::shortDate(QDate(2025, 3, 4))),
                                     QStringLiteral("12.5"), PickListSearch::fold(Formats::currency(999.99))};
        PickListSearch partway;
        partway.prepareSome(t, 1);   // part of it, on any machine this test runs on
        for (const QString& needle : needles) {
            const std::vector<char> expected = PickListSearch().matches(t, needle);
            QVERIFY2(std::count(expected.begin(), expected.end(), char(1)) > 0, qPrintable(needle));
            QVERIFY2(partway.matches(t, needle) == expected, qPrintable(needle));
        }
        PickListSearch ahead;
        int slices = 0;
        while (!ahead.prepareSome(t, 5))
            QVERIFY(++slices < 10000);
        for (const QString& needle : needles)
            QVERIFY2(ahead.matches(t, needle) == PickListSearch().matches(t, needle), qPrintable(needle));
    }

    // A search typed before what it compares is made shows at once the rows found in its
    // first slice, adds the rest as the making goes on, and ends with the rows a search
    // typed once everything was made finds, in the list's order.
    void searchTypedEarlyEndsWithWhatALaterOneFinds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("group separator") << "1,2";
        QTest::newRow("currency sign") << "$1";
        QTest::newRow("plain digits") << "12";
        QTest::newRow("a name") << "NOËL";
    }

    void searchTypedEarlyEndsWithWhatALaterOneFinds()
    {
        QFETCH(QString, typed);
        using PickListData::Display;
        Table t({PickListData::Column{QStringLiteral("Name"), false, SortKind::Text, Display::Text},
                 PickListData::Column{QStringLiteral("Date"), false, SortKind::Date, Display::ShortDate},
                 PickListData::Column{QStringLiteral("Total"), true, SortKind::Number, Display::Currency},
                 PickListData::Column{QStringLiteral("Due"), true, SortKind::Number, Display::Currency}});
        for (int r = 0; r < 40000; ++r) {
            const int row = t.addRow(r);
            // Names repeat, as customers' do over their invoices; the last rows hold names of their own.
            t.setText(row, 0, r < 36000 ? QStringLiteral("Café %1").arg(r % 5000) : QStringLiteral("Noël %1").arg(r));
            t.setDay(row, 1, QDate(2024, 1, 1).toJulianDay() + r % 900);
            t.setNumber(row, 2, (r * 37 % 1000000) / 100.0);
            t.setNumber(row, 3, r % 3 == 0 ? 0.0 : (r * 53 % 300000) / 100.0);
        }
        PickListSearch later;
        int slices = 0;
        while (!later.prepareSome(t, 5))
            QVERIFY(++slices < 100000);
        const QString folded = PickListModel::searchFolded(typed);
        const std::vector<char> found = later.matches(t, folded);

        PickListModel m;
        m.setContent(t);
        m.sort(2, Qt::DescendingOrder);
        QList<qint64> expected;
        for (int i = 0; i < m.rowCount(); ++i) {
            if (found[size_t(m.idAt(i))])
                expected << m.idAt(i);
        }
        QVERIFY(expected.size() > 100);

        m.setSearchSlices(0, 0);   // the least a slice does: the search comes in many parts
        QSignalSpy added(&m, &PickListModel::rowsFound);
        m.setFilter(typed);
        QVERIFY(m.searching());
        const int first = m.rowCount();
        QVERIFY2(first < expected.size(), qPrintable(QString::number(first)));
        QTRY_VERIFY_WITH_TIMEOUT(!m.searching(), 60000);
        QVERIFY(added.count() >= 1);
        QList<qint64> shown;
        for (int i = 0; i < m.rowCount(); ++i)
            shown << m.idAt(i);
        QCOMPARE(shown, expected);
        // Typed again once everything is made.
        m.setFilter(QString());
        m.setFilter(typed);
        QTRY_VERIFY_WITH_TIMEOUT(!m.searching(), 60000);
        QCOMPARE(m.rowCount(), expected.size());
    }

    void searchFindsAmountsAsShownAndPlain()
    {
        QFETCH(QString, region);
        QFETCH(QString, typed);
        QFETCH(QList<qint64>, found);
        const QLocale before;
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        if (!region.isEmpty())
            QLocale::setDefault(QLocale(region));
        Table t({PickListData::Column{QStringLiteral("Total"), true, SortKind::Number, PickListData::Display::Currency}});
        for (const double v : {1234.5, -12.5, 0.001, 1e20})
            t.setNumber(t.addRow(t.size()), 0, v);
        t.addRow(4);   // no amount
        volatile double tenth = 0.1, fifth = 0.2, payment = 1000.0;
        t.setNumber(t.addRow(5), 0, tenth + fifth);
        t.setNumber(t.addRow(6), 0, (1000.0 + tenth) - payment);
        PickListModel m;
        m.setContent(std::move(t));
        m.setFilter(typed);
        QList<qint64> shown;
        for (int i = 0; i < m.rowCount(); ++i)
            shown << m.idAt(i);
        QCOMPARE(shown, found);
        m.setFilter(QString());
        QCOMPARE(m.rowCount(), 7);
        // Typed again, it is found in what the first search made.
        m.setFilter(typed);
        QCOMPARE(m.rowCount(), found.size());
    }

    // The rows the view holds on to (its current and selected rows, in every column) stay
    // on their records as a sort or a search reorders the list, and are let go when a
    // search leaves their record out.
    void heldRowsStayOnTheirRecords()
    {
        using PickListData::Display;
        Table t({PickListData::Column{QStringLiteral("Name"), false, SortKind::Text, Display::Text},
                 PickListData::Column{QStringLiteral("Town"), false, SortKind::Text, Display::Text}});
        const QStringList names{"alpha", "beta", "gamma", "alphabet", "delta", "alpine", "epsilon"};
        for (int r = 0; r < names.size(); ++r) {
            const int row = t.addRow(r);
            t.setText(row, 0, names[r]);
            t.setText(row, 1, QStringLiteral("Town %1").arg(r));
        }
        PickListModel m;
        m.setContent(std::move(t));
        QList<QPersistentModelIndex> held;
        for (int i = 0; i < m.rowCount(); ++i) {
            for (int c = 0; c < 2; ++c)
                held << QPersistentModelIndex(m.index(i, c));
        }
        // The id each held index shows now, -1 once let go.
        const auto shown = [&] {
            QList<qint64> out;
            for (const QPersistentModelIndex& p : held)
                out << (p.isValid() ? m.idAt(p.row()) : -1);
            return out;
        };
        QList<qint64> all;
        for (int r = 0; r < names.size(); ++r)
            all << r << r;
        const QList<qint64> alp{0, 0, -1, -1, -1, -1, 3, 3, -1, -1, 5, 5, -1, -1};
        m.sort(0, Qt::DescendingOrder);
        QCOMPARE(m.text(0, 0), QStringLiteral("gamma"));
        QCOMPARE(shown(), all);
        m.setFilter(QStringLiteral("alp"));
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(shown(), alp);
        m.sort(0, Qt::AscendingOrder);
        QCOMPARE(m.text(0, 0), QStringLiteral("alpha"));
        QCOMPARE(shown(), alp);
        m.setFilter(QString());
        QCOMPARE(m.rowCount(), names.size());
        QCOMPARE(shown(), alp);
        for (int k = 0; k < held.size(); ++k) {
            if (held[k].isValid())
                QCOMPARE(held[k].column(), k % 2);
        }
    }

    void unknownTypeHasNothing()
    {
        QVERIFY(!PickListData::typeInfo(2).known);
        QCOMPARE(PickListData::rows(2).size(), 0);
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
        bool quotedListed = false;
        for (int r = 0; r < terms.size(); ++r) {
            if (terms.cellText(r, 0) == apostrophe)
                id = long(terms.id(r));
            quotedListed = quotedListed || terms.cellText(r, 0) == quoted;
        }
        QVERIFY(id != -99);
        QVERIFY(quotedListed);

        PickListData::paymentTermRename(id, QStringLiteral("Net \"7\" o'clock"), PickListData::paymentTermVersion(id), apostrophe);
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT PaymentTerm FROM PaymentTerms WHERE PtermId = ?"), {qlonglong(id)})
                     .toString(),
                 QStringLiteral("Net \"7\" o'clock"));

        QCOMPARE(PickListData::paymentTermUsers(id), qint64(0));
        insert(QStringLiteral("INSERT INTO Customers (CustomerName, Ptermid) VALUES (?, ?)"), {QStringLiteral("A"), qlonglong(id)});
        insert(QStringLiteral("INSERT INTO Customers (CustomerName, Ptermid) VALUES (?, ?)"), {QStringLiteral("B"), qlonglong(id)});
        QCOMPARE(PickListData::paymentTermUsers(id), qint64(2));

        // A term past its column's 50 characters is refused and leaves the stored one.
        QVERIFY_THROWS_EXCEPTION(DbError, PickListData::paymentTermRename(id, QString(51, QLatin1Char('W')), 0, apostrophe));
        QVERIFY_THROWS_EXCEPTION(DbError, PickListData::paymentTermAdd(QString(51, QLatin1Char('W'))));
        QCOMPARE(PickListData::rows(8).size(), before + 2);
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT PaymentTerm FROM PaymentTerms WHERE PtermId = ?"), {qlonglong(id)})
                     .toString(),
                 QStringLiteral("Net \"7\" o'clock"));

        PickListData::paymentTermDelete(id, PickListData::paymentTermVersion(id), apostrophe);
        QCOMPARE(PickListData::rows(8).size(), before + 1);
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(), 2);
    }
};

TAVREL_TEST(TestPickList)
#include "tst_picklist.moc"
