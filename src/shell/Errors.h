#pragma once
#include "platform/AppError.h"
#include <QString>

// The one way messages reach the user. Inside a catch block ErrorReport reports the
// exception being handled (its number and description); outside one the number is 0.
//
// Every trapped procedure follows the same pattern:
//     try { ... } catch (...) { ErrorReport(QString(), QString(), 0, "MAI013"); }
void ErrorReport(QString& prompt, const QString& titleText, long helpContext, const QString& location);
void ErrorReport(const QString& prompt, const QString& titleText = QString(), long helpContext = 0,
                 const QString& location = QString());
// Information box.
void UserInfo(const QString& prompt, const QString& titleText = QString(), long helpContext = 0);
// Yes/No question; defaultButton 0 = Yes, 256 = No (anything else becomes 0).
// Returns 6 (Yes) or 7 (No); 0 when the box could not be shown.
int UserAsk(const QString& prompt, long helpContext, long& defaultButton);
int UserAsk(const QString& prompt, long helpContext = 0, int defaultButton = 0);
// A plain message box: the executable's name as title, an OK button.
void PlainMessage(const QString& prompt, const QString& title = QString());
// True when a usable default printer is there; otherwise shows the "Printer Error" box.
bool PrinterCheck();
