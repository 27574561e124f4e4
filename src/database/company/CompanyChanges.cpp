#include "CompanyChanges.h"
#include "CompanyDatabase.h"
#include "database/DbError.h"
#include <QSocketNotifier>
#include <QTimer>

CompanyChanges& CompanyChanges::instance()
{
    static CompanyChanges* changes = new CompanyChanges;   // lives as long as the program
    return *changes;
}

void CompanyChanges::follow(const std::shared_ptr<Database>& db)
{
    stop();
    m_db = db;
    if (!db)
        return;
    // Notices that came in with a result are delivered once the statement is done.
    db->SetNoticeHook([this] {
        if (m_queued)
            return;
        m_queued = true;
        QTimer::singleShot(0, this, [this] {
            m_queued = false;
            deliver();
        });
    });
    arm();
}

void CompanyChanges::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    m_socket = -1;
    if (auto db = m_db.lock()) {
        try {
            db->SetNoticeHook({});
        } catch (const DbError&) {
        }
    }
    m_db.reset();
}

void CompanyChanges::arm()
{
    auto db = m_db.lock();
    int socket = -1;
    try {
        socket = db ? db->NoticeSocket() : -1;
    } catch (const DbError&) {
    }
    // A connection made again has a socket of its own.
    if (socket == m_socket)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    m_socket = socket;
    if (socket < 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CompanyChanges::deliver);
}

void CompanyChanges::deliver()
{
    auto db = m_db.lock();
    if (!db)
        return;
    QStringList tables;
    try {
        tables = db->TakeNotices();
    } catch (const DbError&) {
        // A lost connection is met and told by the next action of the user.
    }
    arm();
    for (const QString& table : std::as_const(tables)) {
        // The kept lists read their rows again when next used.
        try {
            // The customer list shows each customer's payment term by name.
            if ((table == QLatin1String("Customers") || table == QLatin1String("PaymentTerms")) && CustomersView)
                CustomersView->Requery();
            else if (table == QLatin1String("Products") && ProductsView)
                ProductsView->Requery();
            else if (table == QLatin1String("Invoices") && InvoicesView)
                InvoicesView->Requery();
        } catch (const DbError&) {
        }
        emit changed(table);
    }
}
