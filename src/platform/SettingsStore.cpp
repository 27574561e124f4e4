#include "SettingsStore.h"
#include "AppError.h"
#include "AppInfo.h"
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QSettings>
#include <QStringList>

namespace {
// A writer holds the lock file only for the moment it writes, so one older than this was
// left by a process that died while writing (QSettings itself would wait 30 seconds).
constexpr int kStaleLockMs = 1000;

void clearStaleLock(const QString& iniPath)
{
    const QString lockPath = iniPath + QStringLiteral(".lock");
    if (!QFileInfo::exists(lockPath))
        return;
    QLockFile probe(lockPath);
    probe.setStaleLockTime(kStaleLockMs);
    if (probe.tryLock(kStaleLockMs + 200))
        probe.unlock();
}

// A fresh QSettings per call: every reader sees what the last writer synced.
struct Store
{
    Store() : settings(QSettings::IniFormat, QSettings::UserScope, AppInfo::exeName(), AppInfo::exeName())
    {
        clearStaleLock(settings.fileName());
    }
    QSettings settings;
};

// Names are kept in lower case, so any spelling of a section or key finds the same entry.
QString keyPath(const QString& section, const QString& key)
{
    return section.toLower() + QLatin1Char('/') + key.toLower();
}

QString valueText(const QVariant& v)
{
    // An INI line with unquoted commas reads back as a list; the text is what was meant.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}
}

namespace SettingsStore {
QString GetSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    Store s;
    const QString path = keyPath(section, key);
    if (!s.settings.contains(path))
        return defaultValue;
    return valueText(s.settings.value(path));
}

void SaveSetting(const QString& section, const QString& key, const QString& value)
{
    Store s;
    s.settings.setValue(keyPath(section, key), value);
    s.settings.sync();
}

void DeleteSetting(const QString& section)
{
    Store s;
    const QString name = section.toLower();
    if (name.isEmpty() || !s.settings.childGroups().contains(name))
        throw AppError(5, QStringLiteral("Invalid procedure call or argument"));
    s.settings.remove(name);
    s.settings.sync();
}

bool HasSection(const QString& section)
{
    Store s;
    const QString name = section.toLower();
    return !name.isEmpty() && s.settings.childGroups().contains(name);
}

double GetNumber(const QString& section, const QString& key, double defaultValue)
{
    const QString text = GetSetting(section, key).trimmed();
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    double v = QLocale().toDouble(text, &ok);
    if (!ok)
        v = QLocale::c().toDouble(text, &ok);
    return ok ? v : defaultValue;
}

QString numberText(double value)
{
    // Without grouping, so the text reads back the same whatever the region's separators.
    QLocale loc;
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    return loc.toString(value, 'g', QLocale::FloatingPointShortest);
}

void SaveNumber(const QString& section, const QString& key, double value)
{
    SaveSetting(section, key, numberText(value));
}

void SaveChanged(const QList<Entry>& entries)
{
    Store s;
    bool changed = false;
    for (const Entry& e : entries) {
        const QString path = keyPath(e.section, e.key);
        if (s.settings.contains(path) && valueText(s.settings.value(path)) == e.value)
            continue;
        s.settings.setValue(path, e.value);
        changed = true;
    }
    if (changed)
        s.settings.sync();
}

bool GetBool(const QString& section, const QString& key, bool defaultValue)
{
    const QString text = GetSetting(section, key).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Older files may hold -1/0 or 1/0.
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    return ok ? v != 0 : defaultValue;
}

void SaveBool(const QString& section, const QString& key, bool value)
{
    SaveSetting(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

QString filePath()
{
    Store s;
    return s.settings.fileName();
}
}
