/*
 * Puts a backup in the place of a company file: on request for the open company, or as an offer
 * when a file was found damaged. restore closes the company's windows, copies the chosen backup
 * beside the file, backs up the present state, closes the database, swaps the copy in and opens
 * the file again through reopen. reopen calls the function given to setReopener when there is one,
 * and otherwise opens and installs the database itself. offerNewestBackup asks first, then stages
 * the copy, moves the damaged file aside and swaps the copy in, putting the file back when a step
 * fails. whenText and invoicesText describe a backup in these messages.
 */
#include "CompanyRestore.h"
#include "CompanyWindows.h"
#include "Errors.h"
#include "MainWindowBase.h"
#include "Startup.h"
#include "database/company/CompanyBackups.h"
#include "database/company/CompanyDatabase.h"
#include "platform/AppInfo.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {
// Set by setReopener. While it is empty, reopen opens the database itself.
std::function<bool(const QString&)> g_reopen;

// Paths in messages are shown with the platform's own separators.
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }
}

namespace CompanyRestore {

bool reopen(const QString& path)
{
    // A reopener that has been set takes over completely, and its result is returned as it is.
    if (g_reopen)
        return g_reopen(path);
    try {
        // open throws when it fails, so install only ever gets an opened database. The catch
        // reports the exception being handled under RST001.
        CompanyDatabase::install(CompanyDatabase::open(path));
        return true;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("RST001"));
        return false;
    }
}

void tellFailures()
{
    // CompanyBackups calls this with its message; the box has only OK.
    CompanyBackups::setTeller([](const QString& message) {
        MessageRequest r;
        r.title = AppInfo::description() + QLatin1Char(' ');
        r.prompt = message;
        r.icon = Msg::Icon::Exclamation;
        r.buttons = Msg::Buttons::Ok;
        messageService().show(r);
    });
}

void setReopener(std::function<bool(const QString&)> reopen) { g_reopen = std::move(reopen); }

QString whenText(const QDateTime& taken)
{
    // The time is always written as HH:mm:ss in the 24-hour form, e.g. 10:38:26, whatever the
    // locale's own time format.
    return Formats::shortDate(taken.date()) + QLatin1Char(' ') + QLocale().toString(taken.time(), QStringLiteral("HH:mm:ss"));
}

QString invoicesText(const BackupRestore::Backup& b)
{
    // An unreadable backup has no count to give, so it is checked before the count is.
    if (!b.readable)
        return QStringLiteral("its invoices cannot be read");
    if (b.invoices == 0)
        return QStringLiteral("no invoices");
    // One invoice gives "1 invoice, the last numbered …"; the count gets the locale's grouping,
    // e.g. 1,024.
    return QStringLiteral("%1 %2, the last numbered %3")
        .arg(QLocale().toString(b.invoices), b.invoices == 1 ? QStringLiteral("invoice") : QStringLiteral("invoices"),
             Formats::plain(b.lastInvoice.toDouble()));
}

bool restore(const BackupRestore::Backup& chosen)
{
    // Only a local file can be swapped: with no company open, or one on a server, nothing is done
    // or told.
    if (!CompanyDb || CompanyDb->onServer())
        return false;
    const QString path = CompanyDb->path();
    if (!CompanyWindows::closeAll(mainWindow()))
        return false;
    // Copied beside the company file first: the backup taken next may let the chosen one go.
    QString staged;
    try {
        staged = BackupRestore::stage(chosen.path, path);
    } catch (const AppError& e) {
        ErrorReport(e.description());
        return false;
    }
    QString kept;
    try {
        // Taken while the company is still open. When it fails, the staged copy is removed and the
        // company stays open as it was.
        kept = CompanyBackups::takeNow(*CompanyDb, QStringLiteral("restore"));
    } catch (const AppError& e) {
        QFile::remove(staged);
        ErrorReport(e.description() + QStringLiteral("\n\nNothing was restored."));
        return false;
    }
    // Every connection is closed before the file is replaced on disk.
    CompanyDatabase::closeAll();
    if (MainWindowBase* main = mainWindow())
        main->CompanyClosed();
    QString failure;
    try {
        // A failed swap is kept, not returned at once: the file must be opened again first,
        // whatever the swap left.
        BackupRestore::swapIn(staged, path);
    } catch (const AppError& e) {
        failure = e.description();
    }
    // Reopened even after a failed swap, so the user gets back the file as it now is; reopen tells
    // of its own failure.
    const bool open = reopen(path);
    if (!failure.isEmpty()) {
        ErrorReport(failure);
        return false;
    }
    QDateTime keptAt;
    CompanyBackups::parseName(QFileInfo(kept).fileName(), &keptAt, nullptr, nullptr);
    // When the reopen failed, reopen has already told the user, so no success message follows.
    if (open)
        UserInfo(QStringLiteral("%1 was restored from the backup taken %2 (%3): %4.\n\nThe company as it was "
                                "before is kept among its backups, taken %5.")
                     .arg(shown(path), whenText(chosen.taken), CompanyBackups::reasonText(chosen.reason),
                          invoicesText(chosen), whenText(keptAt)));
    return open;
}

Offer offerNewestBackup(const QString& path, const QString& lead)
{
    Offer o;
    const std::optional<BackupRestore::Backup> good = BackupRestore::newestGood(path);
    // With no good backup, offered stays false and nothing is asked.
    if (!good)
        return o;
    o.offered = true;
    const QFileInfo info(path);
    // Named as the other routes keep a damaged file aside.
    const QString aside = path + QStringLiteral(".damaged-") + CompanyBackups::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString prompt = lead.isEmpty() ? QString() : lead + QStringLiteral("\n\n");
    prompt += QStringLiteral("A good backup of %1 was taken %2 (%3): %4.\n\nDo you want to put it in the place of the "
                             "damaged file? The damaged file is kept as %5.")
                  .arg(info.fileName(), whenText(good->taken), CompanyBackups::reasonText(good->reason),
                       invoicesText(*good), shown(aside));
    // 6 is Yes. No, or 0 when the box could not be shown, leaves offered true and restored false.
    if (UserAsk(prompt, 480, 0) != 6)
        return o;
    try {
        // The copy is staged first, so the damaged file is moved aside only once a copy is ready
        // to take its place.
        const QString staged = BackupRestore::stage(good->path, path);
        if (!QFile::rename(path, aside)) {
            QFile::remove(staged);
            throw AppError(75, QStringLiteral("Nothing was restored: %1 could not be kept aside as %2.").arg(shown(path), shown(aside)));
        }
        BackupRestore::swapIn(staged, path);
    } catch (const AppError& e) {
        // When the damaged file was moved aside but the swap failed, it is renamed back so the
        // path is not left empty.
        if (!QFileInfo::exists(path))
            QFile::rename(aside, path);
        ErrorReport(e.description());
        return o;
    }
    o.restored = true;
    // Returned rather than shown, so the caller can tell it once the company is open again.
    o.told = QStringLiteral("%1 was restored from the backup taken %2 (%3): %4. The damaged file is kept as %5.")
                 .arg(shown(path), whenText(good->taken), CompanyBackups::reasonText(good->reason),
                      invoicesText(*good), shown(aside));
    return o;
}
}
