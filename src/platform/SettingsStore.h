#pragma once
#include <QList>
#include <QString>

// The per-user settings store: sections of keys with text values, kept in an INI file
// named after the executable (~/.config/<exe>/<exe>.ini). Section and key names are not
// case-sensitive ("Settings" and "SETTINGS" are one section). Nothing is cached, so a
// value written by one window is what the next reader sees.
namespace SettingsStore {
QString GetSetting(const QString& section, const QString& key, const QString& defaultValue = QString());
void SaveSetting(const QString& section, const QString& key, const QString& value);
// Removes the section with all its keys; throws AppError(5) when there is no such section.
void DeleteSetting(const QString& section);
bool HasSection(const QString& section);

// Typed readers and writers over the text values. Numbers are written in the user's
// regional format and read back in it (plain "C" digits are read too).
double GetNumber(const QString& section, const QString& key, double defaultValue);
void SaveNumber(const QString& section, const QString& key, double value);
bool GetBool(const QString& section, const QString& key, bool defaultValue);   // "True"/"False"
void SaveBool(const QString& section, const QString& key, bool value);

// The text SaveNumber writes for a number.
QString numberText(double value);

// Several values written together: only those that differ from what is stored, in one
// write of the file (none when nothing changed).
struct Entry
{
    QString section, key, value;
};
void SaveChanged(const QList<Entry>& entries);

// Where the store lives (for the README and tests).
QString filePath();
}
