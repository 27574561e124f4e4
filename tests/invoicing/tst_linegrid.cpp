// The invoice line grid driven as a user works it: typing into the edit bar, clicking
// cells and row buttons, moving with the arrow and page keys, inserting and deleting lines.
#include "common/TestRegistry.h"
#include "invoicing/InvoiceLineGrid.h"
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {
using G = InvoiceLineGrid;

// The grid in a window that, like the invoice window, sees the keys before its controls and
// offers the arrow and page keys to the grid. The extra box is somewhere to move focus to.
class Host : public QWidget {
public:
    // Lays the grid above the spare box and puts a key filter on the edit boxes. Each key typed in
    // a box is offered to the grid's navigation before the box handles it.
    Host()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(&grid);
        layout->addWidget(&elsewhere);
        elsewhere.setObjectName(QStringLiteral("elsewhere"));
        // Only these four cells are filtered, so keys pressed in any other widget never reach
        // navigationKey.
        for (G::Cell c : {G::Text, G::Quantity, G::Price, G::Taxable})
            grid.editBox(c)->installEventFilter(this);
    }
    // Hands each key press to the grid and then returns false. The edit box still gets the key, so
    // one press can both move the line and type.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            grid.navigationKey(static_cast<QKeyEvent*>(e)->key());
        return false;
    }
    // Shows and activates the window, then waits until it is active. Focus changes and key clicks
    // need an active window, and false means it never became active.
    bool open()
    {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
    // Rows until the grid has n, each with its line text "L<row+1>" and tax flag Y or N.
    void fill(int n)
    {
        // Only adds rows, never removes them; rows already there are overwritten below. A fresh
        // grid already has row 0, which several tests use without filling.
        while (grid.rowCount() < n)
            grid.RowAdd();
        // For example, fill(3) gives the texts L1, L2, L3 and the tax flags Y, N, Y, because even
        // row indices get Y.
        for (int i = 0; i < n; ++i) {
            grid.setCell(i, G::Text, QStringLiteral("L%1").arg(i + 1));
            grid.setCell(i, G::Taxable, i % 2 == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
        }
    }
    // Reads one cell kind from every row in row order, so a whole column can be compared against
    // an expected list.
    QStringList column(G::Cell c) const
    {
        QStringList out;
        for (int i = 0; i < grid.rowCount(); ++i)
            out << grid.cell(i, c);
        return out;
    }
    // The tests expect these captions to be the one-based row numbers 1..n after every insert,
    // delete, add or reset.
    QStringList captions() const
    {
        QStringList out;
        for (int i = 0; i < grid.rowCount(); ++i)
            out << grid.rowButton(i)->text();
        return out;
    }
    // Top of row n inside the ten-row viewport, in rows (0 = first visible row).
    int visibleSlot(int row) const
    {
        // Divides the button's offset from the top of the PicScroll viewport by one row height.
        // For example, with the view scrolled one row down, row 10 sits nine heights below the top
        // and gives 9, the bottom of the ten slots. Rows above the top give negative values.
        const QWidget* viewport = grid.findChild<QWidget*>(QStringLiteral("PicScroll"));
        const QPushButton* b = grid.rowButton(row);
        return b->mapTo(viewport, QPoint(0, 0)).y() / b->height();
    }
    // The tests expect exactly one bold row, the current line, so this catches an old current row
    // that was left bold.
    int boldRows() const
    {
        int n = 0;
        for (int i = 0; i < grid.rowCount(); ++i)
            n += grid.rowButton(i)->font().bold() ? 1 : 0;
        return n;
    }
    // Focus into a box as a click or Tab would, with the select-all that follows it.
    void focus(G::Cell c)
    {
        // A line edit selects all its text when focus arrives with TabFocusReason. processEvents
        // lets the focus change and the grid's response run before the test types.
        grid.editBox(c)->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }

    InvoiceLineGrid grid;
    QLineEdit elsewhere;
};

// The colour the label's text is drawn in.
bool isRed(const QLabel* l) { return l->palette().color(l->foregroundRole()) == QColor(0xFF, 0, 0); }
}

