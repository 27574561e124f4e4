/*
 * Shows message boxes through a replaceable service: messageService returns the installed one,
 * else a static service built on QMessageBox. The real box maps the request's icon and button set
 * onto standard buttons, each paired with the answer number it returns. It picks the default and
 * Escape buttons, and can add a Help button and F1 key that open context help without closing the
 * box. The scripted double records each request and answers from its queue, then from the default.
 * The scoped variant installs itself when built and restores the previous service when destroyed.
 */
#include "MessageService.h"
#include "AppInfo.h"
#include "HelpService.h"
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

namespace {
QMessageBox::Icon boxIcon(Msg::Icon icon)
{
    switch (icon) {
    case Msg::Icon::Information: return QMessageBox::Information;
    case Msg::Icon::Exclamation: return QMessageBox::Warning;
    case Msg::Icon::Question: return QMessageBox::Question;
    case Msg::Icon::Critical: return QMessageBox::Critical;
    case Msg::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonAnswer
{
    QMessageBox::StandardButton button;
    int answer;
};

QList<ButtonAnswer> buttonsOf(Msg::Buttons buttons)
{
    switch (buttons) {
    case Msg::Buttons::Ok: return {{QMessageBox::Ok, Msg::Ok}};
    case Msg::Buttons::OkCancel: return {{QMessageBox::Ok, Msg::Ok}, {QMessageBox::Cancel, Msg::Cancel}};
    case Msg::Buttons::YesNo: return {{QMessageBox::Yes, Msg::Yes}, {QMessageBox::No, Msg::No}};
    case Msg::Buttons::YesNoCancel:
        return {{QMessageBox::Yes, Msg::Yes}, {QMessageBox::No, Msg::No}, {QMessageBox::Cancel, Msg::Cancel}};
    }
    // A value outside the listed button sets gets a lone Ok button.
    return {{QMessageBox::Ok, Msg::Ok}};
}

// What Escape (or closing the box) answers.
int escapeAnswer(Msg::Buttons buttons)
{
    switch (buttons) {
    case Msg::Buttons::Ok: return Msg::Ok;
    case Msg::Buttons::YesNo: return Msg::No;
    case Msg::Buttons::OkCancel:
    case Msg::Buttons::YesNoCancel: return Msg::Cancel;
    }
    return Msg::Ok;
}

class BoxMessages : public MessageService
{
public:
    int show(const MessageRequest& request) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(request.title.isEmpty() ? AppInfo::exeName() : request.title);
        box.setText(request.prompt);
        box.setIcon(boxIcon(request.icon));

        const QList<ButtonAnswer> list = buttonsOf(request.buttons);
        QMessageBox::StandardButtons standard;
        for (const ButtonAnswer& b : list)
            standard |= b.button;
        box.setStandardButtons(standard);

        // Both start at the first button; a defaultAnswer of 0, or one that is not in this set,
        // leaves the first button as default. With YesNoCancel and No asked for, No is the default
        // and Cancel is Escape.
        QMessageBox::StandardButton defaultButton = list.first().button;
        QMessageBox::StandardButton escapeButton = list.first().button;
        for (const ButtonAnswer& b : list) {
            if (b.answer == request.defaultAnswer)
                defaultButton = b.button;
            if (b.answer == escapeAnswer(request.buttons))
                escapeButton = b.button;
        }
        box.setDefaultButton(defaultButton);
        box.setEscapeButton(escapeButton);

        if (request.helpContext > 0) {
            const QString helpFile = AppInfo::exeName() + QStringLiteral(".hlp");
            const long context = request.helpContext;
            // The lambda holds the box by reference; the connections below use the box as their
            // context, so they end when the box does.
            auto openHelp = [&box, helpFile, context] { HelpService::showContext(helpFile, context, &box); };
            QPushButton* help = box.addButton(QStringLiteral("Help"), QMessageBox::HelpRole);
            // The box would close on any of its buttons; Help must leave it open.
            QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
            QObject::connect(help, &QAbstractButton::clicked, &box, openHelp);
            // Parented to the box, so the shortcut is deleted with it.
            auto* f1 = new QShortcut(QKeySequence::HelpContents, &box);
            QObject::connect(f1, &QShortcut::activated, &box, openHelp);
        }

        // A message is read and answered with the normal pointer, even in the middle of work
        // that shows the hourglass.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        box.exec();
        QApplication::restoreOverrideCursor();

        // Help is not in the list, so a click that matches none of the buttons falls back to the
        // Escape answer.
        QAbstractButton* clicked = box.clickedButton();
        for (const ButtonAnswer& b : list) {
            if (clicked && clicked == box.button(b.button))
                return b.answer;
        }
        return escapeAnswer(request.buttons);
    }
};

BoxMessages& realService()
{
    // Built on first use and kept for the rest of the run.
    static BoxMessages service;
    return service;
}

MessageService* g_service = nullptr;
}

MessageService& messageService()
{
    return g_service ? *g_service : realService();
}

void setMessageService(MessageService* service)
{
    g_service = service;
}

int ScriptedMessages::show(const MessageRequest& request)
{
    shown.append(request);
    // Queued answers come first, then the request's default, then Yes for Yes/No boxes and Ok for
    // the rest.
    if (!answers.isEmpty())
        return answers.dequeue();
    if (request.defaultAnswer != 0)
        return request.defaultAnswer;
    switch (request.buttons) {
    case Msg::Buttons::YesNo:
    case Msg::Buttons::YesNoCancel: return Msg::Yes;
    case Msg::Buttons::Ok:
    case Msg::Buttons::OkCancel: break;
    }
    return Msg::Ok;
}

QStringList ScriptedMessages::prompts() const
{
    QStringList list;
    for (const MessageRequest& r : shown)
        list.append(r.prompt);
    return list;
}

// The previous service may be null, which means the real boxes.
ScopedScriptedMessages::ScopedScriptedMessages() : m_previous(g_service)
{
    setMessageService(this);
}

ScopedScriptedMessages::~ScopedScriptedMessages()
{
    // Only put the old service back if nobody replaced this one meanwhile.
    if (g_service == this)
        setMessageService(m_previous);
}
