#pragma once
#include "platform/AppError.h"
#include <QString>

// The one way messages reach the user. Inside a catch block ErrorReport reports the
// exception being handled (its number and description); outside one the number is 0.
//
// Every trapped procedure follows the same pattern:
//     try { ... } catch (...) { ErrorReport(QString(), QString(), 0, "MAI013"); }
void ErrorReport(QString& prompt, const QString& titleText, long helpContext, const QString& location);
// Inside a catch block: when the exception is another user's change coming first (a record
// changed or deleted since it was read, a save the server undid for crossing another), tells
// the user in plain words, with nothing of the server's own text, and returns true. The
// window keeps what was typed.
bool OthersChangeReport();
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
// True when the printer chosen with Printer Setup, or else the default printer, answers;
// otherwise shows the "Printer Error" box. A file chosen as the printer always answers.
bool PrinterCheck();
// Why no printer answers (false when one does): the error number and its reason.
bool PrinterTrouble(long* number, QString* reason);
// The "Printer Error" box for that reason. With `offerPreview` it asks instead whether to
// open the Print Preview, from where the document can still be saved or sent; true for Yes.
bool PrinterErrorShow(long number, const QString& reason, bool offerPreview = false);

// The printer chosen with Printer Setup for the rest of the session (none at start).
namespace PrinterChoice {
void set(const QString& printerName, bool toFile);
void clear();
bool isSet();
QString printerName();
bool toFile();
}
