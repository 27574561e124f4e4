// The typing limit of entry boxes: what the user types or pastes, or an assistive tool sets,
// is held to it; what the program puts in the box is never cut.
#include "common/TestRegistry.h"
#include "shell/FormParts.h"
#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class TestEntryLimit : public QObject
{
    Q_OBJECT

private slots:
    void typedAndPastedTextIsHeldToTheLimit_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("result");
        QTest::newRow("typed into an empty box") << "" << 0 << "123456789" << "12345";
        QTest::newRow("pasted in the middle") << "ab" << 1 << "xyz" << "axyzb";
        QTest::newRow("pasted in the middle, cut") << "abcd" << 2 << "xyz" << "abxcd";
        QTest::newRow("into a full box") << "abcde" << 5 << "x" << "abcde";
        QTest::newRow("over repeated letters") << "aa" << 2 << "aaab" << "aaaaa";
    }

    void typedAndPastedTextIsHeldToTheLimit()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, result);
        QLineEdit box;
        FormParts::entryLimit(&box, 5);
        box.setText(start);
        box.setCursorPosition(cursor);
        box.insert(pasted);
        QCOMPARE(box.text(), result);
    }

    // On-screen keyboards and assistive tools change the text through the accessible
    // interface; what they set, insert or replace is held to the limit as a paste is, and
    // the window hears of it as of typing.
    void accessibleEditsAreHeldToTheLimit_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("set, too long") << "ab" << "set" << 0 << 0 << "123456789" << "12345";
        QTest::newRow("set, fits") << "abcde" << "set" << 0 << 0 << "xy" << "xy";
        QTest::newRow("insert, cut") << "abcd" << "insert" << 2 << 2 << "xyz" << "abxcd";
        QTest::newRow("insert, fits") << "ab" << "insert" << 1 << 1 << "xyz" << "axyzb";
        QTest::newRow("insert into a full box") << "abcde" << "insert" << 5 << 5 << "x" << "abcde";
        QTest::newRow("replace, cut") << "abcd" << "replace" << 0 << 2 << "wxyz" << "wxycd";
        QTest::newRow("delete") << "abcd" << "delete" << 1 << 3 << "" << "ad";
    }

    void accessibleEditsAreHeldToTheLimit()
    {
        QFETCH(QString, start);
        QFETCH(QString, edit);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QLineEdit box;
        FormParts::entryLimit(&box, 5);
        box.setText(start);
        QSignalSpy edits(&box, &QLineEdit::textEdited);
        QAccessibleInterface* tool = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(tool);
        QAccessibleEditableTextInterface* editable = tool->editableTextInterface();
        QVERIFY(editable);
        if (edit == QLatin1String("set"))
            tool->setText(QAccessible::Value, text);
        else if (edit == QLatin1String("insert"))
            editable->insertText(from, text);
        else if (edit == QLatin1String("replace"))
            editable->replaceText(from, to, text);
        else
            editable->deleteText(from, to);
        QCOMPARE(box.text(), result);
        QCOMPARE(tool->text(QAccessible::Value), result);
        QCOMPARE(tool->textInterface()->characterCount(), int(result.size()));
        QCOMPARE(edits.isEmpty(), result == start);
    }

    // A box shown read-only takes no text from a tool either.
    void accessibleEditsLeaveAReadOnlyBox()
    {
        QLineEdit box;
        FormParts::entryLimit(&box, 5);
        box.setText(QStringLiteral("abc"));
        box.setReadOnly(true);
        QAccessibleInterface* tool = QAccessible::queryAccessibleInterface(&box);
        tool->setText(QAccessible::Value, QStringLiteral("x"));
        tool->editableTextInterface()->insertText(0, QStringLiteral("y"));
        QCOMPARE(box.text(), QStringLiteral("abc"));
        QVERIFY(tool->state().readOnly);
    }

    void programTextIsKeptWholeAndCanBeEdited()
    {
        QLineEdit box;
        FormParts::entryLimit(&box, 12);
        box.setText(QStringLiteral("1,234,567,890.00"));
        QCOMPARE(box.text(), QStringLiteral("1,234,567,890.00"));
        QVERIFY(box.hasAcceptableInput());

        // Edited in place within its own length: the cents typed anew.
        box.setFocus();
        box.end(false);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), QStringLiteral("1,234,567,890.0"));
        QSignalSpy changes(&box, &QLineEdit::textChanged);
        QTest::keyClicks(&box, QStringLiteral("12"));
        QCOMPARE(box.text(), QStringLiteral("1,234,567,890.01"));
        QCOMPARE(changes.size(), 1);   // the refused key changes nothing, not even for a moment

        // Typing over the whole text starts from the limit again.
        box.selectAll();
        QTest::keyClicks(&box, QStringLiteral("12345678901234"));
        QCOMPARE(box.text(), QStringLiteral("123456789012"));
        QVERIFY(box.hasAcceptableInput());
    }
};

TAVREL_TEST(TestEntryLimit)
#include "tst_entrylimit.moc"
