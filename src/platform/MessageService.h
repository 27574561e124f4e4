#pragma once
#include <QList>
#include <QQueue>
#include <QString>

// Every message box the programs show goes through one replaceable service: real boxes
// in the program, a recorder with scripted answers in tests.
namespace Msg {
// Answers, numbered as the callers know them.
enum Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
enum class Icon { None, Information, Exclamation, Question, Critical };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
}

struct MessageRequest
{
    QString title;
    QString prompt;
    Msg::Icon icon = Msg::Icon::None;
    Msg::Buttons buttons = Msg::Buttons::Ok;
    int defaultAnswer = 0;     // 0: the first button
    long helpContext = 0;      // > 0: a Help button opening the help page of that context
};

class MessageService
{
public:
    virtual ~MessageService() = default;
    // Shows the box modally and returns the answer (Msg::Answer).
    virtual int show(const MessageRequest& request) = 0;
};

// The service in use; QMessageBox-based unless replaced.
MessageService& messageService();
// Replaces the service (nullptr restores the real boxes). The caller keeps ownership.
void setMessageService(MessageService* service);

// Test double: records every request and answers from a queue; when the queue is empty
// it answers the box's default button (Yes for Yes/No boxes without a default, Ok otherwise).
class ScriptedMessages : public MessageService
{
public:
    int show(const MessageRequest& request) override;
    void answer(int a) { answers.enqueue(a); }
    void clear() { shown.clear(); answers.clear(); }
    const MessageRequest& last() const { return shown.last(); }
    QStringList prompts() const;

    QList<MessageRequest> shown;
    QQueue<int> answers;
};

// Installs a ScriptedMessages for the lifetime of the object.
class ScopedScriptedMessages : public ScriptedMessages
{
public:
    ScopedScriptedMessages();
    ~ScopedScriptedMessages() override;

private:
    MessageService* m_previous = nullptr;   // put back when the scope ends
};
