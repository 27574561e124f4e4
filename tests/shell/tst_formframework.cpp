// The shared window routines and the message procedures.
#include "common/SpokenName.h"
#include "common/TestRegistry.h"
#include "platform/AppError.h"
#include "platform/MessageService.h"
#include "platform/Twips.h"
#include "shell/Errors.h"
#include "shell/Startup.h"
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

// Checks the shared window setup routines (toolbar, status bar, standard buttons, amount colour)
// and the message helpers, reading back what they produce.
class TestFormFramework : public QObject
{
    Q_OBJECT

    static QStringList keysOf(QToolBar& bar)
    {
        // Separators are written as "|", so a row can state the button order and the gaps in a
        // single list.
        QStringList keys;
        for (QAction* a : bar.actions())
            keys << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        return keys;
    }

private slots:
    void toolbarKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("keys");
        // Every kind ends with a separator, CLOSE and HELP, so each expected list adds this
        // ending.
        const QStringList end = {"|", "CLOSE", "HELP"};
        QTest::newRow("main") << 0
                              << (QStringList{"NEW", "OPEN", "TB_COMPANY", "|", "TB_CUSTOMERS", "TB_PRODUCTS",
                                              "TB_INVOICES", "TB_PAYMENTS", "TB_REPORTS"} + end);
        QTest::newRow("invoice") << 1 << (QStringList{"SAVE", "INV_PRINT", "CUST_PICK", "PROD_PICK", "CALC"} + end);
        QTest::newRow("payment") << 3 << (QStringList{"PAY_SAVE", "PAY_PRINT", "CALC"} + end);
        QTest::newRow("preview") << 6 << (QStringList{"PRINT"} + end);
        QTest::newRow("report") << 7 << (QStringList{"PRINT", "CUSTOMER"} + end);
        QTest::newRow("pick list") << 9 << (QStringList{"ADD", "UPDATE", "DELETE", "PRINT"} + end);
        // Kind 2 has no buttons of its own and gets only the common ending.
        QTest::newRow("unknown kind") << 2 << end;
    }

    void toolbarKinds()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, keys);
        QToolBar bar;
        ToolbarSetup(&bar, kind);
        // Built twice; the comparison below would find doubled buttons if the second build added
        // to the first instead of replacing it.
        ToolbarSetup(&bar, kind);   // a second build replaces the first
        QCOMPARE(keysOf(bar), keys);
        for (QAction* a : bar.actions()) {
            if (!a->isSeparator()) {
                // The key of a button with no icon is passed as the failure message, so a failed
                // row names the button.
                QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
                QVERIFY(!a->toolTip().isEmpty());
            }
        }
    }

    void everyImageKeyHasAnIcon()
    {
        // Every key ImageList lists must render at 24 by 24, and an unknown key must not be
        // reported as present.
        for (const QString& key : ImageList::keys())
            QVERIFY2(!ImageList::icon(key).pixmap(24, 24).isNull(), qPrintable(key));
        QVERIFY(!ImageList::has(QStringLiteral("NOPE")));
    }

    void statusBarPanels()
    {
        QStatusBar bar;
        StatusBarSetup(&bar);
        // Set up twice on purpose; searching direct children only and finding exactly four labels,
        // in this order, shows the second call did not add panels.
        StatusBarSetup(&bar);
        QStringList keys;
        for (QLabel* l : bar.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            keys << l->objectName();
        QCOMPARE(keys, (QStringList{"STATUS", "ACTION", "ROWS", "DATE"}));
        QCOMPARE(bar.findChild<QLabel*>(QStringLiteral("STATUS"))->text(), QStringLiteral("Press F1 for help"));
        QCOMPARE(bar.findChild<QLabel*>(QStringLiteral("ACTION"))->text(), QStringLiteral("READY"));
        QVERIFY(bar.findChild<QLabel*>(QStringLiteral("ROWS"))->text().isEmpty());
        QVERIFY(!bar.findChild<QLabel*>(QStringLiteral("DATE"))->toolTip().isEmpty());
        // A screen reader hears what each panel is and what it shows.
        const auto panel = [&bar](const char* key) { return bar.findChild<QLabel*>(QString::fromLatin1(key)); };
        QCOMPARE(spokenName(panel("STATUS")), QStringLiteral("Status: Press F1 for help"));
        QCOMPARE(spokenName(panel("ACTION")), QStringLiteral("Action: READY"));
        panel("ROWS")->setText(QStringLiteral("Line 2 of 3"));
        QCOMPARE(spokenName(panel("ROWS")), QStringLiteral("Lines: Line 2 of 3"));
        // The time text changes as the clock runs, so it is compared with the panel's current text
        // rather than a fixed string.
        QCOMPARE(spokenName(panel("DATE")), QStringLiteral("Time: ") + panel("DATE")->text());
    }

    void standardButtons()
    {
        QWidget w;
        for (const char* n : {"CmdOk", "CmdCancel", "CmdHelp"})
            (new QPushButton(&w))->setObjectName(QString::fromLatin1(n));
        // The window is 5000 by 3000 twips; the buttons are expected 950 twips apart from the
        // right: Help at 4050, Cancel at 3100, OK at 2150.
        w.resize(Twips::toPixelsX(5000, &w), Twips::toPixelsY(3000, &w));
        StandardButtonsSetup(&w, 0);
        auto* ok = w.findChild<QPushButton*>(QStringLiteral("CmdOk"));
        auto* cancel = w.findChild<QPushButton*>(QStringLiteral("CmdCancel"));
        auto* help = w.findChild<QPushButton*>(QStringLiteral("CmdHelp"));
        // Twips to pixels and back rounds, so a positional error of up to two pixels, measured in
        // twips, is accepted.
        const double tolerance = Twips::perPixelX(&w) * 2;
        QVERIFY(qAbs(Twips::fromPixelsX(help->x(), &w) - 4050) <= tolerance);
        QVERIFY(qAbs(Twips::fromPixelsX(cancel->x(), &w) - 3100) <= tolerance);
        QVERIFY(qAbs(Twips::fromPixelsX(ok->x(), &w) - 2150) <= tolerance);
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
        QCOMPARE(help->text(), QStringLiteral("&Help"));
        QVERIFY(ok->isDefault());
        // Tab order runs OK, then Cancel, then Help.
        QCOMPARE(ok->nextInFocusChain(), cancel);
        QCOMPARE(cancel->nextInFocusChain(), help);
    }

    void amountColour_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("changes");
        QTest::newRow("minus sign") << "-$12.50" << true << true;
        QTest::newRow("parentheses") << "($12.50)" << true << true;
        QTest::newRow("zero") << "$0.00" << false << true;
        QTest::newRow("positive grouped") << "$1,234.50" << false << true;
        QTest::newRow("not a number") << "n/a" << false << false;
    }

    void amountColour()
    {
        QFETCH(QString, caption);
        QFETCH(bool, red);
        QFETCH(bool, changes);
        QLabel l;
        QPalette p = l.palette();
        // The colour starts green so that a caption which is left alone can be told apart from one
        // that gets recoloured.
        p.setColor(QPalette::WindowText, Qt::green);
        l.setPalette(p);
        l.setText(caption);
        AmountColourSet(&l);
        const QColor c = l.palette().color(QPalette::WindowText);
        // Text that is not a number keeps the green. For numbers, only red or not red is checked:
        // red for a minus sign or parentheses, not red for zero and positive amounts.
        if (!changes)
            QCOMPARE(c, QColor(Qt::green));
        else
            QCOMPARE(c == QColor(255, 0, 0), red);
    }

    void errorReportPrompt_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("location");
        QTest::addColumn<long>("help");
        QTest::addColumn<QString>("shown");
        // The default prompt is location-number : description, e.g. "MAI013-13 : Type mismatch";
        // with no location, the location and its dash are left out.
        QTest::newRow("default prompt") << "" << "MAI013" << 0L << "MAI013-13 : Type mismatch";
        QTest::newRow("own prompt") << "Cant find company data" << "" << 0L << "Cant find company data";
        QTest::newRow("no location") << "" << "" << 0L << "13 : Type mismatch";
        QTest::newRow("help context") << "Hmm" << "" << 491L << "Hmm";
    }

    void errorReportPrompt()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, location);
        QFETCH(long, help);
        QFETCH(QString, shown);
        ScopedScriptedMessages msgs;
        QString p = prompt;
        try {
            // Throwing, and then reporting inside the catch, gives ErrorReport a current error,
            // number 13, to read.
            throw AppError(13, QStringLiteral("Type mismatch"));
        } catch (...) {
            ErrorReport(p, QString(), help, location);
        }
        // The prompt is passed by reference, so an empty one comes back holding the text that was
        // shown.
        QCOMPARE(p, shown);   // the caller's prompt is filled in too
        QCOMPARE(msgs.last().prompt, shown);
        // The title is the program name, a space and the given title, so an empty title leaves a
        // trailing space.
        QCOMPARE(msgs.last().title, QStringLiteral("Tavrel Invoicing "));
        QCOMPARE(msgs.last().icon, Msg::Icon::Exclamation);
        QCOMPARE(msgs.last().helpContext, help);
    }

    void errorReportOutsideHandlerHasNumberZero()
    {
        ScopedScriptedMessages msgs;
        // Called outside any handler, there is no error to read, so the number shows as 0 with an
        // empty description.
        ErrorReport(QString(), QStringLiteral("Title"), 0, QStringLiteral("PIC001"));
        QCOMPARE(msgs.last().prompt, QStringLiteral("PIC001-0 : "));
        QCOMPARE(msgs.last().title, QStringLiteral("Tavrel Invoicing Title"));
    }

    void userAskDefaults_data()
    {
        QTest::addColumn<long>("defaultButton");
        QTest::addColumn<long>("help");
        QTest::addColumn<int>("defaultAnswer");
        QTest::addColumn<long>("shownHelp");
        // 256 makes No the default, while 1 and 0 leave Yes; a negative help context is shown as
        // 0.
        QTest::newRow("no is default") << 256L << 0L << int(Msg::No) << 0L;
        QTest::newRow("odd value means yes") << 1L << 0L << int(Msg::Yes) << 0L;
        QTest::newRow("negative help context") << 0L << -5L << int(Msg::Yes) << 0L;
        QTest::newRow("help context") << 0L << 470L << int(Msg::Yes) << 470L;
    }

    void userAskDefaults()
    {
        QFETCH(long, defaultButton);
        QFETCH(long, help);
        QFETCH(int, defaultAnswer);
        QFETCH(long, shownHelp);
        ScopedScriptedMessages msgs;
        long d = defaultButton;
        // No answer is queued, so the scripted message gives back its default answer, which
        // UserAsk then returns.
        const int answer = UserAsk(QStringLiteral("Sure?"), help, d);
        QCOMPARE(answer, defaultAnswer);
        QCOMPARE(msgs.last().buttons, Msg::Buttons::YesNo);
        QCOMPARE(msgs.last().defaultAnswer, defaultAnswer);
        QCOMPARE(msgs.last().helpContext, shownHelp);
        QCOMPARE(msgs.last().title, QStringLiteral("Tavrel Invoicing"));
    }

    void promptsOfDialogs()
    {
        ScopedScriptedMessages msgs;
        // The one queued Cancel is used by SaveChangesAsk; ConfirmAsk finds no answer queued and
        // gets its default.
        msgs.answer(Msg::Cancel);
        QCOMPARE(SaveChangesAsk(), int(Msg::Cancel));
        QCOMPARE(msgs.last().title, QStringLiteral("Request Cancel"));
        QCOMPARE(msgs.last().buttons, Msg::Buttons::YesNoCancel);
        QCOMPARE(msgs.last().prompt, QStringLiteral("You have made changes. Do you want to save these changes?"));
        QCOMPARE(ConfirmAsk(QStringLiteral("Delete it?")), int(Msg::No));   // No is the default
    }
};

TAVREL_TEST(TestFormFramework)
#include "tst_formframework.moc"
