// The pick list driven as a user works it: lists and captions, looking up a row, payment
// terms kept in the list itself, refills after changes, stored settings and bad types.
#include "MasterdataTestSupport.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/FrmPick.h"
#include "masterdata/frmCustomers.h"
#include "masterdata/PickListData.h"
#include "masterdata/PickListModel.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "shell/Openers.h"
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QTableView>
#include <QLabel>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
using MasterdataTest::insert;

// Inserts a non-taxable product and returns what insert gives back, which the tests compare with
// ItemId as the new row's id.
qlonglong addProduct(const QString& name, const QString& ref, double price)
{
    return insert(QStringLiteral("INSERT INTO Products (ProductName, ProductRef, UnitPrice, taxable) VALUES (?, ?, ?, false)"),
                  {name, ref, price});
}

// Every helper below reaches the list through this object name, so the table view has to keep it.
QTableView* list(FrmPick& w) { return w.findChild<QTableView*>(QStringLiteral("LstvItems")); }

// One column's texts, top to bottom.
QStringList column(FrmPick& w, int c = 0)
{
    QStringList out;
    // Reads the view's model, not the table, so the texts come in the order and filtering the user
    // sees: sorted, searched, refilled.
    const QAbstractItemModel* m = list(w)->model();
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->index(i, c).data().toString();
    return out;
}

// Header captions left to right, as the horizontal header shows them in the display role.
QStringList captions(FrmPick& w)
{
    QStringList out;
    const QAbstractItemModel* m = list(w)->model();
    for (int i = 0; i < m->columnCount(); ++i)
        out << m->headerData(i, Qt::Horizontal).toString();
    return out;
}

QString selectedText(FrmPick& w)
{
    // selectedRows() with no column gives column 0, so the text returned is the first column's.
    const auto sel = list(w)->selectionModel()->selectedRows();
    // An empty string when no row or more than one row is selected, so comparing it with a
    // non-empty expected text fails in both cases.
    return sel.size() == 1 ? sel[0].data().toString() : QString();
}

QModelIndex rowOf(FrmPick& w, const QString& firstText)
{
    const QAbstractItemModel* m = list(w)->model();
    // Exact match on the first column's display text over all rows (-1 hits); with two equal texts
    // the result is treated as not found.
    const auto found = m->match(m->index(0, 0), Qt::DisplayRole, firstText, -1, Qt::MatchExactly);
    // An invalid index unless exactly one row matches.
    return found.size() == 1 ? found[0] : QModelIndex();
}

void clickRow(FrmPick& w, const QString& firstText)
{
    const QModelIndex i = rowOf(w, firstText);
    // The failure message names the text that was looked for.
    QVERIFY2(i.isValid(), qPrintable(firstText));
    QTableView* l = list(w);
    // A row below the visible part has a visual rect outside the viewport, so without scrolling
    // first the click would land on nothing.
    l->scrollTo(i);
    // The click goes to the viewport, in viewport coordinates, at the middle of the row's first
    // cell.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualRect(i).center());
}

void clickHeader(FrmPick& w, int c)
{
    QHeaderView* h = list(w)->horizontalHeader();
    // sectionViewportPosition allows for horizontal scrolling, so this hits the middle of section
    // c wherever it is shown.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
}

// Finds a toolbar action by object name ("ADD", "UPDATE", "DELETE", "PRINT"); nullptr when none
// has that name.
QAction* tool(FrmPick& w, const char* key)
{
    for (QAction* a : w.findChild<QToolBar*>(QStringLiteral("TbToolBar"))->actions()) {
        if (a->objectName() == QLatin1String(key))
            return a;
    }
    return nullptr;
}

// Runs `user` while the look-up is open; a look-up the user leaves open is closed so a
// failed check never leaves the test waiting.
void lookUp(FrmPick& w, int type, const std::function<void()>& user)
{
    // Set only if the queued call has run by the time PickItems returns, which proves the window
    // ran events while it was open.
    bool ran = false;
    // The call is queued before PickItems so that it runs inside the event loop the open look-up
    // keeps; tied to w, it is dropped if w is gone.
    QTimer::singleShot(0, &w, [&] {
        ran = true;
        // The user's steps run only once the window is on screen; if it never shows they are
        // skipped, but the window is still closed below.
        if (QTest::qWaitForWindowExposed(&w))
            user();
        // Closes a look-up the steps left open so that the blocked PickItems call can return.
        if (w.isVisible())
            w.Unload();
    });
    // With true the call does not return until the window is closed; the tests read ItemId and
    // ItemText only after it.
    w.PickItems(type, true);
    QVERIFY2(ran, "the look-up was not shown");
}

// Answers the input box with a fixed text and records what it was asked.
struct Input
{
    // One entry per box shown, in order; an empty default shows as nothing after the last bar.
    QStringList asked;   // "prompt|title|default"
    // Given back to every box; the tests leave it empty to act as a cancelled box, which changes
    // nothing.
    QString answer;
    Input()
    {
        // The hook keeps this pointer, so the Input must outlive every box it answers; only one
        // hook is in force at a time.
        FrmPick::setInputHook([this](const QString& p, const QString& t, const QString& d) {
            asked << p + QLatin1Char('|') + t + QLatin1Char('|') + d;
            return answer;
        });
    }
    // Clears the hook so that no later box calls into a destroyed Input.
    ~Input() { FrmPick::setInputHook(nullptr); }
};
}

