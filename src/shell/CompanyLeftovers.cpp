#include "CompanyLeftovers.h"
#include "Errors.h"
#include "platform/MessageService.h"
#include <QFileInfo>
#include <QLocale>

namespace CompanyLeftovers {

Maintenance::Leftovers clean(const QString& path)
{
    try {
        return Maintenance::CleanLeftovers(path);
    } catch (const AppError&) {
        // Leftovers that cannot be looked at are no reason to keep the file shut.
        return {};
    }
}

void tell(const Maintenance::Leftovers& found, const QString& path)
{
    const QString said = Maintenance::describeLeftovers(found, path);
    if (!said.isEmpty())
        UserInfo(said);
}

bool backupMayHelp(const Maintenance::Leftovers& found, const DbError& failure)
{
    if (found.backup.isEmpty())
        return false;
    const long n = failure.number();
    if (n == DbErr::NotCompanyDatabase)
        return !failure.description().contains(QLatin1String("newer version"));
    // The engine's numbers for a file it cannot read as a database: error, I/O error,
    // damaged, format, not a database.
    return n == 1 || n == 10 || n == 24 || DbErr::showsDamage(n);
}

QString offerRestore(const Maintenance::Leftovers& found, const QString& path, const DbError& failure)
{
    const QString name = QFileInfo(path).fileName();
    const QString prompt =
        failure.description()
        + QStringLiteral("\n\nA backup copy of %1 made before a compaction that did not finish is beside it: %2, "
                         "written %3. Put that copy in the place of %1 and open it? %1 as it is now is kept beside "
                         "it as %1.damaged-<date and time>.")
              .arg(name, QFileInfo(found.backup).fileName(),
                   QLocale().toString(found.backupTime, QLocale::LongFormat));
    if (UserAsk(prompt, 0, 0) != Msg::Yes)
        return QString();
    return Maintenance::RestoreBackup(path, found.backup);
}
}
