/*
 * Tests the message service reached through messageService(), swapped in by setMessageService or
 * by ScopedScriptedMessages. The scripted service answers from a queue, then from the request's
 * default answer or its first button, and keeps every request it was shown. showRealBox installs
 * no service so the real QMessageBox appears, and a timer works the box from inside its modal
 * loop. The real box must answer by its buttons or Escape, and its Help button and F1 must both
 * show help without closing it.
 */
#include "common/TestRegistry.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

// Lets Msg::Buttons be used as a QTest data column.
Q_DECLARE_METATYPE(Msg::Buttons)

namespace {
QStringList g_helpPages;
void recordHelp(const QString& page) { g_helpPages.append(page); }

// Shows `request` with the real boxes and lets `act` work the open box, as a user would.
int showRealBox(const MessageRequest& request, const std::function<void(QMessageBox*)>& act)
{
    // The current service is saved and restored after the box closes, so the test leaves the
    // service as it found it.
    MessageService* before = &messageService();
    setMessageService(nullptr);
    QTimer poll;
    // show blocks in the box's modal loop; the timer fires inside that loop every 10 ms, and
    // stopping it first means act runs once, on the first modal QMessageBox.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll.stop();
            act(box);
            if (box->isVisible())   // whatever happened, never leave the test waiting
                box->done(0);
        }
    });
    poll.start(10);
    const int answer = messageService().show(request);
    setMessageService(before);
    return answer;
}
}

class MessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void unscriptedAnswer_data()
    {
        QTest::addColumn<Msg::Buttons>("buttons");
        QTest::addColumn<int>("defaultAnswer");
        QTest::addColumn<int>("expected");
        // A default answer of 0 means none: the answer is the first button, Ok or Yes.
        QTest::newRow("ok") << Msg::Buttons::Ok << 0 << int(Msg::Ok);
        QTest::newRow("ok cancel") << Msg::Buttons::OkCancel << 0 << int(Msg::Ok);
        QTest::newRow("yes no") << Msg::Buttons::YesNo << 0 << int(Msg::Yes);
        QTest::newRow("yes no cancel") << Msg::Buttons::YesNoCancel << 0 << int(Msg::Yes);
        // A nonzero default answer wins over the first button.
        QTest::newRow("default no") << Msg::Buttons::YesNo << int(Msg::No) << int(Msg::No);
        QTest::newRow("default cancel") << Msg::Buttons::OkCancel << int(Msg::Cancel) << int(Msg::Cancel);
    }

    void unscriptedAnswer()
    {
        QFETCH(Msg::Buttons, buttons);
        QFETCH(int, defaultAnswer);
        QFETCH(int, expected);
        // Installs a scripted service for this scope with no answers queued.
        ScopedScriptedMessages messages;
        MessageRequest r;
        r.buttons = buttons;
        r.defaultAnswer = defaultAnswer;
        QCOMPARE(messageService().show(r), expected);
    }

    void scriptedAnswersComeInOrderAndRequestsAreKept()
    {
        ScopedScriptedMessages messages;
        messages.answer(Msg::No);
        messages.answer(Msg::Cancel);

        MessageRequest ask;
        ask.title = "Delete";
        ask.prompt = "Delete this customer?";
        ask.icon = Msg::Icon::Question;
        ask.buttons = Msg::Buttons::YesNoCancel;
        ask.helpContext = 120;
        QCOMPARE(messageService().show(ask), int(Msg::No));
        QCOMPARE(messageService().show(ask), int(Msg::Cancel));
        QCOMPARE(messageService().show(ask), int(Msg::Yes));   // queue used up

        QCOMPARE(messages.shown.size(), 3);
        QCOMPARE(messages.last().title, QString("Delete"));
        QCOMPARE(messages.last().icon, Msg::Icon::Question);
        QCOMPARE(messages.last().buttons, Msg::Buttons::YesNoCancel);
        QCOMPARE(messages.last().helpContext, 120L);
        // prompts() gives the prompt of each shown request in order; all three here are the same.
        QCOMPARE(messages.prompts(), QStringList(3, "Delete this customer?"));

        // clear empties both the kept requests and the queued answers.
        messages.clear();
        QVERIFY(messages.shown.isEmpty());
        QVERIFY(messages.answers.isEmpty());
    }

    void realBoxAnswersAndKeepsOpenForHelp()
    {
        g_helpPages.clear();
        HelpService::setViewer(&recordHelp);
        MessageRequest r;
        r.title = "Delete";
        r.prompt = "Delete this customer?";
        r.icon = Msg::Icon::Question;
        r.buttons = Msg::Buttons::YesNoCancel;
        r.defaultAnswer = Msg::No;
        // 987654 has no page of its own; the expected page is taken from pageFor, so the check
        // holds whichever page that is.
        r.helpContext = 987654;

        QString seenTitle;
        QString defaultText;
        bool openAfterHelp = false;
        const int answer = showRealBox(r, [&](QMessageBox* box) {
            seenTitle = box->windowTitle();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QPushButton* help = nullptr;
            // The Help button is found by its role among all the box's buttons.
            for (QAbstractButton* b : box->buttons()) {
                if (box->buttonRole(b) == QMessageBox::HelpRole)
                    help = qobject_cast<QPushButton*>(b);
            }
            if (!help)
                return;
            help->click();
            QApplication::setActiveWindow(box);   // F1 is a window shortcut: only the active window has it
            QTest::keyClick(box, Qt::Key_F1);
            // The box must still be open after both help requests, one from the click and one from
            // F1, hence two recorded pages.
            openAfterHelp = box->isVisible();
            box->button(QMessageBox::No)->click();
        });
        HelpService::setViewer(nullptr);

        QCOMPARE(seenTitle, QString("Delete"));
        // The default button follows defaultAnswer and shows its mnemonic text.
        QCOMPARE(defaultText, QString("&No"));
        QCOMPARE(g_helpPages, QStringList(2, HelpService::pageFor("Tavrel.hlp", 987654)));
        QVERIFY(openAfterHelp);
        QCOMPARE(answer, int(Msg::No));
    }

    void realBoxEscapeAnswers_data()
    {
        QTest::addColumn<Msg::Buttons>("buttons");
        QTest::addColumn<int>("expected");
        // Escape gives Ok when it is the only button, otherwise Cancel when present, else No.
        QTest::newRow("ok") << Msg::Buttons::Ok << int(Msg::Ok);
        QTest::newRow("ok cancel") << Msg::Buttons::OkCancel << int(Msg::Cancel);
        QTest::newRow("yes no") << Msg::Buttons::YesNo << int(Msg::No);
        QTest::newRow("yes no cancel") << Msg::Buttons::YesNoCancel << int(Msg::Cancel);
    }

    void realBoxEscapeAnswers()
    {
        QFETCH(Msg::Buttons, buttons);
        QFETCH(int, expected);
        MessageRequest r;
        r.prompt = "Leave?";
        r.buttons = buttons;
        // Escape must give these answers even with a help context set.
        r.helpContext = 1;
        QCOMPARE(showRealBox(r, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }), expected);
    }

    void scopesNestAndRestoreTheServiceBefore()
    {
        MessageService* before = &messageService();
        {
            ScopedScriptedMessages outer;
            {
                ScopedScriptedMessages inner;
                // Constructing a scope installs it at once, so the inner scope shadows the outer
                // and takes the request.
                QCOMPARE(&messageService(), static_cast<MessageService*>(&inner));
                messageService().show(MessageRequest());
                QCOMPARE(inner.shown.size(), 1);
                QVERIFY(outer.shown.isEmpty());
            }
            // Leaving the inner scope restores the outer one, not the service from before both.
            QCOMPARE(&messageService(), static_cast<MessageService*>(&outer));
        }
        QCOMPARE(&messageService(), before);
    }
};

TAVREL_TEST(MessagesTest)
#include "tst_messages.moc"
