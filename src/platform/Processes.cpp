#include "Processes.h"
#include "SettingsStore.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QCoreApplication>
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

QString exitReason(const QString& program, int code, QProcess::ExitStatus status)
{
    const QString name = QFileInfo(program).fileName();
    if (status != QProcess::NormalExit)
        return QStringLiteral("%1 stopped unexpectedly.").arg(name);
    QString reason = QStringLiteral("%1 ended with exit code %2").arg(name).arg(code);
    // xdg-open's own codes, for the case the user meets most: nothing set up for text.
    if (name == QLatin1String("xdg-open") && (code == 3 || code == 4))
        reason += QStringLiteral(": no program to open text files with is set up on this computer");
    return reason + QLatin1Char('.');
}

// Starts `program arguments` and tells `ended` how it ended. A shell starts the program in
// the background and waits for it, so its result comes back while ending this program
// (which stops only the shell) leaves an editor that is still open alone.
bool startWatched(const QString& program, const QStringList& arguments,
                  const std::function<void(bool, const QString&)>& ended)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    if (shell.isEmpty())
        return Processes::start(program, arguments) != 0;
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, program, ended](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        const bool succeeded = status == QProcess::NormalExit && code == 0;
        if (ended)
            ended(succeeded, succeeded ? QString() : exitReason(program, code, status));
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process, [process] {
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
    });
    process->start(shell, QStringList{QStringLiteral("-c"), QStringLiteral("\"$@\" & wait $!"), QStringLiteral("sh"), program}
                              + arguments);
    if (!process->waitForStarted(5000)) {
        delete process;
        return false;
    }
    return true;
}

// Starts a command line such as "gedit -s" with the file as its last argument; false when
// its program is not found.
bool startCommandLine(const QString& commandLine, const QString& file,
                      const std::function<void(bool, const QString&)>& ended)
{
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return false;
    const QString program = Processes::findProgram({parts.takeFirst()});
    if (program.isEmpty())
        return false;
    parts.append(file);
    return startWatched(program, parts, ended);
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

bool openInTextEditor(const QString& file, const std::function<void(bool, const QString&)>& ended)
{
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const QString command = qEnvironmentVariable(variable).trimmed();
        if (!command.isEmpty() && startCommandLine(command, file, ended))
            return true;
    }
    // xdg-open itself, rather than the desktop services that call it: they report success
    // even when it then finds nothing to open the file with.
    const QString opener = findProgram({QStringLiteral("xdg-open")});
    return !opener.isEmpty() && startWatched(opener, {QFileInfo(file).absoluteFilePath()}, ended);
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
