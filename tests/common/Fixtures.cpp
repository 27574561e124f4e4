#include "Fixtures.h"
#include "platform/ProgramFolder.h"
#include <QFile>

namespace Fixtures {
QString templatePath() { return ProgramFolder::installedFile(QStringLiteral("Template.tvl")); }
QString sampleDataPath() { return ProgramFolder::installedFile(QStringLiteral("testdata.tvl")); }

QString copyTo(const QString& source, const QTemporaryDir& dir, const QString& name)
{
    const QString target = dir.filePath(name);
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return QString();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString target = dir.filePath(name);
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return target;
}
}
