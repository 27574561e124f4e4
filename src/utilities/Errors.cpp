/*
 * Builds a message request with only an OK button and passes it to the shared message service.
 * ErrorReport and UserInfo differ only in the first part of the title and in the icon, and each
 * appends the optional title text after a blank.
 */
#include "Errors.h"
#include "platform/AppInfo.h"
#include "platform/MessageService.h"

namespace {
// "<first> <titleText>", without a trailing blank when there is no title text.
QString titleOf(const QString& first, const QString& titleText)
{
    return titleText.isEmpty() ? first : first + QLatin1Char(' ') + titleText;
}

void show(const QString& title, const QString& prompt, Msg::Icon icon, long helpContext)
{
    MessageRequest r;
    r.title = title;
    r.prompt = prompt;
    r.icon = icon;
    r.buttons = Msg::Buttons::Ok;
    // Zero or a negative help context is sent as 0.
    r.helpContext = helpContext > 0 ? helpContext : 0;
    messageService().show(r);
}
}

namespace Brimlet {
QString programTitle() { return AppInfo::exeName(); }

void ErrorReport(const QString& prompt, const QString& titleText, long helpContext)
{
    show(titleOf(programTitle(), titleText), prompt, Msg::Icon::Exclamation, helpContext);
}

void UserInfo(const QString& prompt, const QString& titleText, long helpContext)
{
    show(titleOf(AppInfo::description(), titleText), prompt, Msg::Icon::Information, helpContext);
}

void PlainMessage(const QString& prompt)
{
    // An empty title is shown as the program's name.
    show(QString(), prompt, Msg::Icon::None, 0);
}
}
