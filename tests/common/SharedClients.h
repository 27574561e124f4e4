#pragma once
// Other Tavrels in the same server company, each a process (sharedclient) running the
// program's own saves: started, waited for until every one has the company open, then told
// to go at the same moment; their last lines are what they did.
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <memory>
#include <vector>

class SharedClients
{
public:
    // Generous: a client that has not finished by then hangs.
    static constexpr int kHangMs = 300000;

    void start(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/sharedclient"), args);
        m_clients.push_back(std::move(p));
    }

    // True once every client said it has the company open.
    bool ready()
    {
        for (auto& p : m_clients) {
            while (!p->canReadLine())
                if (!p->waitForReadyRead(kHangMs))
                    return false;
            if (p->readLine().trimmed() != "ready")
                return false;
        }
        return true;
    }

    void go()
    {
        for (auto& p : m_clients)
            p->write("go\n");
        for (auto& p : m_clients)
            p->waitForBytesWritten();
    }

    // Waits for every client; the last line each printed, or "hung" / "ended badly".
    QStringList results()
    {
        QStringList out;
        for (auto& p : m_clients) {
            if (!p->waitForFinished(kHangMs)) {
                out << QStringLiteral("hung");
                continue;
            }
            const QList<QByteArray> lines = p->readAllStandardOutput().trimmed().split('\n');
            out << (p->exitStatus() == QProcess::NormalExit ? QString::fromUtf8(lines.last())
                                                           : QStringLiteral("ended badly"));
        }
        return out;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_clients;   // a QProcess ends its process when destroyed
};
