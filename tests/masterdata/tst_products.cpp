// Products without the window: loading one, the proposed reference, and row counting.
#include "MasterdataTestSupport.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/Products.h"
#include "masterdata/RecordCount.h"
#include "platform/MessageService.h"
#include <QtTest>
#include <memory>

namespace {
// Adds a product straight to the database; returns its key.
qlonglong addProduct(const QString& ref, const QString& name = QStringLiteral("Thing"),
                     const QVariant& price = 1.0, bool taxable = false)
{
    // Opening the bare table name as dbOpenTable gives a recordset that AddNew/SetField/Update can
    // write a row through. Callers treat Update's return value as the row's ProductId and compare
    // it with what ProductGet loads.
    auto rs = CompanyDb->OpenRecordset(QStringLiteral("Products"), dbOpenTable);
    rs->AddNew();
    rs->SetField(QStringLiteral("ProductRef"), ref);
    rs->SetField(QStringLiteral("ProductName"), name);
    rs->SetField(QStringLiteral("UnitPrice"), price);
    rs->SetField(QStringLiteral("taxable"), taxable);
    return rs->Update();
}
}

class TestProducts : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Collects every message box raised during a test. Tests read it through shown, prompts() and
    // last(), so no real dialog appears.
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    // Each test gets its own temporary directory and freshly opened company, so rows never carry
    // over between tests. CurrentProduct is reset because ProductGet writes into this shared
    // global record.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        CurrentProduct = ProductRecord();
    }

    // The company databases are closed before the temporary directory that holds them is deleted.
    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void productGetReadsTheListedRow()
    {
        const qlonglong id = addProduct(QStringLiteral("TEA"), QStringLiteral("Green tea"), 12.5, true);
        // The bare row is stored with empty text and a null price, then the SQL update turns
        // reference and name into NULL. ProductGet must then map NULL text to empty strings, the
        // price to 0.0 and taxable to false, all without a warning.
        const qlonglong bare = addProduct(QString(), QString(), QVariant(), false);
        CompanyDb->Execute(QStringLiteral("UPDATE Products SET ProductRef = NULL, ProductName = NULL WHERE ProductId = ?"),
                           {bare});
        // ProductGet reads ProductsView, not the table, so the two new rows become visible only
        // after this Requery (see productGetSeesNewRowsOnlyAfterRequery).
        ProductsView->Requery();

        QVERIFY(ProductGet(id));
        QCOMPARE(CurrentProduct.ProductId, long(id));
        QCOMPARE(CurrentProduct.ProductRef, QStringLiteral("TEA"));
        QCOMPARE(CurrentProduct.ProductName, QStringLiteral("Green tea"));
        QCOMPARE(CurrentProduct.UnitPrice, 12.5);
        QVERIFY(CurrentProduct.Taxable);

        QVERIFY(ProductGet(bare));
        QCOMPARE(CurrentProduct.ProductId, long(bare));
        QCOMPARE(CurrentProduct.UnitPrice, 0.0);
        QCOMPARE(CurrentProduct.ProductRef, QString());
        QCOMPARE(CurrentProduct.ProductName, QString());
        QVERIFY(!CurrentProduct.Taxable);
        QVERIFY(msgs->shown.isEmpty());
    }

    void productGetOfAMissingIdWarnsAndEmptiesTheRecord()
    {
        const qlonglong id = addProduct(QStringLiteral("TEA"));
        ProductsView->Requery();
        QVERIFY(ProductGet(id));

        // id + 1000 is beyond any key added here, so the lookup fails. The warning names that id,
        // carries a title ending in " productGet" with an exclamation icon, and CurrentProduct
        // falls back to the empty record whose ProductId is -99.
        QVERIFY(!ProductGet(id + 1000));
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Couldn't find product: %1").arg(id + 1000)});
        QVERIFY(msgs->last().title.endsWith(QLatin1String(" productGet")));
        QCOMPARE(msgs->last().icon, Msg::Icon::Exclamation);
        QCOMPARE(CurrentProduct.ProductId, -99L);
        QCOMPARE(CurrentProduct.ProductRef, QString());
    }

    void productGetSeesNewRowsOnlyAfterRequery()
    {
        // The table is empty when the view is opened, so id 1 is not found. The resulting warning
        // is cleared so it does not mix with later checks.
        QVERIFY(!ProductGet(1));   // reads the kept list as it was opened
        msgs->clear();
        const qlonglong id = addProduct(QStringLiteral("NEW"));
        // The row exists in the table but not yet in the kept list, so it is still not found until
        // the Requery below.
        QVERIFY(!ProductGet(id));
        ProductsView->Requery();
        QVERIFY(ProductGet(id));
    }

    // The rows imply that blanks are dropped, letters are upper-cased and other characters are
    // kept. The first six characters are offered, growing one character at a time while the
    // candidate is taken (compared without case), up to twelve characters.
    void defaultReference_data()
    {
        QTest::addColumn<QStringList>("taken");   // references of other products
        QTest::addColumn<QString>("own");         // the product's own reference, "" for a new product
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");    // "" = nothing offered

        QTest::newRow("first six letters") << QStringList{} << "" << "Widget Large" << "WIDGET";
        QTest::newRow("next length when taken") << QStringList{"WIDGET"} << "" << "Widget Large" << "WIDGETL";
        QTest::newRow("taken in another case") << QStringList{"widget", "WidgetL"} << "" << "Widget Large"
                                               << "WIDGETLA";
        QTest::newRow("own reference is free") << QStringList{} << "WIDGET" << "Widget Large" << "WIDGET";
        // "Widget Large Blue" becomes "WIDGETLARGEBLUE". Lengths 6 through 12 are all taken, so
        // nothing is offered rather than a 13-character reference.
        QTest::newRow("every length taken")
            << QStringList{"WIDGET", "WIDGETL", "WIDGETLA", "WIDGETLAR", "WIDGETLARG", "WIDGETLARGE", "WIDGETLARGEB"}
            << "" << "Widget Large Blue" << "";
        // "ABCDEFGHIJKLMNO" has 15 letters, but with lengths 6 to 11 taken the offer stops at the
        // 12-character "ABCDEFGHIJKL".
        QTest::newRow("twelve letters at most") << QStringList{"ABCDEF", "ABCDEFG", "ABCDEFGH", "ABCDEFGHI",
                                                               "ABCDEFGHIJ", "ABCDEFGHIJK"}
                                                << "" << "abc def ghi jkl mno" << "ABCDEFGHIJKL";
        QTest::newRow("short name whole") << QStringList{} << "" << "Al Bo" << "ALBO";
        // "ALBO" is already the whole name, so when it is taken (as "albo") there is no longer
        // candidate to try.
        QTest::newRow("short name taken") << QStringList{"albo"} << "" << "Al Bo" << "";
        QTest::newRow("blanks only") << QStringList{} << "" << "   " << "";
        QTest::newRow("empty") << QStringList{} << "" << "" << "";
        QTest::newRow("apostrophe") << QStringList{} << "" << "O'Brien's Tea" << "O'BRIE";
        QTest::newRow("apostrophe taken") << QStringList{"O'BRIE"} << "" << "O'Brien's Tea" << "O'BRIEN";
        // The quote counts as a character: "SIZE\"L" is taken, so the next length, "SIZE\"L\"", is
        // offered.
        QTest::newRow("double quote taken") << QStringList{"SIZE\"L"} << "" << "Size \"L\" shirt" << "SIZE\"L\"";
    }

    void defaultReference()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, own);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        for (const QString& ref : taken)
            addProduct(ref);
        // For an existing product, its own row is stored so ProductDefaultRef must skip it by
        // ownId. -99 stands for a product not yet saved.
        const long ownId = own.isEmpty() ? -99 : long(addProduct(own, name));

        QCOMPARE(ProductDefaultRef(name, ownId), expected);
        QVERIFY(msgs->shown.isEmpty());
    }

    // 40000 rows pushes the count past 32767, the largest signed 16-bit value.
    void recordCountGoesBeyondSixteenBits()
    {
        // Counts whatever rows openCompany already left in Products, so the later totals do not
        // depend on that.
        const qint64 before =
            CompanyDb->OpenRecordset(QStringLiteral("SELECT Count(*) FROM Products"), dbOpenSnapshot)->Field(0).toLongLong();
        CompanyWorkspace->BeginTrans();
        // The recursive CTE yields i = 1..40000, inserting one row per i with reference 'P'||i,
        // name 'Product '||i and price i.
        CompanyDb->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                                          "INSERT INTO Products (ProductRef, ProductName, UnitPrice) "
                                          "SELECT 'P' || i, 'Product ' || i, i FROM n"));
        CompanyWorkspace->CommitTrans();
        const qint64 all = RecordCount(QStringLiteral("SELECT ProductId FROM Products"));
        QCOMPARE(all, before + 40000);
        // The prices are 1..40000, so UnitPrice > 32767 keeps i = 32768..40000, which is 7233 rows
        // (40000 - 32767). The name filter excludes any rows present before.
        QCOMPARE(RecordCount(QStringLiteral("SELECT ProductId FROM Products WHERE ProductName LIKE 'Product %' "
                                            "AND UnitPrice > ?"),
                             {32767}),
                 qint64(40000 - 32767));
        // A bound parameter that matches nothing must give 0, which is distinct from the -1 used
        // for failure.
        QCOMPARE(RecordCount(QStringLiteral("SELECT ProductId FROM Products WHERE ProductRef = ?"), {"nothing"}),
                 qint64(0));
        QVERIFY(msgs->shown.isEmpty());
    }

    void recordCountFailureIsReportedAsMinusOne()
    {
        // A failing query returns -1 and raises exactly one message. Its title ends in "
        // RecordCount" and its prompt carries the database error, which mentions the missing
        // table.
        QCOMPARE(RecordCount(QStringLiteral("SELECT Missing FROM NoSuchTable")), qint64(-1));
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY(msgs->last().title.endsWith(QLatin1String(" RecordCount")));
        QVERIFY2(msgs->last().prompt.contains(QLatin1String("NoSuchTable")), qPrintable(msgs->last().prompt));
    }

    void referenceTakenIgnoresCaseAndTheProductItself()
    {
        // The apostrophe in the stored reference makes the lookup handle quoting inside the value.
        const qlonglong id = addProduct(QStringLiteral("O'TEA"));
        // Lower-case input still matches "O'TEA". -99 means no product is excluded.
        QVERIFY(ProductRefTaken(QStringLiteral("o'tea"), -99));
        // Passing the row's own id excludes it, so its own reference is not reported as taken.
        QVERIFY(!ProductRefTaken(QStringLiteral("O'TEA"), long(id)));
        // A longer reference that starts with the stored one is not a match.
        QVERIFY(!ProductRefTaken(QStringLiteral("O'TEAS"), -99));
        QVERIFY(msgs->shown.isEmpty());
    }
};

TAVREL_TEST(TestProducts)
#include "tst_products.moc"
