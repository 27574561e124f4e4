/*
 * Brings errors, information, questions and printer trouble to the user through the message
 * service. ErrorReport reads the error being handled, lets DamagedCompany take errors caused by
 * damage to the open company, and builds the prompt from the location and the number when none is
 * given. UserInfo and UserAsk fall back to a plainer report when their box cannot be shown. The
 * printer chosen with Printer Setup is kept in one static record: PrinterChoice writes it, and
 * PrinterTrouble reads it to decide whether a printer answers.
 */
#include "Errors.h"
#include "DamagedCompany.h"
#include "database/DbError.h"
#include "platform/AppInfo.h"
#include "platform/MessageService.h"
#include <QPrinter>
#include <QPrinterInfo>

namespace {
// A box with an OK button (and Help for a context), titled with the description + " " + title text.
MessageRequest okBox(const QString& prompt, const QString& titleText, Msg::Icon icon, long helpContext)
{
    MessageRequest r;
    // With an empty titleText the title ends in a single space, as the boxes built elsewhere do.
    r.title = AppInfo::description() + QLatin1Char(' ') + titleText;
    r.prompt = prompt;
    r.icon = icon;
    r.buttons = Msg::Buttons::Ok;
    r.helpContext = helpContext;
    return r;
}
}

void ErrorReport(QString& prompt, const QString& titleText, long helpContext, const QString& location)
{
    // Outside a catch block the number is 0, so the damage check below is skipped.
    const ErrInfo err = currentError();
    // Damage of the open company file is told once, not once per record that meets it.
    if (err.number != 0 && DamagedCompany::takes(err.number))
        return;
    // E.g. location "RST001" and number 75 give "RST001-75", and then the prompt "RST001-75 : "
    // followed by the description.
    const QString numberText = location.isEmpty()
        ? QString::number(err.number)
        : location + QLatin1Char('-') + QString::number(err.number);
    // prompt is a reference, so the caller gets the prompt that was built.
    if (prompt.isEmpty())
        prompt = numberText + QStringLiteral(" : ") + err.description;

    messageService().show(okBox(prompt, titleText, Msg::Icon::Exclamation, helpContext));
}

void ErrorReport(const QString& prompt, const QString& titleText, long helpContext, const QString& location)
{
    // Copied so that the overload taking a reference can fill it.
    QString p = prompt;
    ErrorReport(p, titleText, helpContext, location);
}

bool OthersChangeReport()
{
    const ErrInfo err = currentError();
    // Only these two numbers count as another user's change; any other error is left to the caller
    // to report.
    if (err.number != DbErr::RowChanged && err.number != DbErr::Crossed)
        return false;
    UserInfo(err.description);
    return true;
}

void UserInfo(const QString& prompt, const QString& titleText, long helpContext)
{
    try {
        // If the box itself fails, the failure's number and description are shown in a plain box
        // headed "UserInfo!".
        messageService().show(okBox(prompt, titleText, Msg::Icon::Information, helpContext));
    } catch (...) {
        const ErrInfo err = currentError();
        PlainMessage(QStringLiteral("UserInfo!") + QString::number(err.number) + QStringLiteral(" : ") + err.description);
    }
}

int UserAsk(const QString& prompt, long helpContext, long& defaultButton)
{
    // The caller's variable is passed by reference and is changed too: e.g. 100 becomes 0.
    if (defaultButton != 0 && defaultButton != 256 && defaultButton != 512)
        defaultButton = 0;
    MessageRequest r;
    r.title = AppInfo::description();
    r.prompt = prompt;
    r.icon = Msg::Icon::Question;
    r.buttons = Msg::Buttons::YesNo;
    // A Yes/No box has no third button, so 512 leaves Yes as the default.
    r.defaultAnswer = defaultButton == 256 ? Msg::No : Msg::Yes;
    // A negative help context is treated as none.
    r.helpContext = helpContext > 0 ? helpContext : 0;
    try {
        return messageService().show(r);
    } catch (...) {
        // A box that could not be shown is reported under ERR003 and answered 0, which is neither
        // Yes nor No.
        ErrorReport(QString(), QString(), 0, QStringLiteral("ERR003"));
        return 0;
    }
}

