#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user: the first copy listens on a local socket; a later copy
// finds it, asks it to bring its main window forward and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key: what identifies "the same program" (the executable's name); the user's id is added.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy answered (and was asked to activate itself).
    bool activateRunningCopy(int timeoutMs = 500);
    // Starts listening for later copies. False when that is impossible.
    bool listen();
    QString serverName() const { return m_name; }

signals:
    void activationRequested();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};
