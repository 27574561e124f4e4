#pragma once
#include <QString>

// Version facts of the running program (what a version resource would carry).
namespace AppInfo {
QString description();   // "Tavrel Invoicing" (Brimlet sets its own at start)
void setDescription(const QString& description);
QString productName();   // "Tavrel"
QString companyName();   // the maker
QString legalNotice();
QString webAddress();
QString webSiteName();
int versionMajor();
int versionMinor();
int versionRevision();
QString exeName();       // base name of the running executable, e.g. "Tavrel"
}