int UserAsk(const QString& prompt, long helpContext, int defaultButton)
{
    // Copied so that the overload taking a reference can normalise it.
    long d = defaultButton;
    return UserAsk(prompt, helpContext, d);
}

void PlainMessage(const QString& prompt, const QString& title)
{
    MessageRequest r;
    r.title = title.isEmpty() ? AppInfo::exeName() : title;
    r.prompt = prompt;
    r.buttons = Msg::Buttons::Ok;
    messageService().show(r);
}

namespace {
struct ChosenPrinter
{
    bool set = false;
    QString name;
    bool toFile = false;
};
ChosenPrinter& chosenPrinter()
{
    // Made at first use and kept for the session; it starts unset.
    static ChosenPrinter chosen;
    return chosen;
}
}

namespace PrinterChoice {
// Replaces the whole record; clear brings back unset, an empty name and no file.
void set(const QString& printerName, bool toFile) { chosenPrinter() = {true, printerName, toFile}; }
void clear() { chosenPrinter() = {}; }
bool isSet() { return chosenPrinter().set; }
QString printerName() { return chosenPrinter().name; }
bool toFile() { return chosenPrinter().toFile; }
}

bool PrinterTrouble(long* number, QString* reason)
{
    const ChosenPrinter& chosen = chosenPrinter();
    // Printing to a file needs no printer, so it never counts as trouble.
    if (chosen.set && chosen.toFile)
        return false;
    // The chosen printer is looked up by its name; when none was chosen, the system's default is
    // used.
    const QPrinterInfo info = chosen.set ? QPrinterInfo::printerInfo(chosen.name) : QPrinterInfo::defaultPrinter();
    QString why;
    if (info.isNull()) {
        why = chosen.set ? QStringLiteral("The printer %1 is no longer installed.").arg(chosen.name)
                         : QStringLiteral("No default printer is installed.");
    } else if (info.state() == QPrinter::Error) {
        // Only the error state counts as unreachable; any other state counts as answering.
        why = QStringLiteral("The printer %1 is not reachable.").arg(info.printerName());
    } else {
        return false;
    }
    // Both out-parameters may be null. Every reason found here gets the number 482.
    if (number)
        *number = 482;
    if (reason)
        *reason = why;
    return true;
}

bool PrinterErrorShow(long number, const QString& reason, bool offerPreview)
{
    MessageRequest r;
    r.title = QStringLiteral("Printer Error");
    // There is no Control Panel here: the printers are set up in the system's own settings.
    r.prompt = AppInfo::exeName() + QStringLiteral(" could not print for the following reason:\n")
        + QString::number(number) + QLatin1Char(' ') + reason
        + QStringLiteral("\nOpen the system's printer settings (Settings, Printers) to make sure that the printer is "
                         "installed correctely.");
    r.icon = Msg::Icon::Exclamation;
    r.buttons = Msg::Buttons::Ok;
    if (offerPreview) {
        r.prompt += QStringLiteral("\n\nWould you like to see the document in the Print Preview now? "
                                   "From there you can save it as a PDF file or send it by e-mail.");
        r.icon = Msg::Icon::Question;
        // With the preview offer the box becomes a Yes/No question.
        r.buttons = Msg::Buttons::YesNo;
        // Enter leaves things as they were: the preview opens only when asked for.
        r.defaultAnswer = Msg::No;
    }
    // True only when the answer is Yes.
    return messageService().show(r) == Msg::Yes;
}

bool PrinterCheck()
{
    long number = 0;
    QString reason;
    if (!PrinterTrouble(&number, &reason))
        return true;
    // Shown without the preview offer, since this is only a check.
    PrinterErrorShow(number, reason);
    return false;
}