// Each test runs on its own new company database in a temporary folder, with stored settings and
// list sections removed, so a sort order or width kept by one test never reaches the next.
class TestPickWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Records the message boxes shown (their prompts and the last title) and gives back the answer
    // set with answer().
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    // Runs before every test function and before each data row, so each row gets a new folder and
    // database.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        MasterdataTest::clearSettings();
        // The list types the tests open: invoices 1, payments 3, customers 4, products 5, payment
        // terms 8, going by the titles the tests expect.
        for (int type : {1, 3, 4, 5, 8}) {
            // Sorting and column widths are stored per type on close; headerClicksSortByValue
            // relies on that, so the sections are wiped here.
            if (SettingsStore::HasSection(PickListData::section(type)))
                SettingsStore::DeleteSetting(PickListData::section(type));
        }
    }

    void cleanup()
    {
        // The database is closed before the folder holding its files is removed; the scripted
        // messages are dropped before the folder as well.
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void listsFillWithCaptions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("firstColumn");
        QTest::addColumn<QString>("printCaption");
        QTest::addColumn<bool>("printable");
        // Customers and payments share these headers; only the title tells the two lists apart.
        const QStringList customerHeads{"Customer Name", "Reference", "Contact", "Phone", "Email"};
        // Descending without regard to case: zeta, Beta, alpha, whereas a plain code-point order
        // would put Beta last because an uppercase B sorts before every lowercase letter.
        QTest::newRow("customers") << 4 << "Customer Data" << customerHeads << QStringList{"zeta", "Beta", "alpha"}
                                   << "Print Statement" << true;
        QTest::newRow("payments") << 3 << "Payments Data" << customerHeads << QStringList{"zeta", "Beta", "alpha"}
                                  << "Print Statement" << true;
        // Products follow the same rule: Widget, bolt, Anchor, with bolt in the middle despite its
        // lowercase b.
        QTest::newRow("products") << 5 << "Product/Services Data" << QStringList{"Name", "Reference", "Price", "Taxable"}
                                  << QStringList{"Widget", "bolt", "Anchor"} << "Print" << false;
    }

    void listsFillWithCaptions()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, firstColumn);
        QFETCH(QString, printCaption);
        QFETCH(bool, printable);
        // Three customers, each with a reference that is its name in capitals.
        for (const char* n : {"alpha", "Beta", "zeta"})
            insert(QStringLiteral("INSERT INTO Customers (CustomerName, CustomerRef) VALUES (?, ?)"),
                   {QString::fromLatin1(n), QString::fromLatin1(n).toUpper()});
        // Products go in out of order, so the order checked comes only from the list's own
        // sorting.
        addProduct(QStringLiteral("bolt"), QStringLiteral("B"), 2);
        addProduct(QStringLiteral("Anchor"), QStringLiteral("A"), 1);
        addProduct(QStringLiteral("Widget"), QStringLiteral("W"), 3);

        FrmPick w;
        // Without a look-up the call returns at once, shows the window and reports success.
        QVERIFY(w.PickItems(type, false));
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(captions(w), headers);
        // First use: descending by the first column, the top row selected.
        QCOMPARE(column(w), firstColumn);
        QCOMPARE(selectedText(w), firstColumn.first());
        // -99 is the value ItemId holds when nothing is picked; selecting the top row on opening
        // sets a real id.
        QVERIFY(w.ItemId != -99);
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("MnuPrint"))->text(), printCaption);
        QCOMPARE(tool(w, "PRINT")->toolTip(), printCaption);
        QCOMPARE(tool(w, "PRINT")->isEnabled(), printable);
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("CmdOk"))->text(), QStringLiteral("&Select"));
        QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("CmdCancel"))->text(), QStringLiteral("&Close"));
        w.close();

        // Screenshots are taken only when the environment variable names a folder, and only for
        // the product list, reopening the same window.
        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS") && type == 5) {
            w.PickItems(type, false);
            w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/picklist.png"));
            w.close();
        }
    }

    void headerClicksSortByValue()
    {
        addProduct(QStringLiteral("nine"), QStringLiteral("N"), 999);
        addProduct(QStringLiteral("thousand"), QStringLiteral("T"), 1000);
        addProduct(QStringLiteral("Eleven"), QStringLiteral("E"), 11);
        FrmPick w;
        w.PickItems(5, false);
        // The first click keeps the current descending direction: 1000, 999, 11.
        clickHeader(w, 2);   // Price, in the current (descending) order
        QCOMPARE(column(w), (QStringList{"thousand", "nine", "Eleven"}));
        // A second click on the same header turns the order around, giving 11, 999, 1000.
        clickHeader(w, 2);
        QCOMPARE(column(w), (QStringList{"Eleven", "nine", "thousand"}));
        w.close();
        // Kept for the next time the list is opened.
        FrmPick again;
        again.PickItems(5, false);
        QCOMPARE(column(again), (QStringList{"Eleven", "nine", "thousand"}));
        again.close();
    }

    void lookUpReturnsPickedRow_data()
    {
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<bool>("clickFirst");   // else the row selected at opening is taken
        QTest::addColumn<bool>("returnsRow");
        QTest::newRow("Select") << "CmdOk" << true << true;
        QTest::newRow("Enter") << "enter" << true << true;
        QTest::newRow("Enter without clicking") << "enter" << false << true;
        QTest::newRow("double click") << "double" << true << true;
        // Exit and the close box still return the row, as Select does; only Close and Escape give
        // -99.
        QTest::newRow("Exit") << "MnuClose" << true << true;
        QTest::newRow("close box") << "closebox" << true << true;
        QTest::newRow("Close button") << "CmdCancel" << true << false;
        QTest::newRow("Escape") << "escape" << true << false;
        QTest::newRow("Escape without clicking") << "escape" << false << false;
    }

    void lookUpReturnsPickedRow()
    {
        QFETCH(QString, closeWith);
        QFETCH(bool, clickFirst);
        QFETCH(bool, returnsRow);
        addProduct(QStringLiteral("Anchor"), QStringLiteral("A"), 1);
        const qlonglong bolt = addProduct(QStringLiteral("Bolt"), QStringLiteral("B"), 2);
        const qlonglong chain = addProduct(QStringLiteral("Chain"), QStringLiteral("C"), 3);
        // Opening selects the top row: Chain, the list being sorted descending.
        const QString picked = clickFirst ? QStringLiteral("Bolt") : QStringLiteral("Chain");
        FrmPick w;
        lookUp(w, 5, [&] {
            if (clickFirst)
                clickRow(w, picked);
            if (closeWith == QLatin1String("enter")) {
                QTest::keyClick(list(w), Qt::Key_Return);
            } else if (closeWith == QLatin1String("escape")) {
                QTest::keyClick(list(w), Qt::Key_Escape);
            } else if (closeWith == QLatin1String("double")) {
                const QModelIndex it = rowOf(w, picked);
                QTest::mouseDClick(list(w)->viewport(), Qt::LeftButton, {}, list(w)->visualRect(it).center());
            } else if (closeWith == QLatin1String("closebox")) {
                w.close();
            } else if (closeWith == QLatin1String("MnuClose")) {
                // The Exit menu item is an action, not a button, so it is triggered rather than
                // clicked.
                w.findChild<QAction*>(closeWith)->trigger();
            } else {
                // The remaining values name push buttons: CmdOk or CmdCancel.
                QTest::mouseClick(w.findChild<QPushButton*>(closeWith), Qt::LeftButton);
            }
            // Every way tried must close the look-up before lookUp returns.
            QVERIFY(!w.isVisible());
        });
        // The id is the picked row's when the way returns a row, and -99 otherwise.
        QCOMPARE(w.ItemId, returnsRow ? long(clickFirst ? bolt : chain) : -99L);
        // ItemText holds the selected row's text even when the look-up is cancelled and the id is
        // -99.
        QCOMPARE(w.ItemText, picked);
    }

    // The keys of a list move the selected row, which is the one taken: Home and End go to
    // the first and last row, Page Down a screen further, Enter picks.
    void keysMoveTheSelectedRow()
    {
        QList<qlonglong> ids;
        // Names are zero-padded ("Part 07") so that text order equals number order; in the
        // descending list row 0 is Part 79 and row 78 is Part 01.
        for (int i = 0; i < 80; ++i)
            ids << addProduct(QStringLiteral("Part %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i), i);
        FrmPick w;
        lookUp(w, 5, [&] {
            QTableView* l = list(w);
            const QStringList rows = column(w);
            QCOMPARE(rows.size(), 80);
            // The row selected and taken, and shown.
            const auto at = [&](int row) {
                const QModelIndex i = l->model()->index(row, 0);
                return selectedText(w) == rows[row] && w.ItemText == rows[row] && l->currentIndex().row() == row
                       && l->viewport()->rect().contains(l->visualRect(i));
            };
            // Focus goes to the list so that the key handling seen by the user is what runs.
            l->setFocus();
            QTest::keyClick(l, Qt::Key_End);
            QVERIFY(at(79));
            QTest::keyClick(l, Qt::Key_Home);
            QVERIFY(at(0));
            QTest::keyClick(l, Qt::Key_Down);
            QVERIFY(at(1));
            if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS"))
                w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/picklistkeys.png"));
            QTest::keyClick(l, Qt::Key_PageDown);
            // How far Page Down moves depends on the view's height, so only more than ten rows of
            // the eighty is required.
            const int page = l->currentIndex().row();
            QVERIFY2(page > 10 && at(page), qPrintable(QString::number(page)));
            QTest::keyClick(l, Qt::Key_PageUp);
            // Page Up returns to row 1, or to row 0 when a page is taller than the distance moved.
            QVERIFY(at(1) || at(0));
            QTest::keyClick(l, Qt::Key_End);
            // End then Up lands on row 78, Part 01, which Enter then takes: ids[1] below.
            QTest::keyClick(l, Qt::Key_Up);
            QVERIFY(at(78));
            QTest::keyClick(l, Qt::Key_Return);
            QVERIFY(!w.isVisible());
        });
        QCOMPARE(w.ItemText, QStringLiteral("Part 01"));
        QCOMPARE(w.ItemId, long(ids[1]));
    }

    // The search box: what is typed keeps the rows that contain it in any column (case and
    // accents aside, amounts as typed), in the list's order; the count shows; Select takes
    // the row chosen in what is left; Esc clears before it closes.
    void searchFiltersTheList_data()
    {
        QTest::addColumn<QString>("typed");
        // Rows kept, in the list's descending order; the products are Zoë's Café, Bolt and Anchor
        // chain.
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing typed") << "" << QStringList{"Zoë's Café", "Bolt", "Anchor chain"};
        QTest::newRow("case and accents aside") << "zoe" << QStringList{"Zoë's Café"};
        QTest::newRow("accent typed") << "CAFÉ" << QStringList{"Zoë's Café"};
        // bx matches only Bolt's reference BX, so the reference column is searched too.
        QTest::newRow("any column") << "bx" << QStringList{"Bolt"};
        // The price 1234.5 is found both as typed and as shown with a thousands separator and two
        // decimals.
        QTest::newRow("amount as typed") << "1234.5" << QStringList{"Anchor chain"};
        QTest::newRow("amount as shown") << "1,234.50" << QStringList{"Anchor chain"};
        // an appears only in Anchor chain.
        QTest::newRow("part of a name") << "an" << QStringList{"Anchor chain"};
        QTest::newRow("no row") << "nothing like it" << QStringList{};
    }

    void searchFiltersTheList()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        addProduct(QStringLiteral("Anchor chain"), QStringLiteral("AC"), 1234.5);
        const qlonglong bolt = addProduct(QStringLiteral("Bolt"), QStringLiteral("BX"), 2);
        addProduct(QStringLiteral("Zoë's Café"), QStringLiteral("ZC"), 3);
        FrmPick w;
        lookUp(w, 5, [&] {
            auto* search = w.findChild<QLineEdit*>(QStringLiteral("TxtSearch"));
            // Ctrl+F on the list moves the focus into the search box.
            QTest::keyClick(list(w), Qt::Key_F, Qt::ControlModifier);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(search));
            QTest::keyClicks(search, typed);
            QCOMPARE(column(w), shown);
            if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS") && typed == QLatin1String("an"))
                w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/FrmPickSearch.png"));
            // The count reads "n of 3" while a search is typed and is empty when the box is empty.
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("LblFound"))->text(),
                     typed.isEmpty() ? QString() : QStringLiteral("%1 of 3").arg(shown.size()));
            // Only the bx row keeps Bolt alone; there Return in the box takes that row and the
            // look-up ends.
            if (shown == QStringList{"Bolt"}) {
                QTest::keyClick(search, Qt::Key_Return);   // Select takes the row found
                return;
            }
            // A first Escape clears a non-empty search, brings back all three rows and leaves the
            // window open.
            if (!typed.isEmpty()) {
                QTest::keyClick(search, Qt::Key_Escape);   // clears the search
                QCOMPARE(column(w).size(), 3);
                QVERIFY(w.isVisible());
            }
            // Escape with an empty search closes the look-up with nothing picked.
            QTest::keyClick(search, Qt::Key_Escape);   // on an empty search it closes
            QVERIFY(!w.isVisible());
        });
        if (shown == QStringList{"Bolt"})
            QCOMPARE(w.ItemId, long(bolt));
        else
            QCOMPARE(w.ItemId, -99L);
        // The next opening shows every row again.
        FrmPick again;
        again.PickItems(5, false);
        QCOMPARE(column(again).size(), 3);
        again.close();
    }

    // In a long list a search shows at once what its first slice found and adds the rest
    // as the rows are looked at: the count follows, and in the end the list, its count and
    // the chosen first row are what the same search shows once everything is made.
    void searchShowsRowsAsTheyAreFound()
    {
        // The 20000 inserts run in one transaction; the prices r * 1.5 give many amounts that show
        // with a thousands separator.
        CompanyWorkspace->BeginTrans();
        for (int r = 0; r < 20000; ++r)
            CompanyDb->Execute(QStringLiteral("INSERT INTO Products (ProductName, ProductRef, UnitPrice, taxable) "
                                              "VALUES (?, ?, ?, false)"),
                               {QStringLiteral("Part %1").arg(r), QStringLiteral("P%1").arg(r), r * 1.5});
        CompanyWorkspace->CommitTrans();
        FrmPick w;
        w.PickItems(5, false);
        auto* model = qobject_cast<PickListModel*>(list(w)->model());
        QVERIFY(model);
        // Both slice settings at zero, so the search cannot finish in one step and its parts can
        // be watched.
        model->setSearchSlices(0, 0);   // the least a slice does: the search comes in many parts
        auto* search = w.findChild<QLineEdit*>(QStringLiteral("TxtSearch"));
        auto* found = w.findChild<QLabel*>(QStringLiteral("LblFound"));
        const int total = model->totalCount();
        // "1,2" matches amounts as shown with a separator, such as 1,234.50, and some names or
        // references.
        QTest::keyClicks(search, QStringLiteral("1,2"));
        // Searching still after typing proves the first slice was shown before the rest was done.
        QVERIFY(model->searching());
        const int first = model->rowCount();
        // The count reflects the first slice already, against the full row count.
        QCOMPARE(found->text(), QStringLiteral("%1 of %2").arg(first).arg(total));
        // Waits up to a minute for the remaining slices to be added.
        QTRY_VERIFY_WITH_TIMEOUT(!model->searching(), 60000);
        const QStringList shown = column(w);
        // More rows at the end than after the first slice, so rows were added as they were found.
        QVERIFY2(shown.size() > first, qPrintable(QString::number(first)));
        QCOMPARE(found->text(), QStringLiteral("%1 of %2").arg(shown.size()).arg(total));
        QCOMPARE(selectedText(w), shown.first());

        // Typed again, with everything made for it.
        search->clear();
        QTest::keyClicks(search, QStringLiteral("1,2"));
        QTRY_VERIFY_WITH_TIMEOUT(!model->searching(), 60000);
        QCOMPARE(column(w), shown);
        QCOMPARE(selectedText(w), shown.first());
        w.Unload();
    }

    // In browse mode the top row is selected, yet Escape on the grid box closes the window and
    // resets ItemId to -99.
    void escapeClosesBrowsingWithNothingPicked()
    {
        addProduct(QStringLiteral("Anchor"), QStringLiteral("A"), 1);
        FrmPick w;
        w.PickItems(5, false);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.ItemId != -99);
        QTest::keyClick(w.findChild<QCheckBox*>(QStringLiteral("ChkGrid")), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.ItemId, -99L);
    }

    // One window used for customers and then for terms: renaming the term offered at the
    // top offers that term, not the customer clicked before.
    void renameOffersTheTermNotAnEarlierRow()
    {
        // One customer and one payment term, so each list has a row to click or to offer.
        insert(QStringLiteral("INSERT INTO Customers (CustomerName) VALUES (?)"), {QStringLiteral("St Jude's Primary School")});
        insert(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES (?)"), {QStringLiteral("Net 30")});
        Input input;
        FrmPick w;
        // The same window shows customers first and terms afterwards; a click sets ItemText to the
        // customer.
        w.PickItems(4, false);
        clickRow(w, QStringLiteral("St Jude's Primary School"));
        QCOMPARE(w.ItemText, QStringLiteral("St Jude's Primary School"));
        // Reopened for terms, the top term is selected at once.
        w.PickItems(8, false);
        const QString top = column(w).value(0);
        QVERIFY(!top.isEmpty());
        QCOMPARE(selectedText(w), top);
        input.answer.clear();   // cancelled: nothing changes
        tool(w, "UPDATE")->trigger();
        // One box was shown, and its default is the top term, not the customer clicked before.
        QCOMPARE(input.asked, QStringList{QStringLiteral("Payment Terms|Payment Terms|") + top});
        w.close();
    }

    void paymentTermsKeptInTheList()
    {
        // The hook answers the add and rename boxes; deletion confirmations come from the scripted
        // messages.
        Input input;
        FrmPick w;
        w.PickItems(8, false);
        QCOMPARE(w.windowTitle(), QStringLiteral("Payment Terms Data"));
        QCOMPARE(captions(w), QStringList{QStringLiteral("Terms")});
        // The terms already there are kept, and the checks compare against this list rather than a
        // fixed count.
        const QStringList before = column(w);

        // An apostrophe in the text must survive being stored and shown.
        const QString apostrophe = QStringLiteral("30 days' net");
        input.answer = apostrophe;
        w.findChild<QAction*>(QStringLiteral("MnuAddNew"))->trigger();
        // Add asks with its own prompt and an empty default.
        QCOMPARE(input.asked.last(), QStringLiteral("Insert Payment Term|Payment Terms|"));
        QVERIFY(column(w).contains(apostrophe));
        QCOMPARE(column(w).size(), before.size() + 1);
        // After a change of terms nothing is selected.
        QCOMPARE(w.ItemId, -99L);
        msgs->clear();
        // With no row selected after the add, Update reports and asks nothing.
        tool(w, "UPDATE")->trigger();
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("You must first select a record before you can update it")});

        clickRow(w, apostrophe);
        // The clicked row's id, used below to read the stored text straight from the table.
        const long id = w.ItemId;
        // Double quotes, like the apostrophe, must reach the database unchanged.
        const QString quoted = QStringLiteral("Due \"now\"");
        input.answer = quoted;
        tool(w, "UPDATE")->trigger();
        QCOMPARE(input.asked.last(), QStringLiteral("Payment Terms|Payment Terms|") + apostrophe);
        QVERIFY(column(w).contains(quoted));
        QVERIFY(!column(w).contains(apostrophe));
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT PaymentTerm FROM PaymentTerms WHERE PtermId = ?"), {qlonglong(id)})
                     .toString(),
                 quoted);

        // Cancelling the box changes nothing.
        clickRow(w, quoted);
        input.answer.clear();
        tool(w, "UPDATE")->trigger();
        QVERIFY(column(w).contains(quoted));

        // In use by a customer: kept.
        const qlonglong customer = insert(QStringLiteral("INSERT INTO Customers (CustomerName, Ptermid) VALUES (?, ?)"),
                                          {QStringLiteral("User"), qlonglong(id)});
        msgs->clear();
        tool(w, "DELETE")->trigger();
        QCOMPARE(msgs->prompts(),
                 QStringList{QStringLiteral("You can't delete Payment Terms which are associated with customers")});
        QVERIFY(column(w).contains(quoted));

        // Users that could not be counted: kept as well, never taken for none.
        CompanyDb->Execute(QStringLiteral("ALTER TABLE Customers RENAME COLUMN Ptermid TO Terms"));
        msgs->clear();
        msgs->answer(Msg::Yes);
        tool(w, "DELETE")->trigger();
        // The failure is reported in a box whose title ends with " RecordCount".
        QVERIFY(msgs->last().title.endsWith(QLatin1String(" RecordCount")));
        QVERIFY(!msgs->prompts().contains(QStringLiteral("Are you sure you want to delete this item ?")));
        QVERIFY(column(w).contains(quoted));
        // The column gets its name back so the rest of the test counts normally.
        CompanyDb->Execute(QStringLiteral("ALTER TABLE Customers RENAME COLUMN Terms TO Ptermid"));

        // Free again: asked, answered No, kept; answered Yes, gone.
        CompanyDb->Execute(QStringLiteral("DELETE FROM Customers WHERE CustomerId = ?"), {customer});
        msgs->clear();
        msgs->answer(Msg::No);
        tool(w, "DELETE")->trigger();
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Are you sure you want to delete this item ?")});
        QVERIFY(column(w).contains(quoted));
        msgs->answer(Msg::Yes);
        tool(w, "DELETE")->trigger();
        QVERIFY(!column(w).contains(quoted));
        QCOMPARE(column(w).size(), before.size());
        w.close();
    }

    void customerWindowPicksTermsFromAListOfItsOwn_data()
    {
        QTest::addColumn<bool>("clickFirst");
        QTest::newRow("clicked and selected") << true;
        QTest::newRow("Enter on the row offered") << false;
    }

    void customerWindowPicksTermsFromAListOfItsOwn()
    {
        QFETCH(bool, clickFirst);
        insert(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES (?)"), {QStringLiteral("Net 45")});
        // The shared browse window shows customers and has to stay untouched by the customer
        // window's term picker.
        FrmPick& browse = DefaultPick();
        browse.PickItems(4, false);
        frmCustomers customer;
        QString shownCaption;
        QString offered;
        bool own = false;
        // Queued so that it runs while pickPaymentTerm holds its modal term list open.
        QTimer::singleShot(0, &customer, [&] {
            auto* terms = qobject_cast<FrmPick*>(QApplication::activeModalWidget());
            if (!terms)
                return;
            // The term list must be a window of its own, neither the browse window nor the shared
            // PickList.
            own = terms != &browse && terms != PickList;
            shownCaption = terms->windowTitle();
            if (clickFirst) {
                clickRow(*terms, QStringLiteral("Net 45"));
                QTest::mouseClick(terms->findChild<QPushButton*>(QStringLiteral("CmdOk")), Qt::LeftButton);
            } else {
                offered = selectedText(*terms);
                QTest::keyClick(list(*terms), Qt::Key_Return);
            }
        });
        long id = -99;
        QString text;
        // pickPaymentTerm reports success and fills in the id and text of the chosen term.
        QVERIFY(customer.pickPaymentTerm(id, text));
        QCOMPARE(shownCaption, QStringLiteral("Payment Terms Data"));
        QVERIFY(own);
        const QString expected = clickFirst ? QStringLiteral("Net 45") : offered;
        QVERIFY(!expected.isEmpty());
        QCOMPARE(text, expected);
        // The id handed back names the stored row with that term.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT PaymentTerm FROM PaymentTerms WHERE PtermId = ?"), {qlonglong(id)})
                     .toString(),
                 expected);
        // The customer list behind it is untouched.
        QCOMPARE(browse.windowTitle(), QStringLiteral("Customer Data"));
        QVERIFY(browse.isVisible());
        // The shared window is closed so it does not carry into later tests.
        browse.Unload();
    }

    void productListCurrentAfterChanges()
    {
        addProduct(QStringLiteral("Anchor"), QStringLiteral("A"), 1);
        // Products named so that the descending order is Chain, Bolt, Anchor.
        const qlonglong bolt = addProduct(QStringLiteral("Bolt"), QStringLiteral("B"), 2);
        addProduct(QStringLiteral("Chain"), QStringLiteral("C"), 3);
        FrmPick w;
        w.PickItems(5, false);
        clickRow(w, QStringLiteral("Bolt"));

        // Update through the product window: the new name shows and stays selected.
        bool edited = false;
        // Queued so that it runs once Select has opened the product window as a modal dialog.
        QTimer::singleShot(0, &w, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != &w) {
                auto* name = modal->findChild<QLineEdit*>(QStringLiteral("txtProductName"));
                name->selectAll();
                QTest::keyClicks(name, QStringLiteral("Bolt M8"));
                QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("CmdOk")), Qt::LeftButton);
                edited = true;
                // A dialog still open after OK is rejected so the test never waits on it.
                if (modal->isVisible())
                    static_cast<QDialog*>(modal)->done(QDialog::Rejected);
            }
        });
        // In browse mode Select opens the selected row for editing.
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("CmdOk")), Qt::LeftButton);   // Select = Update
        QVERIFY(edited);
        // The renamed row keeps its place in the descending order and stays selected with the same
        // id.
        QCOMPARE(column(w), (QStringList{"Chain", "Bolt M8", "Anchor"}));
        QCOMPARE(selectedText(w), QStringLiteral("Bolt M8"));
        QCOMPARE(w.ItemId, long(bolt));

        // Delete: gone, the top row selected.
        msgs->answer(Msg::Yes);
        tool(w, "DELETE")->trigger();
        // After the row is gone the top row, Chain, is selected and ItemId no longer names the
        // deleted product.
        QCOMPARE(column(w), (QStringList{"Chain", "Anchor"}));
        QCOMPARE(selectedText(w), QStringLiteral("Chain"));
        QVERIFY(w.ItemId != long(bolt));
        w.close();
    }

    void paymentsBrowseHasNoMaintenance()
    {
        FrmPick w;
        // Payments opened with a third argument false: add, update and delete are disabled in both
        // toolbar and menu, printing is not.
        w.PickItems(3, false, false);
        for (const char* key : {"ADD", "UPDATE", "DELETE"})
            QVERIFY2(!tool(w, key)->isEnabled(), key);
        for (const char* name : {"MnuAddNew", "MnuUpdate", "mnuDelete"})
            QVERIFY2(!w.findChild<QAction*>(QString::fromLatin1(name))->isEnabled(), name);
        QVERIFY(tool(w, "PRINT")->isEnabled());
        w.close();
    }

    void showGridAndWidthsStored()
    {
        addProduct(QStringLiteral("Anchor"), QStringLiteral("A"), 1);
        {
            FrmPick w;
            w.PickItems(5, false);
            QVERIFY(!w.findChild<QCheckBox*>(QStringLiteral("ChkGrid"))->isChecked());
            QTest::mouseClick(w.findChild<QCheckBox*>(QStringLiteral("ChkGrid")), Qt::LeftButton);
            // Column 1 (Reference) is set wider as a user drag would.
            list(w)->setColumnWidth(1, 200);
            w.close();
        }
        // The grid choice is stored as "1" in the common Settings section, not per list.
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("Settings"), QStringLiteral("ShowGrid")), QStringLiteral("1"));
        // Width keys count columns from 1, so ColWidth_4 is the fourth product column, Taxable.
        QVERIFY(!SettingsStore::GetSetting(QStringLiteral("ListView5"), QStringLiteral("ColWidth_4")).isEmpty());
        FrmPick again;
        again.PickItems(5, false);
        QVERIFY(again.findChild<QCheckBox*>(QStringLiteral("ChkGrid"))->isChecked());
        // The reopened list shows the grid and the stored width of column 1.
        QCOMPARE(list(again)->columnWidth(1), 200);
        again.close();
    }

    void defaultWidthsFitTheFirstScreen_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("customers") << 4;
        QTest::newRow("invoices") << 1;
    }

    // Without stored widths every column but the stretched last one shows its heading and
    // the texts of the rows on screen uncut; rows further down are not measured.
    void defaultWidthsFitTheFirstScreen()
    {
        QFETCH(int, type);
        // Invoices hang off the customers, so the invoice list has rows too.
        const QString sql = QStringLiteral(
            "INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, GrandTotal, TotalPayments) VALUES (?, ?, ?, ?, ?)");
        // Each customer gets an address with a long phone number and the given contact; it returns
        // the customer id.
        auto customer = [](const QString& name, const QString& ref, const QString& contact) {
            const qlonglong address =
                insert(QStringLiteral("INSERT INTO Addresses (contactname, phonenumber, email) VALUES (?, ?, ?)"),
                       {contact, QStringLiteral("+44 (0)20 7946 0958 ext. 12"), QStringLiteral("b@x.org")});
            return insert(QStringLiteral("INSERT INTO Customers (CustomerName, CustomerRef, BillingAddressId) VALUES (?, ?, ?)"),
                          {name, ref, address});
        };
        // Sixty customers, each with one invoice, are more than the first screen can show.
        for (int i = 1; i <= 60; ++i) {
            const qlonglong c = customer(QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0')),
                                         QStringLiteral("REF%1").arg(i), QStringLiteral("Bartholomew Featherstonehaugh"));
            insert(sql, {double(1000 + i), c, QDate(2025, 12, 13), 123456.78, 0.0});
        }
        // Last in the descending order, so far below the first screen; as wide as the column holds.
        const qlonglong last = customer(QStringLiteral("Aardvark"), QStringLiteral("A"), QString(30, QLatin1Char('W')));
        insert(sql, {1.0, last, QDate(2025, 12, 13), 1.0, 0.0});

        FrmPick w;
        w.PickItems(type, false);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTableView* l = list(w);
        const QAbstractItemModel* m = l->model();
        int onScreen = 0;
        // Counts the rows whose top edge lies inside the viewport; partly shown rows count as on
        // screen.
        while (onScreen < m->rowCount() && l->visualRect(m->index(onScreen, 0)).top() < l->viewport()->height())
            ++onScreen;
        // Some rows are on screen and some are not, so the check below means something.
        QVERIFY(onScreen > 1 && onScreen < m->rowCount());
        // Every column but the last, which stretches over the rest of the list.
        for (int c = 0; c + 1 < m->columnCount(); ++c) {
            const QString what = captions(w)[c];
            // Each width holds the heading's size hint and every on-screen cell's size hint.
            QVERIFY2(l->columnWidth(c) >= l->horizontalHeader()->sectionSizeHint(c), qPrintable(what));
            for (int r = 0; r < onScreen; ++r)
                QVERIFY2(l->columnWidth(c) >= l->sizeHintForIndex(m->index(r, c)).width(),
                         qPrintable(what + QLatin1Char(' ') + m->index(r, c).data().toString()));
        }
        // For customers, column 2 (Contact) is narrower than Aardvark's thirty-W contact, proving
        // rows off screen were not measured.
        if (type == 4)
            QVERIFY(l->columnWidth(2) < l->sizeHintForIndex(m->index(m->rowCount() - 1, 2)).width());
        w.close();

        // Screenshots with and without the grid, only when the environment variable names a
        // folder.
        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS")) {
            w.PickItems(type, false);
            w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/picklist%1.png").arg(type));
            w.findChild<QCheckBox*>(QStringLiteral("ChkGrid"))->click();
            w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/picklist%1grid.png").arg(type));
            w.findChild<QCheckBox*>(QStringLiteral("ChkGrid"))->click();
            w.close();
        }
    }

    // Widths the user never changed are not kept: the next opening fits the rows it has then.
    void untouchedWidthsFollowTheRows()
    {
        insert(QStringLiteral("INSERT INTO Customers (CustomerName) VALUES (?)"), {QStringLiteral("Al")});
        {
            FrmPick w;
            w.PickItems(4, false);
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Only column 1 is changed by hand; the other widths are left as fitted.
            list(w)->setColumnWidth(1, 200);   // dragged: kept
            w.close();
        }
        // The name as fitted, the email as stretched over the rest of the list.
        for (const char* key : {"ColWidth_1", "ColWidth_5"})
            QCOMPARE(SettingsStore::GetSetting(QStringLiteral("ListView4"), QString::fromLatin1(key)), QStringLiteral("-1"));
        const QString longName = QStringLiteral("The Worshipful Company of Fan Makers and Glovers");
        insert(QStringLiteral("INSERT INTO Customers (CustomerName) VALUES (?)"), {longName});
        FrmPick again;
        again.PickItems(4, false);
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTableView* l = list(again);
        // On reopening, the name column fits the longer name added since, while column 1 keeps its
        // dragged 200.
        QVERIFY(l->columnWidth(0) >= l->sizeHintForIndex(rowOf(again, longName)).width());
        QCOMPARE(l->columnWidth(1), 200);
        again.close();
    }

    // The invoice and payment windows stand above the pick list: it starts them by name
    // through the openers, with the selected row's id, and refills only when they changed data.
    void invoicesAndPaymentsOpenThroughOpeners_data()
    {
        QTest::addColumn<int>("type");
        // control names the toolbar action, or CmdOk, that starts the opener.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("withId");
        QTest::addColumn<bool>("changed");
        // A new invoice gets no id; every other opener gets the selected row's.
        QTest::newRow("new invoice") << 1 << "ADD" << Openers::kInvoiceNew << false << true;
        QTest::newRow("open invoice") << 1 << "UPDATE" << Openers::kInvoiceOpen << true << true;
        QTest::newRow("open invoice, nothing changed") << 1 << "CmdOk" << Openers::kInvoiceOpen << true << false;
        QTest::newRow("delete invoice") << 1 << "DELETE" << Openers::kInvoiceDelete << true << true;
        QTest::newRow("open payment") << 3 << "CmdOk" << Openers::kPaymentOpen << true << true;
        QTest::newRow("open payment, nothing changed") << 3 << "CmdOk" << Openers::kPaymentOpen << true << false;
        QTest::newRow("print invoice") << 1 << "PRINT" << Openers::kDocumentPrint << true << false;
        QTest::newRow("print statement, payments") << 3 << "PRINT" << Openers::kStatementPrint << true << false;
        QTest::newRow("print statement, customers") << 4 << "PRINT" << Openers::kStatementPrint << true << false;
    }

    void invoicesAndPaymentsOpenThroughOpeners()
    {
        QFETCH(int, type);
        QFETCH(QString, control);
        QFETCH(QString, opener);
        QFETCH(bool, withId);
        QFETCH(bool, changed);
        int customers = 0;
        // Adds a customer with one invoice and returns the id the list of this type shows: the
        // invoice's for invoices, the customer's otherwise.
        auto addRow = [&] {
            const qlonglong c = insert(QStringLiteral("INSERT INTO Customers (CustomerName, CustomerRef) VALUES (?, ?)"),
                                       {QStringLiteral("Customer %1").arg(++customers), QStringLiteral("C%1").arg(customers)});
            const qlonglong i = insert(
                QStringLiteral("INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, GrandTotal, TotalPayments) VALUES (?, ?, ?, ?, ?)"),
                {double(1000 + customers), c, QDate(2026, 12, 1), 10.0, 0.0});
            return type == 1 ? i : c;
        };
        // The only row at opening, selected, so ItemId equals it.
        const qlonglong id = addRow();

        struct Call
        {
            QString name;
            QWidget* parent;
            long id;
        };
        QList<Call> calls;
        // Empties the opener table so that only the openers set below can answer.
        Openers::clear();
        for (const QString& name : {Openers::kInvoiceNew, Openers::kInvoiceOpen, Openers::kInvoiceDelete,
                                    Openers::kPaymentOpen, Openers::kDocumentPrint, Openers::kStatementPrint})
            Openers::set(name, [&calls, &addRow, changed, name](QWidget* parent, long itemId) {
                calls.append({name, parent, itemId});
                addRow();   // stored data changes either way; only the answer says so
                return changed;
            });

        FrmPick w;
        w.PickItems(type, false);
        QCOMPARE(w.ItemId, long(id));
        if (control == QLatin1String("CmdOk"))
            w.findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
        else
            tool(w, qPrintable(control))->trigger();
        // The openers capture this test's locals, so they are removed before those go out of
        // scope.
        Openers::clear();

        // Exactly one opener ran, named as expected, with the window as parent.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].name, opener);
        QCOMPARE(calls[0].parent, static_cast<QWidget*>(&w));
        QCOMPARE(calls[0].id, withId ? long(id) : 0L);
        // Two rows only when the opener reported a change, although a row was added in every case.
        QCOMPARE(list(w)->model()->rowCount(), changed ? 2 : 1);
        QVERIFY(msgs->prompts().isEmpty());
        w.close();
    }

    // A window nobody registered is reported where it was asked for, not a crash.
    void unregisteredOpenerIsReported()
    {
        // One customer, so the payment list has a row selected for Select to open.
        insert(QStringLiteral("INSERT INTO Customers (CustomerName) VALUES (?)"), {QStringLiteral("Al")});
        // No openers at all, so opening a payment finds none.
        Openers::clear();
        FrmPick w;
        w.PickItems(3, false, false);
        w.findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
        // Select reports the missing window in a message and the list stays open.
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("PIC020-5 : No window is registered to open payment")});
        QVERIFY(w.isVisible());
        w.close();
    }

    // Type 7 is not a list: opening reports it, the list is empty and printing is disabled.
    void unknownTypeCantFind()
    {
        FrmPick w;
        w.PickItems(7, false);
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Can't Find")});
        QCOMPARE(list(w)->model()->rowCount(), 0);
        QVERIFY(!tool(w, "PRINT")->isEnabled());
        msgs->clear();
        // Adding on that type reports the type number in its message.
        tool(w, "ADD")->trigger();
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Can't Find ItemType7")});
        w.close();
    }
};

TAVREL_TEST(TestPickWindow)
#include "tst_pickwindow.moc"
