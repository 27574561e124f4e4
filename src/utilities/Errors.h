#pragma once
#include <QString>

// Brimlet's own message boxes, simpler than Tavrel's: the callers compose their prompts.
// Every box goes through the shared message service, so tests can answer them.
namespace Brimlet {
// The program's title: the executable's name ("Brimlet").
QString programTitle();
// Warning box titled with the program's title and the title text.
void ErrorReport(const QString& prompt, const QString& titleText = QString(), long helpContext = 0);
// Information box titled with the program's description and the title text.
void UserInfo(const QString& prompt, const QString& titleText = QString(), long helpContext = 0);
// A box with only an OK button, no icon and the default title.
void PlainMessage(const QString& prompt);
}
