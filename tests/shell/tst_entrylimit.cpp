// The typing limit of entry boxes: what the user types or pastes is held to it, what the
// program puts in the box is never cut.
#include "common/TestRegistry.h"
#include "shell/FormParts.h"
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
