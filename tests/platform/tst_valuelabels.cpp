// What a screen reader hears for a label showing a value: its caption and the value.
#include "common/SpokenName.h"
#include "common/TestRegistry.h"
#include "platform/ValueLabels.h"
#include <QLabel>
#include <QWidget>
#include <QtTest>

// Each label is made a child of a local window, which deletes it at the end of the test;
// spokenName gives the name a screen reader is told.
class ValueLabelsTest : public QObject
{
    Q_OBJECT

private slots:
    void nameIsCaptionAndValue_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        // A caption without a trailing colon gets ": " added before the value; one that ends in a
        // colon gets just a space, and padding before the colon is kept.
        QTest::newRow("figure") << "Sub Total:" << "$12.00" << "Sub Total: $12.00";
        QTest::newRow("caption without colon") << "Billing Contact" << "Ann" << "Billing Contact: Ann";
        QTest::newRow("padded caption") << "Total Payment :" << "$5.00" << "Total Payment : $5.00";
        // Line breaks in the value become ", " and empty lines are dropped, so "Portsmouth\r\rPO1
        // 3AB" reads with a single comma.
        QTest::newRow("block lines") << "Address" << "12 Harbour Road\rPortsmouth\r\rPO1 3AB\r"
                                     << "Address: 12 Harbour Road, Portsmouth, PO1 3AB";
        // "\r\n" counts as one break, and a trailing "\n" adds nothing.
        QTest::newRow("windows and unix line ends") << "Contact" << "Ann\r\nPhone: 1\n" << "Contact: Ann, Phone: 1";
        // A blank value leaves the caption alone with no trailing space, and a blank caption
        // leaves only the value.
        QTest::newRow("blank value") << "Cust Ref:" << "" << "Cust Ref:";
        QTest::newRow("no caption") << "" << "READY" << "READY";
    }

    void nameIsCaptionAndValue()
    {
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(QString, name);
        QWidget window;
        auto* label = new QLabel(&window);
        // The caption is set before the text, and the name still picks up the text that comes
        // after it.
        ValueLabels::captionSet(label, caption);
        label->setText(value);
        QCOMPARE(spokenName(label), name);
    }

    void nameFollowsTheValueAndTheCaptionLabel()
    {
        QWidget window;
        auto* value = new QLabel(&window);
        auto* caption = new QLabel(QStringLiteral("&Tax:"), &window);
        caption->setBuddy(value);
        // As windows are built: the caption names the box first.
        value->setAccessibleName(caption->text());
        // The caption comes from the buddy label with its '&' shortcut marker dropped.
        ValueLabels::captionFromBuddy(value);
        QCOMPARE(spokenName(value), QStringLiteral("Tax:"));
        value->setText(QStringLiteral("$1.00"));
        QCOMPARE(spokenName(value), QStringLiteral("Tax: $1.00"));
        value->setText(QStringLiteral("-$2.50"));
        QCOMPARE(spokenName(value), QStringLiteral("Tax: -$2.50"));
        // Changing the caption label's text changes the value's name with no further call.
        caption->setText(QStringLiteral("GST:"));
        QCOMPARE(spokenName(value), QStringLiteral("GST: -$2.50"));
        // The caption keeps its own name.
        QCOMPARE(spokenName(caption), QStringLiteral("GST:"));
        // With no set name, QLabel tells screen readers that each new text is a new name.
        QVERIFY(value->accessibleName().isEmpty());
    }

    void markingReplacesAnEarlierInterface()
    {
        QWidget window;
        auto* label = new QLabel(QStringLiteral("$3.00"), &window);
        // A plain accessible name set earlier is replaced once the label is marked with
        // captionSet.
        label->setAccessibleName(QStringLiteral("Balance:"));
        QCOMPARE(spokenName(label), QStringLiteral("Balance:"));
        ValueLabels::captionSet(label, QStringLiteral("Balance:"));
        QCOMPARE(spokenName(label), QStringLiteral("Balance: $3.00"));
        // Unmarked labels read as before.
        auto* plain = new QLabel(QStringLiteral("Line No"), &window);
        QCOMPARE(spokenName(plain), QStringLiteral("Line No"));
    }
};

TAVREL_TEST(ValueLabelsTest)
#include "tst_valuelabels.moc"
