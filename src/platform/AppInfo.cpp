/*
 * Serves the program's identity from build-time macros. Only the description can change at run
 * time: it lives in one function-local string that setDescription overwrites and description
 * returns by value.
 */
#include "AppInfo.h"
#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString& descriptionRef()
{
    static QString d = QStringLiteral(TAVREL_DESCRIPTION);
    return d;
}
}

namespace AppInfo {
QString description() { return descriptionRef(); }
void setDescription(const QString& description) { descriptionRef() = description; }
QString productName() { return QStringLiteral(TAVREL_PRODUCT); }
QString companyName() { return QStringLiteral(TAVREL_COMPANY); }
QString legalNotice() { return QStringLiteral(TAVREL_LEGAL); }
QString webAddress() { return QStringLiteral(TAVREL_WEBSITE); }
QString webSiteName() { return QStringLiteral(TAVREL_WEBSITE_NAME); }
int versionMajor() { return TAVREL_VERSION_MAJOR; }
int versionMinor() { return TAVREL_VERSION_MINOR; }
int versionRevision() { return TAVREL_VERSION_PATCH; }
QString exeName()
{
    const QString path = QCoreApplication::applicationFilePath();
    // When the path is unknown the product name stands in, so a help file name built from it still
    // has a base.
    if (path.isEmpty())
        return productName();
    return QFileInfo(path).completeBaseName();
}
}
