#include "common/TestRegistry.h"
#include "platform/MessageService.h"
#include "shell/ValidationRoutines.h"
#include <QLineEdit>
#include <QtTest>

class ValidationRoutinesTest : public QObject
{
    Q_OBJECT

private slots:
    void numericValidate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allowNegatives");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shownText");   // the box after the check
        QTest::addColumn<QString>("message");     // "" when no box is shown

        const QString notNumeric = "Value must be a numeric value";
        const QString negative = "Value cannot be less than 0";
        const QString tooBig = "Number cannot exceed 2,147,483,647 ";
        QTest::newRow("amount") << "1234.5" << false << true << "1,234.50" << "";
        QTest::newRow("currency and grouping") << "$1,234.5" << false << true << "1,234.50" << "";
        QTest::newRow("zero") << "0" << false << true << "0.00" << "";
        QTest::newRow("negative allowed") << "-5" << true << true << "-5.00" << "";
        QTest::newRow("parentheses allowed") << "(7.25)" << true << true << "-7.25" << "";
        QTest::newRow("negative refused") << "-5" << false << false << "-5" << negative;
        QTest::newRow("small negative refused") << "-0.4" << false << false << "-0.4" << negative;
        QTest::newRow("letters") << "12abc" << false << false << "12abc" << notNumeric;
        QTest::newRow("empty") << "" << true << false << "" << notNumeric;
        QTest::newRow("beyond 32 bits") << "3000000000" << true << false << "3000000000" << tooBig;
        QTest::newRow("below 32 bits") << "-3000000000" << true << false << "-3000000000" << tooBig;
        QTest::newRow("largest whole") << "2147483647.4" << false << true << "2,147,483,647.40" << "";
        QTest::newRow("rounds past the largest") << "2147483647.5" << false << false << "2147483647.5" << tooBig;
        QTest::newRow("smallest whole") << "-2147483648.5" << true << true << "-2,147,483,648.50" << "";
    }

    void numericValidate()
    {
        QFETCH(QString, typed);
        QFETCH(bool, allowNegatives);
        QFETCH(bool, accepted);
        QFETCH(QString, shownText);
        QFETCH(QString, message);
        ScopedScriptedMessages messages;
        QLineEdit box;
        box.setText(typed);
        QCOMPARE(ValidationRoutines::NumericValidate(&box, allowNegatives), accepted);
        QCOMPARE(box.text(), shownText);
        QCOMPARE(messages.prompts(), message.isEmpty() ? QStringList() : QStringList(message));
    }

    void refusalsAreInformationBoxesWithoutHelp()
    {
        ScopedScriptedMessages messages;
        QLineEdit box("abc");
        ValidationRoutines::NumericValidate(&box, true);
        box.setText("101");
        ValidationRoutines::PercentValidate(&box);
        QCOMPARE(messages.shown.size(), 2);
        for (const MessageRequest& r : messages.shown) {
            QCOMPARE(r.icon, Msg::Icon::Information);
            QCOMPARE(r.buttons, Msg::Buttons::Ok);
            QCOMPARE(r.helpContext, 0L);
        }
    }

    void percentValidate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("hundred") << "100" << true << "";
        QTest::newRow("zero") << "0" << true << "";
        QTest::newRow("fraction") << "12.5" << true << "";
        QTest::newRow("above") << "100.4" << false << "Percentage value cannot exceed %100";
        QTest::newRow("negative") << "-1" << false << "Percentage value cannot be less than 0";
        QTest::newRow("letters") << "a" << false << "Percentage value must be between 0 and 100";
        QTest::newRow("empty") << "" << false << "Percentage value must be between 0 and 100";
    }

    void percentValidate()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        ScopedScriptedMessages messages;
        QLineEdit box;
        box.setText(typed);
        QCOMPARE(ValidationRoutines::PercentValidate(&box), accepted);
        QCOMPARE(box.text(), typed);
        QCOMPARE(messages.prompts(), message.isEmpty() ? QStringList() : QStringList(message));
    }
};

TAVREL_TEST(ValidationRoutinesTest)
#include "tst_validationroutines.moc"
