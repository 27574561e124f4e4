#pragma once
// Other users' changes of the open company (a server's): their notices are read from the
// connection's socket as they come, in the event loop, and told to the windows that list
// or show what changed. A file has none. Nothing polls.
#include <QObject>
#include <QString>
#include <memory>

class Database;
class QSocketNotifier;

class CompanyChanges : public QObject
{
    Q_OBJECT
public:
    static CompanyChanges& instance();
    // Follows the company just made the open one; the kept record sets are requeried
    // (their rows read when next used) when their tables change.
    void follow(const std::shared_ptr<Database>& db);
    void stop();

signals:
    // Another user added, changed or deleted rows of `table` ("Customers", "Invoices", ...).
    void changed(const QString& table);

private:
    CompanyChanges() = default;
    void arm();
    void deliver();

    std::weak_ptr<Database> m_db;
    QSocketNotifier* m_notifier = nullptr;
    int m_socket = -1;
    bool m_queued = false;
};
