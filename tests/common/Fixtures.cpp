#include "Fixtures.h"
#include "PgTestServer.h"
#include "database/CompanyCopy.h"
#include "database/PasswordVerifier.h"
#include "platform/AppError.h"
#include "platform/ProgramFolder.h"
#include <QFile>
#include <memory>
#include <vector>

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

bool onServer() { return qEnvironmentVariable("TAVREL_TEST_ENGINE") == QLatin1String("server"); }

QString company(const QString& source, const QTemporaryDir& dir, const QString& name)
{
    const QString file = copyTo(source, dir, name);
    if (file.isEmpty() || !onServer())
        return file;
    // Kept to the end of the run: a test may still hold the company when its own end comes.
    static std::vector<std::unique_ptr<PgTestServer>> databases;
    databases.push_back(std::make_unique<PgTestServer>());
    const QString uri = databases.back()->uri();
    try {
        CompanyCopy::copy(file, uri, PasswordVerifier::databasePassword());
    } catch (const AppError& e) {
        qWarning("Cannot put %s on the server: %s", qPrintable(source), qPrintable(e.description()));
        return QString();
    }
    return uri;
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
