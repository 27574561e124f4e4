#include "Processes.h"
#include "SettingsStore.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
QUrl urlFor(const QString& fileOrAddress)
{
    const QString text = fileOrAddress.trimmed();
    if (QFileInfo::exists(text))
        return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    const QUrl url(text, QUrl::StrictMode);
    // A scheme of one letter would be a drive, not an address; treat as a file then.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

QString configuredOrFound(const QString& key, const QStringList& candidates)
{
    const QString configured = SettingsStore::GetSetting(QStringLiteral("Settings"), key).trimmed();
    if (!configured.isEmpty())
        return configured;
    return Processes::findProgram(candidates);
}

bool startCommandLine(const QString& commandLine, const QString& file)
{
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    parts.append(file);
    return Processes::start(program, parts) != 0;
}
}

namespace Processes {
qint64 start(const QString& program, const QStringList& arguments)
{
    if (program.trimmed().isEmpty())
        return 0;
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, QString(), &pid))
        return 0;
    return pid;
}

bool openUrl(const QString& fileOrAddress)
{
    if (fileOrAddress.trimmed().isEmpty())
        return false;
    return QDesktopServices::openUrl(urlFor(fileOrAddress));
}

QString findProgram(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        if (candidate.isEmpty())
            continue;
        if (QFileInfo(candidate).isAbsolute()) {
            const QFileInfo info(candidate);
            if (info.isFile() && info.isExecutable())
                return candidate;
            continue;
        }
        const QString found = QStandardPaths::findExecutable(candidate);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool openInTextEditor(const QString& file)
{
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const QString command = qEnvironmentVariable(variable).trimmed();
        if (!command.isEmpty() && startCommandLine(command, file))
            return true;
    }
    return openUrl(file);
}

QString calculatorProgram()
{
    return configuredOrFound(QStringLiteral("Calculator"),
                             {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
                              QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")});
}

QString systemInfoProgram()
{
    return configuredOrFound(QStringLiteral("SystemInfo"),
                             {QStringLiteral("hardinfo"), QStringLiteral("gnome-system-monitor"),
                              QStringLiteral("ksysguard"), QStringLiteral("plasma-systemmonitor"),
                              QStringLiteral("xfce4-taskmanager")});
}
}
