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

namespace {
// An installation keeps the program in bin/ and its data in share/tavrel/.
QString sharedFolder()
{
    return QDir::cleanPath(QDir(path()).filePath(QStringLiteral("../share/tavrel")));
}
}

QString installedFile(const QString& name)
{
    const QDir here(path());
    const QString beside = here.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString shared = QDir(sharedFolder()).filePath(name);
    if (QFileInfo::exists(shared))
        return shared;
    return beside;
}

bool isInstalled()
{
    return !QFileInfo::exists(QDir(path()).filePath(QStringLiteral("Template.tvl")))
           && QFileInfo::exists(QDir(sharedFolder()).filePath(QStringLiteral("Template.tvl")));
}

QString writableFolder()
{
    const QString own = path();
    const QFileInfo info(own);
    if (!own.isEmpty() && info.isDir() && info.isWritable() && !isInstalled())
        return own;
    // An installed program's folder is shared by every user (and under /usr read-only):
    // each user writes in their own data folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(data);
    return data;
}

QString writableFile(const QString& name)
{
    return QDir(writableFolder()).filePath(name);
}
}
