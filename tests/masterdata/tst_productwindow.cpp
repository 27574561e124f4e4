// The product window driven as a user works it: typing, OK, Cancel, closing, deleting.
#include "MasterdataTestSupport.h"
#include "common/Fixtures.h"
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/FrmProducts.h"
#include "masterdata/Products.h"
#include "platform/MessageService.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
// Unlike the helper in tst_products.cpp, this one requeries ProductsView, so FrmProducts can pick
// the new row straight away.
qlonglong addProduct(const QString& ref, const QString& name, double price, bool taxable)
{
    auto rs = CompanyDb->OpenRecordset(QStringLiteral("Products"), dbOpenTable);
    rs->AddNew();
    rs->SetField(QStringLiteral("ProductRef"), ref);
    rs->SetField(QStringLiteral("ProductName"), name);
    rs->SetField(QStringLiteral("UnitPrice"), price);
    rs->SetField(QStringLiteral("taxable"), taxable);
    const qlonglong id = rs->Update();
    ProductsView->Requery();   // as the pick list does before it offers a product
    return id;
}

// Every product row as "ref|name|price|taxable", by key.
QStringList productRows()
{
    // Rows are compared as strings. toString renders 12.5 as "12.5" and 2000 as "2000", and the
    // taxable field is turned into 0 or 1 so its storage form does not matter.
    QStringList rows;
    auto rs = CompanyDb->OpenRecordset(
        QStringLiteral("SELECT ProductRef, ProductName, UnitPrice, taxable FROM Products ORDER BY ProductId"),
        dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(rs->Field(0).toString(), rs->Field(1).toString(), rs->Field(2).toString(),
                         QString::number(rs->Field(3).toInt()));
    return rows;
}

using ModalDriver::click;
using ModalDriver::type;
using ModalDriver::box;
using ModalDriver::whileShown;
}

class TestProductWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    // TaxHeading is global company state that controlsAndCaptions changes. It is cleared so every
    // test sees the default checkbox caption.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        CurrentProduct = ProductRecord();
        CompanyDetails.TaxHeading.clear();
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void controlsAndCaptions_data()
    {
        QTest::addColumn<QString>("taxHeading");
        QTest::addColumn<QString>("taxCaption");
        // With no tax heading set, the caption falls back to "GST".
        QTest::newRow("none set") << "" << "Charge GST?";
        QTest::newRow("set") << "VAT" << "Charge VAT?";
    }

    void controlsAndCaptions()
    {
        QFETCH(QString, taxHeading);
        QFETCH(QString, taxCaption);
        CompanyDetails.TaxHeading = taxHeading;
        FrmProducts w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Products/Services"));
        QCOMPARE(w.findChild<QCheckBox*>(QStringLiteral("ChkTaxable"))->text(), taxCaption);
        // Each entry pairs an edit box's object name with its label text and the maximum length
        // the box must accept.
        const struct
        {
            const char* name;
            const char* label;
            int maxLength;
        } boxes[] = {{"txtProductName", "Name:", 50}, {"txtProductRef", "Reference:", 12}, {"TxtUnitPrice", "Price:", 13}};
        for (const auto& b : boxes) {
            QLineEdit* e = box(w, b.name);
            QVERIFY2(e, b.name);
            // Inserting 70 characters checks that maxLength truncates input to the limit, for
            // example 12 for the reference.
            e->insert(QString(70, QLatin1Char('7')));   // typed or pasted: cut at the limit
            QCOMPARE(e->text().size(), b.maxLength);
            QCOMPARE(e->accessibleName(), QString::fromLatin1(b.label));
            // Each box needs a QLabel whose buddy is that box and whose text equals the box's
            // accessible name.
            bool hasBuddyLabel = false;
            for (QLabel* l : w.findChildren<QLabel*>())
                hasBuddyLabel |= l->buddy() == e && l->text() == QString::fromLatin1(b.label);
            QVERIFY2(hasBuddyLabel, b.name);
        }
        QVERIFY(box(w, "TxtUnitPrice")->alignment() & Qt::AlignRight);
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("CmdDefault"))->text(), QStringLiteral("&Default"));
        auto* ok = w.findChild<QPushButton*>(QStringLiteral("CmdOk"));
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        QVERIFY(ok->isDefault());
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("CmdCancel"))->text(), QStringLiteral("&Cancel"));
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("CmdHelp"))->text(), QStringLiteral("&Help"));

        // Screenshots are taken only when the environment variable names a folder, and only for
        // the row without a tax heading, so one image is written.
        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS") && taxHeading.isEmpty()) {
            const QString shots = qEnvironmentVariable("TAVREL_TEST_SHOTS");
            // The second callback opens the window, which blocks until it is closed. The first
            // callback does the user's work while the window is open.
            whileShown(
                w,
                [&] {
                    type(w, "txtProductName", QStringLiteral("Widget Large Blue with a long name to fill it"));
                    type(w, "txtProductRef", QStringLiteral("widgetl"));
                    QVERIFY(w.grab().save(shots + QStringLiteral("/products.png")));
                },
                [&] { w.ProductNew(); });
        }
    }

    // The checks run in this order: reference present, name present, reference unique, price
    // numeric, price not negative. Each row fills the earlier fields correctly and breaks one;
    // some also break later ones, for example "no reference" also has an empty name and a bad
    // price. Only the first fault's message is expected.
    void validationStopsAtTheFirstFault_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        QTest::newRow("no reference") << "" << "" << "abc" << "You must enter a unique Product Reference"
                                      << "txtProductRef";
        QTest::newRow("blank reference") << "   " << "Tea" << "1" << "You must enter a unique Product Reference"
                                         << "txtProductRef";
        QTest::newRow("no name") << "TEA" << "" << "abc" << "You must enter a Product Name" << "txtProductName";
        // "taken" differs only in case from the stored "TAKEN", so the uniqueness check ignores
        // case.
        QTest::newRow("reference of another product") << "taken" << "Tea" << "abc"
                                                        << "Product Reference must be a unique value"
                                                        << "txtProductRef";
        QTest::newRow("price not a number") << "TEA" << "Tea" << "abc" << "Value must be a numeric value"
                                            << "TxtUnitPrice";
        QTest::newRow("negative price") << "TEA" << "Tea" << "-1" << "Value cannot be less than 0" << "TxtUnitPrice";
    }

    void validationStopsAtTheFirstFault()
    {
        QFETCH(QString, ref);
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // The stored "TAKEN" row is what the uniqueness row collides with. The snapshot taken
        // afterwards shows that a refused OK writes nothing.
        addProduct(QStringLiteral("TAKEN"), QStringLiteral("Other"), 2, false);
        const QStringList before = productRows();

        FrmProducts w;
        QString focused;
        whileShown(
            w,
            [&] {
                type(w, "txtProductRef", ref);
                type(w, "txtProductName", name);
                type(w, "TxtUnitPrice", price);
                // Drops anything raised while typing, so only the messages from OK are compared.
                msgs->clear();
                click(w, "CmdOk");
                // A refused OK leaves the window open with focus moved to the faulty box, whose
                // name is recorded for the check below.
                QVERIFY(w.isVisible());
                focused = w.focusWidget() ? w.focusWidget()->objectName() : QString();
            },
            [&] { w.ProductNew(); });
        QCOMPARE(msgs->prompts(), QStringList{message});
        QCOMPARE(focused, focus);
        QCOMPARE(productRows(), before);
    }

    void newProductIsStored()
    {
        FrmProducts w;
        whileShown(
            w,
            [&] {
                QCOMPARE(w.windowTitle(), QStringLiteral("Product - New Product"));
                type(w, "txtProductName", QStringLiteral("Tea \"n\" Biscuits"));
                // The surrounding blanks stay in the box but are gone from the stored row
                // ("o'Tea"). Case is kept as typed.
                type(w, "txtProductRef", QStringLiteral(" o'Tea "));
                QCOMPARE(box(w, "txtProductRef")->text(), QStringLiteral(" o'Tea "));   // as typed
                type(w, "TxtUnitPrice", QStringLiteral("1234.5"));
                w.findChild<QCheckBox*>(QStringLiteral("ChkTaxable"))->setFocus();
                // Return on the focused checkbox toggles it. The test then checks that it did not
                // trigger the default OK button.
                QTest::keyClick(w.findChild<QCheckBox*>(QStringLiteral("ChkTaxable")), Qt::Key_Return);
                QVERIFY(w.isVisible());   // Enter ticked the box, it did not press OK
                click(w, "CmdOk");
                QVERIFY(!w.isVisible());
            },
            [&] { w.ProductNew(); });
        QCOMPARE(msgs->prompts(), QStringList());
        QCOMPARE(productRows(), QStringList{QStringLiteral("o'Tea|Tea \"n\" Biscuits|1234.5|1")});
        // After a successful save, the price box shows the value grouped and to two decimals,
        // while the database keeps 1234.5.
        QCOMPARE(box(w, "TxtUnitPrice")->text(), QStringLiteral("1,234.50"));
        // DataChanged reports to the caller that something was saved.
        QVERIFY(w.DataChanged);
    }

    void pricesAreStoredWholeAndShownToTheCent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");   // when the product is opened again
        // The database keeps the full typed value, and the box shows it with thousands separators
        // and two decimals, whether read back after OK or on reopening.
        QTest::newRow("grouped") << "1234.5" << 1234.5 << "1,234.50";
        QTest::newRow("longer formatted than typed") << "123456789.99" << 123456789.99 << "123,456,789.99";
        QTest::newRow("whole") << "1000000" << 1000000.0 << "1,000,000.00";
    }

    // Also opening the product and saving it again keeps the price.
    void pricesAreStoredWholeAndShownToTheCent()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        const qlonglong id = addProduct(QStringLiteral("TEA"), QStringLiteral("Tea"), 1, false);
        // Reads UnitPrice straight from the table, bypassing the window and the kept list.
        const auto price = [id] {
            return MasterdataTest::value(QStringLiteral("SELECT UnitPrice FROM Products WHERE ProductId = ?"), {id})
                .toDouble();
        };
        FrmProducts first;
        QString afterCheck;
        whileShown(
            first,
            [&] {
                type(first, "TxtUnitPrice", typed);
                click(first, "CmdOk");
                // Read after OK has closed the window. The widget still exists, so the reformatted
                // text can be checked.
                afterCheck = box(first, "TxtUnitPrice")->text();
            },
            [&] { first.ProductPick(long(id)); });
        QCOMPARE(afterCheck, shown);
        QCOMPARE(price(), stored);

        // Requery so the reopened window loads the saved price. Pressing OK without edits must
        // then leave the stored value unchanged.
        ProductsView->Requery();
        FrmProducts again;
        QString reopened;
        whileShown(
            again,
            [&] {
                reopened = box(again, "TxtUnitPrice")->text();
                click(again, "CmdOk");
            },
            [&] { again.ProductPick(long(id)); });
        QCOMPARE(reopened, shown);
        QCOMPARE(price(), stored);
        QCOMPARE(msgs->prompts(), QStringList());
    }

    // A reference whose uniqueness cannot be counted is not taken for a free one.
    void uncountedReferenceIsRefused()
    {
        FrmProducts w;
        // The fields are filled without showing the window, so ProductValidate can be called
        // directly.
        box(w, "txtProductRef")->setText(QStringLiteral("TEA"));
        box(w, "txtProductName")->setText(QStringLiteral("Tea"));
        box(w, "TxtUnitPrice")->setText(QStringLiteral("1"));
        // Renaming the column makes the uniqueness count fail (-1). Validation must then refuse
        // the reference, with the only message coming from RecordCount.
        CompanyDb->Execute(QStringLiteral("ALTER TABLE Products RENAME COLUMN ProductRef TO Reference"));
        QVERIFY(!w.ProductValidate());
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY(msgs->last().title.endsWith(QLatin1String(" RecordCount")));
    }

    void existingProductIsUpdatedInPlace()
    {
        // Rows before and after the edited one show that only the middle row changes and keeps its
        // key order.
        addProduct(QStringLiteral("FIRST"), QStringLiteral("First"), 1, false);
        const qlonglong id = addProduct(QStringLiteral("TEA"), QStringLiteral("Tea"), 12.5, true);
        addProduct(QStringLiteral("LAST"), QStringLiteral("Last"), 3, false);

        FrmProducts w;
        whileShown(
            w,
            [&] {
                QCOMPARE(w.windowTitle(), QStringLiteral("Products/Services"));
                QCOMPARE(box(w, "txtProductRef")->text(), QStringLiteral("TEA"));
                // The stored 12.5 is shown to two decimals.
                QCOMPARE(box(w, "TxtUnitPrice")->text(), QStringLiteral("12.50"));
                QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("ChkTaxable"))->isChecked());
                type(w, "txtProductName", QStringLiteral("Green Tea"));
                // "Green Tea" without blanks gives "GREENTEA", whose first six characters are
                // "GREENT". The product's own "TEA" is excluded from the taken check.
                click(w, "CmdDefault");   // its own reference does not count as taken
                QCOMPARE(box(w, "txtProductRef")->text(), QStringLiteral("GREENT"));
                // "Tea" differs from the product's own "TEA" only in case. It is accepted because
                // the row itself is excluded, and it is stored as typed.
                type(w, "txtProductRef", QStringLiteral("Tea"));
                // Grouping separators in typed input are accepted: "2,000" is stored as 2000.
                type(w, "TxtUnitPrice", QStringLiteral("2,000"));
                click(w, "CmdOk");
            },
            [&] { w.ProductPick(long(id)); });
        QCOMPARE(msgs->prompts(), QStringList());
        QCOMPARE(productRows(), (QStringList{QStringLiteral("FIRST|First|1|0"), QStringLiteral("Tea|Green Tea|2000|1"),
                                             QStringLiteral("LAST|Last|3|0")}));
        QVERIFY(w.DataChanged);
    }

    void productDeletedMeanwhileIsNotWritten_data()
    {
        QTest::addColumn<bool>("beforeLoad");
        // The kept list still offers the product in both cases.
        QTest::newRow("before the window opened its table") << true;
        QTest::newRow("while the window was open") << false;
    }

    void productDeletedMeanwhileIsNotWritten()
    {
        QFETCH(bool, beforeLoad);
        addProduct(QStringLiteral("FIRST"), QStringLiteral("First"), 1, false);
        const qlonglong id = addProduct(QStringLiteral("TEA"), QStringLiteral("Tea"), 12.5, true);
        addProduct(QStringLiteral("LAST"), QStringLiteral("Last"), 3, false);
        const auto remove = [id] { CompanyDb->Execute(QStringLiteral("DELETE FROM Products WHERE ProductId = ?"), {id}); };
        // Moving the view makes the pick list read its rows before the delete, so ProductPick
        // still finds the product.
        ProductsView->MoveFirst();   // the pick list has read its rows
        if (beforeLoad)
            remove();

        FrmProducts w;
        bool stayedOpen = false;
        whileShown(
            w,
            [&] {
                // In this case the row disappears after the window has loaded it but before OK.
                if (!beforeLoad)
                    remove();
                type(w, "txtProductName", QStringLiteral("Green Tea"));
                click(w, "CmdOk");
                stayedOpen = w.isVisible();
            },
            [&] { w.ProductPick(long(id)); });
        // The window stays open with a notice. No row is re-inserted, and no transaction is left
        // open afterwards.
        QVERIFY(stayedOpen);
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("This product no longer exists, so your changes were not saved.")});
        QCOMPARE(productRows(), (QStringList{QStringLiteral("FIRST|First|1|0"), QStringLiteral("LAST|Last|3|0")}));
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
    }

    void pickOfAnUnknownProductShowsNothing_data()
    {
        QTest::addColumn<long>("id");
        QTest::addColumn<QStringList>("messages");
        // -99 means no product, so nothing is shown and no message is raised. 4711 is not in the
        // list, so the lookup warning appears.
        QTest::newRow("none") << -99L << QStringList();
        QTest::newRow("not listed") << 4711L << QStringList{QStringLiteral("Couldn't find product: 4711")};
    }

    void pickOfAnUnknownProductShowsNothing()
    {
        QFETCH(long, id);
        QFETCH(QStringList, messages);
        FrmProducts w;
        // Preset to true so the test shows that a pick that finds nothing resets DataChanged.
        w.DataChanged = true;
        w.ProductPick(id);   // returns at once: a shown window would wait here
        QVERIFY(!w.isVisible());
        QVERIFY(!w.DataChanged);
        QCOMPARE(msgs->prompts(), messages);
    }

    void closingWithChangesAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        // Yes saves and closes, No closes without saving, and Cancel keeps the window open with
        // nothing written.
        QTest::newRow("yes saves") << int(Msg::Yes) << true << true;
        QTest::newRow("no discards") << int(Msg::No) << true << false;
        QTest::newRow("cancel stays") << int(Msg::Cancel) << false << false;
    }

    void closingWithChangesAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        const qlonglong id = addProduct(QStringLiteral("TEA"), QStringLiteral("Tea"), 12.5, false);

        FrmProducts w;
        bool visibleAfter = true;
        whileShown(
            w,
            [&] {
                // Toggling taxable from 0 to 1 is the only edit, so the saved row differs from the
                // original only in its last field.
                click(w, "ChkTaxable");   // the only change
                msgs->answer(answer);
                // Cancel with pending changes asks before closing, and the scripted answer above
                // decides the outcome.
                click(w, "CmdCancel");
                visibleAfter = w.isVisible();
            },
            [&] { w.ProductPick(long(id)); });
        QCOMPARE(msgs->prompts(),
                 QStringList{QStringLiteral("You have made changes. Do you want to save these changes?")});
        QCOMPARE(!visibleAfter, closed);
        QCOMPARE(productRows(), QStringList{saved ? QStringLiteral("TEA|Tea|12.5|1") : QStringLiteral("TEA|Tea|12.5|0")});
        // DataChanged ends up true only when the question was answered by saving.
        QCOMPARE(w.DataChanged, saved);
    }

    void closingUnchangedAsksNothing()
    {
        const qlonglong id = addProduct(QStringLiteral("TEA"), QStringLiteral("Tea"), 12.5, true);
        FrmProducts w;
        bool visibleAfter = true;
        whileShown(
            w,
            [&] {
                // Closing with no edits must close at once without asking anything.
                w.close();
                visibleAfter = w.isVisible();
            },
            [&] { w.ProductPick(long(id)); });
        QVERIFY(!visibleAfter);
        QCOMPARE(msgs->prompts(), QStringList());
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("changedBefore");
        QTest::addColumn<bool>("deleted");
        // Yes deletes and sets DataChanged. No deletes nothing and leaves DataChanged as it was,
        // whether it started false or true.
        QTest::newRow("yes") << int(Msg::Yes) << false << true;
        QTest::newRow("no keeps flag false") << int(Msg::No) << false << false;
        QTest::newRow("no keeps flag true") << int(Msg::No) << true << false;
    }

    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, changedBefore);
        QFETCH(bool, deleted);
        addProduct(QStringLiteral("KEEP"), QStringLiteral("Keep"), 1, false);
        const qlonglong id = addProduct(QStringLiteral("O'TEA"), QStringLiteral("Tea"), 12.5, false);

        FrmProducts w;
        // Sets the starting DataChanged so that, on No, the test can check the flag was left
        // unchanged.
        w.DataChanged = changedBefore;
        msgs->answer(answer);
        // ProductDelete asks with Yes/No buttons and No as the default, and returns whether the
        // row was removed. The apostrophe in "O'TEA" exercises quoting in the delete.
        QCOMPARE(w.ProductDelete(long(id)), deleted);
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Are you sure you want to delete this Product ?")});
        QCOMPARE(msgs->last().buttons, Msg::Buttons::YesNo);
        QCOMPARE(msgs->last().defaultAnswer, int(Msg::No));
        QCOMPARE(w.DataChanged, deleted ? true : changedBefore);
        QStringList expected{QStringLiteral("KEEP|Keep|1|0")};
        if (!deleted)
            expected << QStringLiteral("O'TEA|Tea|12.5|0");
        QCOMPARE(productRows(), expected);
        // Deleting works without ever showing the window.
        QVERIFY(!w.isVisible());
    }
};

TAVREL_TEST(TestProductWindow)
#include "tst_productwindow.moc"
