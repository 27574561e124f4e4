#include "SingleInstance.h"
#include "LoginName.h"
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTimer>
#include <unistd.h>

namespace {
// A request is one line: "activate", or "activate " and the file to open, percent-encoded
// so that any name fits on the line.
const QByteArray kActivate = "activate";
const QByteArray kActivated = "activated\n";
// More than any request can need; a peer sending more without a line end is cut off.
constexpr qsizetype kMaxRequest = 64 * 1024;
// Room in a local socket address, with a little to spare.
constexpr int kMaxSocketPath = 100;

// Only plain characters in the file name, whatever the display or user is called.
QString plain(const QString& text)
{
    QString s = text;
    return s.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
}

QString socketName(const QString& key)
{
    // The runtime folder belongs to the user's login; the display tells apart two desktop
    // sessions of one user that share it.
    QString name = key + QLatin1Char('-') + plain(loginName()) + QLatin1Char('-') + QString::number(::getuid());
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (!display.isEmpty())
        name += QLatin1Char('-') + plain(display);

    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        const QString path = QDir(runtime).filePath(name);
        if (path.toLocal8Bit().size() <= kMaxSocketPath)
            return path;
    }
    // Without a runtime folder the name goes to the shared temporary folder, where the
    // user's name and id keep it apart from other users.
    return QDir(QDir::tempPath()).filePath(name);
}
}

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), m_name(socketName(key)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::activateRunningCopy(int timeoutMs, const QString& file)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray request = kActivate;
    if (!file.isEmpty())
        request += ' ' + file.toUtf8().toPercentEncoding();
    socket.write(request + '\n');
    socket.flush();

    // Wait for the first copy to say it came forward; events keep running meanwhile.
    QByteArray answer;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        if (answer.contains(kActivated))
            loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!answer.contains(kActivated))
        loop.exec();
    answer += socket.readAll();
    socket.abort();
    return answer.contains(kActivated);
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A copy that crashed or hung leaves its socket behind; nobody answers on it.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // The request may come in pieces: it is whole at its line end.
                QByteArray pending = s->property("pending").toByteArray() + s->readAll();
                const qsizetype end = pending.indexOf('\n');
                if (end < 0) {
                    if (pending.size() > kMaxRequest)
                        s->abort();
                    else
                        s->setProperty("pending", pending);
                    return;
                }
                const QByteArray line = pending.left(end);
                s->setProperty("pending", QByteArray());
                QString file;
                if (line.startsWith(kActivate + ' '))
                    file = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(kActivate.size() + 1)));
                else if (line != kActivate)
                    return;
                s->write(kActivated);
                s->flush();
                emit activationRequested(file);
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}
