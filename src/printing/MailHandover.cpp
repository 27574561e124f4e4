#include "MailHandover.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

namespace {
const QString kPrefix = QStringLiteral("tavrel-mail-");
}

namespace MailHandover {
QString folderCreate(QString* error)
{
    // The mail program reads the file after it has been handed over, so the folder stays
    // until a later sweep.
    QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + kPrefix + QStringLiteral("XXXXXX"));
    folder.setAutoRemove(false);
    if (!folder.isValid()) {
        if (error)
            *error = folder.errorString();
        return QString();
    }
    return folder.path();
}

int sweep(const QString& root, int keepSeconds)
{
    const QDir dir(root.isEmpty() ? QDir::tempPath() : root);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-keepSeconds);
    int removed = 0;
    const QFileInfoList found = dir.entryInfoList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& info : found) {
        // Only this user's own folders, never a link to somewhere else.
        if (info.isSymLink() || info.ownerId() != uint(::getuid()) || info.lastModified().toUTC() >= before)
            continue;
        if (QDir(info.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

bool start(const QString& attachment, const QString& subject, const QString& address,
           const std::function<void(const QString& reason)>& failed, QString* error)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("The program xdg-email (package xdg-utils) is not installed.");
        return false;
    }
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--attach"), attachment};
    // Only a plain address goes on the command line, never something read as an option.
    static const QRegularExpression plainAddress(QStringLiteral("^[^\\s@,;<>\"'-][^\\s@,;<>\"']*@[^\\s@,;<>\"']+$"));
    if (plainAddress.match(address.trimmed()).hasMatch())
        arguments << address.trimmed();
    // Some mail programs keep xdg-email waiting until their window closes: nobody waits for
    // it; a failure is told when it comes.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        if (failed)
            failed(QStringLiteral("xdg-email could not be started: ") + process->errorString());
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [process, failed](int exitCode, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || exitCode != 0) && failed) {
            const QString said = QString::fromLocal8Bit(process->readAll()).trimmed();
            failed(QStringLiteral("xdg-email failed (exit code %1)%2")
                       .arg(exitCode)
                       .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said));
        }
        process->deleteLater();
    });
    process->start(program, arguments);
    return true;
}
}
