#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user and desktop session: the first copy listens on a local socket
// named for the user and the session; a later copy of the same session finds it, asks it
// to bring its main window forward (and open the file it was given) and ends. Copies of other users or sessions never meet.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key: what identifies "the same program" (the executable's name); the user and the
    // session (runtime folder, display) are added.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True only when another copy answered that it came forward; a copy that cannot be
    // reached, or does not answer in time, counts as none. `file`, when given, is handed
    // over for that copy to open.
    bool activateRunningCopy(int timeoutMs = 1500, const QString& file = QString());
    // Starts listening for later copies, taking the name over from a copy that no longer
    // answers. False when that is impossible.
    bool listen();
    QString serverName() const { return m_name; }

signals:
    // `file`: what the later copy was asked to open; empty when nothing.
    void activationRequested(const QString& file);

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};
