#include "Processes.h"
#include "SettingsStore.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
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

bool mailCompose(const QString& attachment, const QString& subject, const QString& address, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return fail(QStringLiteral("The program xdg-email (package xdg-utils) is not installed."));
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--attach"), attachment};
    // Only a plain address goes on the command line, never something read as an option.
    static const QRegularExpression plainAddress(QStringLiteral("^[^\\s@,;<>\"'-][^\\s@,;<>\"']*@[^\\s@,;<>\"']+$"));
    if (plainAddress.match(address.trimmed()).hasMatch())
        arguments << address.trimmed();
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(program, arguments);
    if (!process->waitForStarted(5000)) {
        const QString reason = process->errorString();
        process->deleteLater();
        return fail(QStringLiteral("xdg-email could not be started: ") + reason);
    }
    // Some mail clients keep xdg-email waiting until they close: after a while it has done its part.
    if (!process->waitForFinished(5000))
        return true;
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process->readAll()).trimmed();
        return fail(QStringLiteral("xdg-email failed (exit code %1)%2").arg(process->exitCode()).arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said));
    }
    return true;
}
}
