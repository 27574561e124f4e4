#pragma once
// Saving an invoice also stores the company details' settings: benchmarks keep those in a
// folder of their own, away from the user's. Call it before the application object is made.
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace ScratchSettings {
inline void keepIn(const QTemporaryDir& home)
{
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
}
}
