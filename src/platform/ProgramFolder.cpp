#include "ProgramFolder.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramFolder {
QString path()
{
    return QCoreApplication::applicationDirPath();
}

QString installedFile(const QString& name)
{
    const QDir here(path());
    const QString beside = here.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    // An installation keeps the program in bin/ and its data in share/tavrel/.
    const QString shared = QDir::cleanPath(here.filePath(QStringLiteral("../share/tavrel/") + name));
    if (QFileInfo::exists(shared))
        return shared;
    return beside;
}

QString writableFolder()
{
    const QString own = path();
    const QFileInfo info(own);
    if (!own.isEmpty() && info.isDir() && info.isWritable())
        return own;
    // Installed under /usr the program folder is read-only: use the user's data folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(data);
    return data;
}

QString writableFile(const QString& name)
{
    return QDir(writableFolder()).filePath(name);
}
}
