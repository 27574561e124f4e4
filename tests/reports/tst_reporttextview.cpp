// The report view: lines as the file has them, selection and copy by keyboard and mouse,
// scrolling to the end of a long report, and the text a screen reader gets.
#include "common/TestRegistry.h"
#include "reports/ReportTextView.h"
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QScrollBar>
#include <QtTest>

// Each test builds its own view; the tests that send keys or mouse events show it and wait until
// it is exposed, so the events reach a laid-out widget.
class TestReportTextView : public QObject
{
    Q_OBJECT

    static QString numberedLines(int count)
    {
        // Every line ends with CR LF, so the view sees count + 1 lines, the last one empty: 100000
        // gives 100001.
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("Line %1 of the report\r\n").arg(i);
        return text;
    }

private slots:
    void linesAsTheFileHasThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // Even empty text is one empty line.
        QTest::newRow("empty") << QString() << QStringList{QString()};
        // A trailing CR LF starts a final empty line.
        QTest::newRow("CR LF ends, last one too") << QStringLiteral("a\r\nbb\r\n") << QStringList{"a", "bb", ""};
        // A lone CR, a lone LF and a CR LF each end one line; "c\r\n\r\nd" gives "c", "", "d", so
        // the pair counts once.
        QTest::newRow("mixed ends") << QStringLiteral("a\rb\nc\r\n\r\nd") << QStringList{"a", "b", "c", "", "d"};
        QTest::newRow("non-Latin") << QStringLiteral("Zoë\r\nΕλένη 山田") << QStringList{"Zoë", "Ελένη 山田"};
    }
    void linesAsTheFileHasThem()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        ReportTextView view;
        view.setPlainText(text);
        QCOMPARE(view.lineCount(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(view.line(i), lines.at(i));
        // toPlainText joins lines with LF alone, whatever ends the input had: "a\r\nbb\r\n" reads
        // back as "a\nbb\n".
        QCOMPARE(view.toPlainText(), lines.join(QLatin1Char('\n')));
        // An index one past the last line gives an empty string.
        QCOMPARE(view.line(lines.size()), QString());
    }

    void keyboardSelectsAndCopies()
    {
        ReportTextView view;
        view.setPlainText(QStringLiteral("first line\r\nsecond line\r\nthird"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Right moves the cursor from (0,0) to after "f"; Shift+Down then selects up to (1,1),
        // giving "irst line\ns".
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(view.selectedText(), QStringLiteral("irst line\ns"));
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("irst line\nsecond line"));
        // Right at the end of a line goes on to the next one; Left at the start goes back.
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.cursorPosition(), (ReportTextView::Position{2, 0}));
        QTest::keyClick(&view, Qt::Key_Left);
        // (1,11) is the end of "second line", 11 characters; these unshifted moves leave nothing
        // selected.
        QCOMPARE(view.cursorPosition(), (ReportTextView::Position{1, 11}));
        QVERIFY(view.selectedText().isEmpty());
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view.selectedText(), view.toPlainText());
        // Moving past either end stays at the end.
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Down);
        // (2,5) is the end of "third"; Down on the last line leaves the cursor there.
        QCOMPARE(view.cursorPosition(), (ReportTextView::Position{2, 5}));
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.cursorPosition(), (ReportTextView::Position{0, 0}));
    }

    void mouseSelectsFromWhereItIsPressed()
    {
        ReportTextView view;
        // A fixed-width font gives every character the same width in the rectangles taken below.
        view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view.setPlainText(QStringLiteral("0123456789\r\nabcdefghij"));
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // characterRect takes (line, column); the points used are 1 and 2 pixels inside the
        // rectangle, so they hit that character.
        const QRect third = view.characterRect({0, 3});
        const QRect lineTwo = view.characterRect({1, 7});
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, third.topLeft() + QPoint(1, 2));
        // Sent as a raw move event that carries LeftButton as a held button, as a drag does.
        QMouseEvent move(QEvent::MouseMove, lineTwo.topLeft() + QPoint(1, 2), view.viewport()->mapToGlobal(lineTwo.topLeft()),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, lineTwo.topLeft() + QPoint(1, 2));
        QCOMPARE(view.selectedText(), QStringLiteral("3456789\nabcdefg"));
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, third.topLeft() + QPoint(1, 2));
        QCOMPARE(view.selectedText(), QStringLiteral("0123456789"));
    }

    void longReportScrollsToItsEnd()
    {
        ReportTextView view;
        view.resize(500, 300);
        view.setPlainText(numberedLines(100000));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.lineCount(), 100001);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QScrollBar* v = view.verticalScrollBar();
        QCOMPARE(v->value(), v->maximum());
        // A maximum above 99900 shows the scroll range reaches close to the last of the 100001
        // lines.
        QVERIFY(v->maximum() > 99900);
        QTest::keyClick(&view, Qt::Key_Up);
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.cursorPosition(), (ReportTextView::Position{99999, 24}));
        // A new report starts at its top.
        view.setPlainText(numberedLines(3));
        // Loading new text moves both the scroll bar and the cursor back to the top.
        QCOMPARE(v->value(), 0);
        QCOMPARE(view.cursorPosition(), (ReportTextView::Position{0, 0}));
    }

    void screenReaderGetsTextCursorAndSelection()
    {
        ReportTextView view;
        view.setAccessibleName(QStringLiteral("Report"));
        view.setPlainText(QStringLiteral("Invoices: all\r\n  1001  Smith Ltd\r\n"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Report"));
        QAccessibleTextInterface* t = a->textInterface();
        QVERIFY(t);
        // 32 = "Invoices: all" (13) + LF + "  1001  Smith Ltd" (17) + LF: each CR LF counts as one
        // LF, and the empty last line adds nothing.
        QCOMPARE(t->characterCount(), 32);
        QCOMPARE(t->text(0, 8), QStringLiteral("Invoices"));
        int start = -1, end = -1;
        // Offset 20 lies in the second line, which starts at 14 (13 characters plus LF) and ends
        // at 31 (14 + 17), its LF left out.
        QCOMPARE(t->textAtOffset(20, QAccessible::LineBoundary, &start, &end), QStringLiteral("  1001  Smith Ltd"));
        QCOMPARE(start, 14);
        QCOMPARE(end, 31);
        // Offset 24 falls inside "Smith", which starts at 22 after two blanks, "1001" and two
        // more.
        QCOMPARE(t->textAtOffset(24, QAccessible::WordBoundary, &start, &end), QStringLiteral("Smith"));
        QCOMPARE(t->textAfterOffset(2, QAccessible::LineBoundary, &start, &end), QStringLiteral("  1001  Smith Ltd"));
        QCOMPARE(t->textBeforeOffset(20, QAccessible::LineBoundary, &start, &end), QStringLiteral("Invoices: all"));
        // Offsets 16 to 20 skip the two blanks at 14 and 15 and take "1001"; the cursor ends at
        // the selection's end, 20.
        t->setSelection(0, 16, 20);
        QCOMPARE(view.selectedText(), QStringLiteral("1001"));
        int from = 0, to = 0;
        t->selection(0, &from, &to);
        QCOMPARE(from, 16);
        QCOMPARE(to, 20);
        QCOMPARE(t->cursorPosition(), 20);
    }
};

TAVREL_TEST(TestReportTextView)
#include "tst_reporttextview.moc"