// Each test builds its own Host, so no grid, scroll or focus state carries over between tests.
class TestLineGrid : public QObject {
    Q_OBJECT
private slots:
    // Up to ten rows fit in the viewport, so the bar is hidden with maximum 0. Each row beyond ten
    // adds one step: 11 rows give 1 and 15 give 5.
    void scrollBarShowsOneStepPerRowBeyondTen_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("maximum");
        QTest::newRow("one") << 1 << false << 0;
        QTest::newRow("ten") << 10 << false << 0;
        QTest::newRow("eleven") << 11 << true << 1;
        QTest::newRow("fifteen") << 15 << true << 5;
    }
    void scrollBarShowsOneStepPerRowBeyondTen()
    {
        QFETCH(int, rows);
        QFETCH(bool, visible);
        QFETCH(int, maximum);
        Host h;
        QVERIFY(h.open());
        h.fill(rows);
        // The bar's value is the index of the top visible row, so it counts rows rather than
        // pixels.
        QScrollBar* bar = h.grid.scrollBar();
        QCOMPARE(bar->objectName(), QStringLiteral("VDetailScroll"));
        QCOMPARE(bar->isVisible(), visible);
        QCOMPARE(bar->maximum(), maximum);
        QCOMPARE(bar->singleStep(), 1);
        QCOMPARE(bar->pageStep(), 2);
        // A new row brings the view back to the first row, bar and rows alike.
        QCOMPARE(bar->value(), 0);
        // Row 0 in slot 0 checks that the rows moved with the bar, not only the bar's value.
        QCOMPARE(h.visibleSlot(0), 0);
        // The viewport is exactly ten rows high.
        const QWidget* viewport = h.grid.findChild<QWidget*>(QStringLiteral("PicScroll"));
        QCOMPARE(viewport->height(), 10 * h.grid.rowButton(0)->height());
        // The last caption equals the row count, so the numbering stayed one-based and without
        // gaps as rows were added.
        QCOMPARE(h.captions().last(), QString::number(rows));
    }

    // With fifteen rows the scroll range is 0..5. The keys go through the Host filter, and each
    // step checks the current line, the bar value, the slot and the bold row.
    void keysMoveTheCurrentLineAndScrollItIntoView()
    {
        Host h;
        QVERIFY(h.open());
        h.fill(15);
        // currentLineChanged carries the new line and the row count, so moving to row 10 of 15
        // records (10, 15).
        QSignalSpy moved(&h.grid, &G::currentLineChanged);
        QSignalSpy beeps(&h.grid, &G::beeped);
        h.grid.LineGoTo(9);
        h.focus(G::Quantity);
        QLineEdit* box = h.grid.editBox(G::Quantity);

        QTest::keyClick(box, Qt::Key_Down);   // row 10 to row 11
        QCOMPARE(h.grid.CurrentLine(), 10);
        // Moving past the bottom slot scrolls by exactly one row, so the new row lands in slot 9
        // rather than at the top.
        QCOMPARE(h.grid.scrollBar()->value(), 1);
        QCOMPARE(h.visibleSlot(10), 9);       // the bottom row
        QCOMPARE(h.visibleSlot(1), 0);
        // The quantity box shows row 10's empty quantity and the text box shows L11, which shows
        // the edit bar was reloaded from the new row.
        QCOMPARE(box->text(), QString());
        QCOMPARE(h.grid.editBox(G::Text)->text(), QStringLiteral("L11"));
        QCOMPARE(moved.last(), (QList<QVariant>{10, 15}));
        QVERIFY(h.grid.rowButton(10)->font().bold());
        QCOMPARE(h.boldRows(), 1);

        // PageUp from row 10 goes straight to the first line, not one page step up, and brings the
        // bar back to 0.
        QTest::keyClick(box, Qt::Key_PageUp);
        QCOMPARE(h.grid.CurrentLine(), 0);
        QCOMPARE(h.grid.scrollBar()->value(), 0);
        QCOMPARE(h.visibleSlot(0), 0);
        // Up on the first line keeps the line where it is and emits beeped instead.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(h.grid.CurrentLine(), 0);
        QCOMPARE(beeps.count(), 1);

        // PageDown goes to the last line, 14, which lands in the bottom slot with the bar at its
        // maximum of 5.
        QTest::keyClick(box, Qt::Key_PageDown);
        QCOMPARE(h.grid.CurrentLine(), 14);
        QCOMPARE(h.visibleSlot(14), 9);
        QTest::keyClick(box, Qt::Key_Down);   // no line is added at the end
        QCOMPARE(h.grid.rowCount(), 15);
        QCOMPARE(h.grid.CurrentLine(), 14);
        // The refused Down is the second beep.
        QCOMPARE(beeps.count(), 2);

        // Up within the view does not scroll; above its first row, the row becomes the top one.
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(box, Qt::Key_Up);
        // Nine Ups from 14 reach row 5, which was already the top visible row at value 5, so the
        // bar did not move.
        QCOMPARE(h.grid.CurrentLine(), 5);
        QCOMPARE(h.grid.scrollBar()->value(), 5);
        // One more Up leaves the view, so row 4 becomes the top row: value 4, slot 0.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(h.grid.CurrentLine(), 4);
        QCOMPARE(h.grid.scrollBar()->value(), 4);
        QCOMPARE(h.visibleSlot(4), 0);
        QCOMPARE(h.boldRows(), 1);
        // The edit bar lies over the current row.
        QCOMPARE(h.grid.editBar()->y(), h.grid.rowButton(4)->y());

        // The wheel scrolls rows and bar together, one row per notch. (A wheel over a cell
        // reaches the grid as the cell passes it on; a test's event is not passed on.)
        const QPointF at(50, 50);
        // A notch is 120 units of angle delta, and a negative y delta scrolls down. One notch here
        // moves the bar from 4 to 5.
        QWheelEvent down(at, h.grid.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&h.grid, &down);
        QCOMPARE(h.grid.scrollBar()->value(), 5);
        QCOMPARE(h.visibleSlot(5), 0);
        QApplication::sendEvent(&h.grid, &down);   // already at the end of the range
        QCOMPARE(h.grid.scrollBar()->value(), 5);
        // The wheel moves only the view. The current line stays 4 even though row 4 is now above
        // the top slot.
        QCOMPARE(h.grid.CurrentLine(), 4);
    }

    void insertPutsAnEmptyLineBelowTheCurrentOne()
    {
        Host h;
        QVERIFY(h.open());
        h.fill(5);
        // The negative total on row 3 is drawn red; after the insert it must be on row 4 and still
        // red.
        h.grid.setLineTotal(3, QStringLiteral("-$4.00"), -4);
        QSignalSpy inserted(&h.grid, &G::lineInserted);
        h.grid.LineGoTo(2);
        h.grid.LineInsert();

        QCOMPARE(h.grid.rowCount(), 6);
        QCOMPARE(h.column(G::Text), (QStringList{"L1", "L2", "L3", "", "L4", "L5"}));
        QCOMPARE(h.column(G::Taxable), (QStringList{"Y", "N", "Y", "", "N", "Y"}));
        // A new row is not all blank: its price reads 0.00 and its total $0.00, drawn in the
        // normal colour.
        QCOMPARE(h.grid.cell(3, G::Price), QStringLiteral("0.00"));
        QCOMPARE(h.grid.cell(3, G::LineTotal), QStringLiteral("$0.00"));
        QVERIFY(!isRed(h.grid.cellLabel(3, G::LineTotal)));
        QCOMPARE(h.grid.cell(4, G::LineTotal), QStringLiteral("-$4.00"));
        QVERIFY(isRed(h.grid.cellLabel(4, G::LineTotal)));
        QCOMPARE(h.captions(), (QStringList{"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(h.grid.cellLabel(5, G::Text)->toolTip(), QStringLiteral("Invoice Line 6"));
        // The new row becomes current with focus in its text box, ready for typing.
        QCOMPARE(h.grid.CurrentLine(), 3);
        QCOMPARE(h.grid.editBox(G::Text)->text(), QString());
        QCOMPARE(h.grid.editBox(G::Price)->text(), QStringLiteral("0.00"));
        QVERIFY(h.grid.editBox(G::Text)->hasFocus());
        QCOMPARE(inserted.count(), 1);
    }

    // From the tenth row the new eleventh row would fall below the viewport. The grid shows the
    // bar and scrolls until the new row sits in the bottom slot.
    void insertAtTheTenthLineShowsTheNewLineAtTheBottom()
    {
        Host h;
        QVERIFY(h.open());
        h.fill(10);
        h.grid.LineGoTo(9);
        h.grid.LineInsert();
        QCOMPARE(h.grid.rowCount(), 11);
        QCOMPARE(h.grid.CurrentLine(), 10);
        QVERIFY(h.grid.scrollBar()->isVisible());
        QCOMPARE(h.visibleSlot(10), 9);
    }

    // Row 1, with total $7.00, is deleted. Rows 2 and 3 move up one and keep their totals and
    // colours, so the red -$5.00 is now on row 1.
    void deleteMovesTheLinesBelowUp()
    {
        Host h;
        QVERIFY(h.open());
        h.fill(4);
        h.grid.setLineTotal(2, QStringLiteral("-$5.00"), -5);
        h.grid.setLineTotal(1, QStringLiteral("$7.00"), 7);
        QSignalSpy deleted(&h.grid, &G::lineDeleted);
        h.grid.LineGoTo(1);
        h.grid.LineDelete(1);

        QCOMPARE(h.grid.rowCount(), 3);
        QCOMPARE(h.column(G::Text), (QStringList{"L1", "L3", "L4"}));
        QCOMPARE(h.column(G::Taxable), (QStringList{"Y", "Y", "N"}));
        // The $7.00 is gone entirely. Rows 0 and 2 show $0.00 because their totals were never set.
        QCOMPARE(h.column(G::LineTotal), (QStringList{"$0.00", "-$5.00", "$0.00"}));
        QVERIFY(isRed(h.grid.cellLabel(1, G::LineTotal)));
        QVERIFY(!isRed(h.grid.cellLabel(2, G::LineTotal)));
        QCOMPARE(h.captions(), (QStringList{"1", "2", "3"}));
        QCOMPARE(h.grid.CurrentLine(), 2);   // the edit bar goes to the last line
        // The text box reloads from the new current row, which now holds L4.
        QCOMPARE(h.grid.editBox(G::Text)->text(), QStringLiteral("L4"));
        QVERIFY(h.grid.rowButton(2)->font().bold());
        QCOMPARE(h.boldRows(), 1);
        QCOMPARE(deleted.count(), 1);
    }

    // Deleting the last of 11 rows leaves ten, which fit, so the bar hides. Deleting the last of
    // 15 leaves 14 rows and a maximum of 4.
    void deleteShrinksTheScrollRange_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("maximum");
        QTest::newRow("eleven to ten") << 11 << false << 0;
        QTest::newRow("fifteen to fourteen") << 15 << true << 4;
    }
    void deleteShrinksTheScrollRange()
    {
        QFETCH(int, rows);
        QFETCH(bool, visible);
        QFETCH(int, maximum);
        Host h;
        QVERIFY(h.open());
        h.fill(rows);
        // The deleted line is the current one. The current line falls back to the new last row,
        // which must show in the bottom slot: for 15 rows, row 13 at value 4 is slot 9.
        h.grid.LineGoTo(rows - 1);
        h.grid.LineDelete(rows - 1);
        QCOMPARE(h.grid.scrollBar()->isVisible(), visible);
        QCOMPARE(h.grid.scrollBar()->maximum(), maximum);
        QCOMPARE(h.grid.CurrentLine(), rows - 2);
        QCOMPARE(h.visibleSlot(rows - 2), 9);
    }

    // Deleting the only row keeps the row and clears it, so the grid never has zero rows.
    void deletingTheOnlyLineClearsIt()
    {
        Host h;
        QVERIFY(h.open());
        h.fill(1);
        h.grid.setCell(0, G::Quantity, QStringLiteral("3"));
        h.grid.setCell(0, G::Price, QStringLiteral("2.5"));
        // A quantity, a price and a negative total are set first, so the clear can be seen to
        // reset each of them and the red colour.
        h.grid.setLineTotal(0, QStringLiteral("-$7.50"), -7.5);
        QSignalSpy amounts(&h.grid, &G::amountCellChanged);
        h.grid.LineDelete(0);
        QCOMPARE(h.grid.rowCount(), 1);
        QCOMPARE(h.column(G::Text), QStringList{""});
        QCOMPARE(h.column(G::Quantity), QStringList{""});
        QCOMPARE(h.column(G::Taxable), QStringList{""});
        // The cleared price and total return to the same 0.00 and $0.00 a new row starts with.
        QCOMPARE(h.column(G::Price), QStringList{"0.00"});
        QCOMPARE(h.column(G::LineTotal), QStringList{"$0.00"});
        QVERIFY(!isRed(h.grid.cellLabel(0, G::LineTotal)));
        for (G::Cell c : {G::Text, G::Quantity, G::Taxable})
            QCOMPARE(h.grid.editBox(c)->text(), QString());
        QCOMPARE(h.grid.editBox(G::Price)->text(), QStringLiteral("0.00"));
        QCOMPARE(amounts.count(), 1);   // one change for the whole clear
        QVERIFY(!h.grid.LineIsEmpty(0)); // the price 0.00 counts as an entry
    }

    // Each row seeds one box and then types into it. In these cases quantity and price drop
    // letters with one beep each, tax accepts only y or n, and text takes anything.
    void editBoxesFilterKeys_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("backspace");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("beeps");
        QTest::newRow("letter in quantity") << int(G::Quantity) << "" << "1a2" << false << "12" << 1;
        QTest::newRow("capital in price") << int(G::Price) << "" << "Z" << false << "" << 1;
        // Minus sign, comma and point are accepted in quantity, so a grouped negative number types
        // through unchanged.
        QTest::newRow("number in quantity") << int(G::Quantity) << "" << "-1,250.5" << false << "-1,250.5" << 0;
        QTest::newRow("backspace in price") << int(G::Price) << "" << "12" << true << "1" << 0;
        // A lower-case y or n becomes the capital letter and replaces any flag already there.
        QTest::newRow("y in tax") << int(G::Taxable) << "" << "y" << false << "Y" << 0;
        QTest::newRow("n over Y") << int(G::Taxable) << "Y" << "n" << false << "N" << 0;
        // Any other key in the tax box is dropped without a beep, unlike in the amount boxes.
        QTest::newRow("other key in tax") << int(G::Taxable) << "" << "x1 " << false << "" << 0;
        // Backspace does not clear the tax flag.
        QTest::newRow("backspace in tax") << int(G::Taxable) << "Y" << "" << true << "Y" << 0;
        QTest::newRow("letter in text") << int(G::Text) << "" << "Ab 1" << false << "Ab 1" << 0;
    }
    void editBoxesFilterKeys()
    {
        QFETCH(int, cell);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(bool, backspace);
        QFETCH(QString, after);
        QFETCH(int, beeps);
        Host h;
        QVERIFY(h.open());
        const auto c = static_cast<G::Cell>(cell);
        // Row 0 is current, so seeding the cell through the grid also fills the box.
        h.grid.setCell(0, c, before);
        h.focus(c);
        QLineEdit* box = h.grid.editBox(c);
        QSignalSpy beeped(&h.grid, &G::beeped);
        QTest::keyClicks(box, typed);
        if (backspace)
            QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), after);
        // The grid's own cell must match the box, so typing is written back to the row and not
        // only shown in the box.
        QCOMPARE(h.grid.cell(0, c), after);
        QCOMPARE(beeped.count(), beeps);
    }

    // Ctrl+V puts the clipboard text into the quantity box unfiltered, so the letter filter
    // applies only to keys typed one by one.
    void pastedTextIsKept()
    {
        Host h;
        QVERIFY(h.open());
        QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
        h.focus(G::Quantity);
        QTest::keyClick(h.grid.editBox(G::Quantity), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(h.grid.cell(0, G::Quantity), QStringLiteral("abc"));
    }

    // Leaving the price box rewrites a number with two decimals and no grouping. An empty box
    // becomes 0.00, and text that does not parse stays as typed.
    void leavingThePriceBoxFormatsIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "0.00";
        QTest::newRow("one decimal") << "12.5" << "12.50";
        QTest::newRow("grouped") << "1,234.5" << "1234.50";
        QTest::newRow("negative") << "-3" << "-3.00";
        QTest::newRow("not a number") << "1.2.3" << "1.2.3";
    }
    void leavingThePriceBoxFormatsIt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Host h;
        QVERIFY(h.open());
        h.focus(G::Price);
        QLineEdit* box = h.grid.editBox(G::Price);
        QCOMPARE(box->selectedText(), QStringLiteral("0.00"));   // focus selects the whole text
        // Delete removes the selected 0.00, so the box is empty before typing starts.
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
        // Tab moves focus on to the tax box; losing focus is what formats the price.
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(h.grid.editBox(G::Taxable)->hasFocus());
        QCOMPARE(box->text(), shown);
        QCOMPARE(h.grid.cell(0, G::Price), shown);
    }

    // Each keystroke in the text box announces its row once through textCellChanged, so five
    // letters make five signals. The amount boxes announce through amountCellChanged.
    void typingAnnouncesEachChangedCell()
    {
        Host h;
        QVERIFY(h.open());
        h.fill(3);
        h.grid.LineGoTo(1);
        QSignalSpy texts(&h.grid, &G::textCellChanged);
        QSignalSpy amounts(&h.grid, &G::amountCellChanged);

        h.focus(G::Text);
        QTest::keyClicks(h.grid.editBox(G::Text), QStringLiteral("Bolts"));
        QCOMPARE(h.grid.cell(1, G::Text), QStringLiteral("Bolts"));
        QCOMPARE(texts.count(), 5);
        QCOMPARE(texts.last().first().toInt(), 1);
        QCOMPARE(amounts.count(), 0);

        // Quantity gets 2 and then a refused x, price gets only a refused Y, and tax gets y. Only
        // the 2 and the y change a cell, which gives two amount announcements.
        const std::pair<G::Cell, const char*> typed[] = {{G::Quantity, "2x"}, {G::Price, "Y"}, {G::Taxable, "y"}};
        for (const auto& [c, keys] : typed) {
            h.focus(c);
            QTest::keyClicks(h.grid.editBox(c), QString::fromLatin1(keys));
        }
        QCOMPARE(amounts.count(), 2);   // refused letters change nothing
        QCOMPARE(amounts.last().first().toInt(), 1);
        QCOMPARE(h.grid.cell(1, G::Quantity), QStringLiteral("2"));
        // The price is still 0.00: focus selected it, and the refused Y did not replace the
        // selection.
        QCOMPARE(h.grid.cell(1, G::Price), QStringLiteral("0.00"));
        QCOMPARE(h.grid.cell(1, G::Taxable), QStringLiteral("Y"));

        // Set from outside: same announcements; the edit bar follows on the current row.
        texts.clear();
        amounts.clear();
        // Row 2 is not current, yet setCell still announces the change, with row 2 as its first
        // argument.
        h.grid.setCell(2, G::Quantity, QStringLiteral("4"));
        h.grid.setCell(1, G::Text, QStringLiteral("Nuts"));
        h.grid.setCell(1, G::Text, QStringLiteral("Nuts"));   // unchanged: nothing to say
        QCOMPARE(amounts.count(), 1);
        QCOMPARE(amounts.first().first().toInt(), 2);
        // Only the first Nuts counts as a change.
        QCOMPARE(texts.count(), 1);
        // Row 1 is current, so its new text shows in the edit box.
        QCOMPARE(h.grid.editBox(G::Text)->text(), QStringLiteral("Nuts"));
        QCOMPARE(h.grid.editBox(G::Quantity)->text(), QStringLiteral("2"));   // row 2 is not current
    }

    void clicksOnCellsMoveToTheRow_data()
    {
        QTest::addColumn<int>("cell");
        QTest::newRow("text") << int(G::Text);
        QTest::newRow("quantity") << int(G::Quantity);
        QTest::newRow("price") << int(G::Price);
        QTest::newRow("tax") << int(G::Taxable);
        QTest::newRow("line total") << int(G::LineTotal);
    }
    // Clicking any cell label of row 3 makes that row current and loads its values into the edit
    // bar. The four editable cells also take focus with their text selected, while a click on the
    // line total leaves focus where it was.
    void clicksOnCellsMoveToTheRow()
    {
        QFETCH(int, cell);
        const auto c = static_cast<G::Cell>(cell);
        Host h;
        QVERIFY(h.open());
        h.fill(4);
        h.grid.setCell(3, G::Price, QStringLiteral("9.95"));
        h.grid.setCell(3, G::Quantity, QStringLiteral("12"));
        // Focus starts outside the grid, so the click itself has to move it.
        h.elsewhere.setFocus();
        QTest::mouseClick(h.grid.cellLabel(3, c), Qt::LeftButton);
        QCOMPARE(h.grid.CurrentLine(), 3);
        QCOMPARE(h.grid.editBox(G::Price)->text(), QStringLiteral("9.95"));
        if (c == G::LineTotal) {
            QVERIFY(h.elsewhere.hasFocus());
        } else {
            QVERIFY(h.grid.editBox(c)->hasFocus());
            // QTRY_COMPARE retries for a while, which allows the select-all to arrive after the
            // click returns.
            QTRY_COMPARE(h.grid.editBox(c)->selectedText(), h.grid.cell(3, c));
        }
    }

    // A left click on a row button only reports the row through rowButtonClicked. A right click
    // makes the row current and opens the line menu, unless the menu is disabled.
    void rowButtons()
    {
        Host h;
        QVERIFY(h.open());
        h.fill(3);
        QMenu menu;
        h.grid.setLineMenu(&menu);
        menu.addAction(QStringLiteral("Clear"));
        QSignalSpy clicked(&h.grid, &G::rowButtonClicked);

        QPushButton* b = h.grid.rowButton(2);
        QCOMPARE(b->toolTip(), QStringLiteral("Right click for menu options"));
        QCOMPARE(b->objectName(), QStringLiteral("CmdRecord"));
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toInt(), 2);
        QCOMPARE(h.grid.CurrentLine(), 0);   // the window decides, then moves

        // A disabled menu blocks the whole right click: neither the current line nor the menu
        // changes.
        menu.setEnabled(false);
        QTest::mousePress(b, Qt::RightButton);
        QCOMPARE(h.grid.CurrentLine(), 0);
        QVERIFY(!menu.isVisible());

        menu.setEnabled(true);
        QTest::mousePress(h.grid.rowButton(1), Qt::RightButton);
        QCOMPARE(h.grid.CurrentLine(), 1);
        QVERIFY(menu.isVisible());
        // The right clicks added no rowButtonClicked signals; only the earlier left click counted.
        menu.close();
        QCOMPARE(clicked.count(), 1);
    }

    // Read-only hides the edit bar and disables every row button. Clicking a cell still moves the
    // current line but gives no box focus.
    void readOnlyGridStillMovesButCannotBeEdited()
    {
        Host h;
        QVERIFY(h.open());
        h.fill(2);
        h.grid.setReadOnly(true);
        // A row added while the grid is read-only must also come out disabled.
        h.grid.RowAdd();
        for (int i = 0; i < 3; ++i)
            QVERIFY(!h.grid.rowButton(i)->isEnabled());
        QVERIFY(!h.grid.editBar()->isVisible());
        h.elsewhere.setFocus();
        QTest::mouseClick(h.grid.cellLabel(1, G::Quantity), Qt::LeftButton);
        QCOMPARE(h.grid.CurrentLine(), 1);
        QVERIFY(h.elsewhere.hasFocus());

        // Turning read-only off shows the bar again and enables every button, so a click now
        // focuses the box.
        h.grid.setReadOnly(false);
        QVERIFY(h.grid.editBar()->isVisible());
        QVERIFY(h.grid.rowButton(2)->isEnabled());
        QTest::mouseClick(h.grid.cellLabel(1, G::Quantity), Qt::LeftButton);
        QVERIFY(h.grid.editBox(G::Quantity)->hasFocus());
    }

    // reset drops every row but one and clears it. The view, bar and edit bar return to the top,
    // and numbering starts again from 1.
    void resetLeavesOneClearedRow()
    {
        Host h;
        QVERIFY(h.open());
        h.fill(15);
        h.grid.LineGoTo(14);
        h.grid.reset();
        QCOMPARE(h.grid.rowCount(), 1);
        QCOMPARE(h.grid.CurrentLine(), 0);
        QVERIFY(!h.grid.scrollBar()->isVisible());
        QCOMPARE(h.visibleSlot(0), 0);
        QCOMPARE(h.column(G::Text), QStringList{""});
        QCOMPARE(h.grid.editBox(G::Taxable)->text(), QString());
        QCOMPARE(h.grid.editBar()->y(), 0);
        h.grid.RowAdd();
        QCOMPARE(h.captions(), (QStringList{"1", "2"}));
    }

    // setTaxName sets both the LblItemTax caption and the tax box's accessible name. Tab then
    // walks the four boxes in column order.
    void editBoxesAreNamedAndTabInColumnOrder()
    {
        Host h;
        QVERIFY(h.open());
        h.grid.setTaxName(QStringLiteral("GST"));
        QCOMPARE(h.grid.findChild<QLabel*>(QStringLiteral("LblItemTax"))->text(), QStringLiteral("GST"));
        const QStringList names{"Product / Service", "Quantity", "Price", "GST"};
        const G::Cell order[] = {G::Text, G::Quantity, G::Price, G::Taxable};
        h.focus(G::Text);
        for (int i = 0; i < 4; ++i) {
            QLineEdit* box = h.grid.editBox(order[i]);
            QCOMPARE(box->accessibleName(), names[i]);
            // Each box must hold focus in turn, and the failure message names that box.
            QVERIFY2(box->hasFocus(), qPrintable(names[i]));
            QTest::keyClick(box, Qt::Key_Tab);
        }
        // A maximum length of 5 cuts typing off at five characters, both in the box and in the
        // stored cell.
        h.grid.setTextMaxLength(5);
        h.focus(G::Text);
        QTest::keyClicks(h.grid.editBox(G::Text), QStringLiteral("abcdefgh"));
        QCOMPARE(h.grid.cell(0, G::Text), QStringLiteral("abcde"));
    }

    // Saves a picture of a twelve-row grid into the folder named by the environment variable, and
    // is skipped when that variable is unset.
    void screenshot()
    {
        if (!qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS"))
            QSKIP("TAVREL_TEST_SHOTS not set");
        Host h;
        QVERIFY(h.open());
        h.grid.setTaxName(QStringLiteral("GST"));
        h.fill(12);
        for (int i = 0; i < 12; ++i) {
            h.grid.setCell(i, G::Quantity, QString::number(i + 1));
            h.grid.setCell(i, G::Price, QStringLiteral("%1.50").arg(i * 7));
            // Row 4 gets a negative total so the picture shows a red amount. For row 4 that is -(5
            // × 28.5) = -142.5.
            const double total = (i == 4 ? -1 : 1) * (i + 1) * (i * 7 + 0.5);
            h.grid.setLineTotal(i, QLocale().toCurrencyString(total), total);
        }
        // Going to 11 first scrolls the view to its end, and going back to 4 then keeps it
        // scrolled with the bold current row inside it.
        h.grid.LineGoTo(11);
        h.grid.LineGoTo(4);
        const QString shots = qEnvironmentVariable("TAVREL_TEST_SHOTS");
        QVERIFY(h.grid.grab().save(shots + QStringLiteral("/linegrid.png")));
    }
};

TAVREL_TEST(TestLineGrid)
#include "tst_linegrid.moc"
