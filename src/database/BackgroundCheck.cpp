#include "BackgroundCheck.h"
#include "SqliteSupport.h"
#include <QFile>
#include <QUrl>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<bool> g_gateClosed{false};
}

BackgroundCheck::BackgroundCheck(const QString& path)
{
    // The company's own connection holds the file's exclusive lock and writes nothing while
    // the check reads, so this reader takes no lock of its own (it could not get one).
    QUrl uri = QUrl::fromLocalFile(path);
    uri.setQuery(QStringLiteral("mode=ro&nolock=1"));
    m_thread = std::thread(&BackgroundCheck::run, this, uri.toEncoded());
}

BackgroundCheck::~BackgroundCheck()
{
    {
        // The check of the tables is one step of the engine, which the progress handler
        // cannot cut short; an interrupt ends it at once, so closing a large company soon
        // after opening it does not wait for the check. One sent before that step begins
        // is forgotten by the engine, so it is sent again until the reading has ended.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
        while (m_reading) {
            if (m_db)
                sqlite3_interrupt(m_db);
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
    if (m_thread.joinable())
        m_thread.join();
}

BackgroundCheck::State BackgroundCheck::state() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

BackgroundCheck::State BackgroundCheck::waitFor(int ms) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_state != State::Running; });
    return m_state;
}

bool BackgroundCheck::hold(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_held = true;
    // As at the end of the check: the interrupt is sent until the reading has ended.
    while (m_reading) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        if (m_db)
            sqlite3_interrupt(m_db);
        m_changed.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

void BackgroundCheck::release()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_held)
            return;
        m_held = false;
    }
    m_changed.notify_all();
}

void BackgroundCheck::setGateClosedForTests(bool closed) { g_gateClosed = closed; }

bool BackgroundCheck::waitAtGate() const
{
    while (g_gateClosed) {
        if (m_held || m_stop)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BackgroundCheck::run(const QByteArray& uri)
{
    // The user's own reads come first: on Linux a thread has a priority of its own.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_held; });
            if (m_stop)
                return;
            m_reading = true;
        }
        const Outcome outcome = checkOnce(uri);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_reading = false;
            // A round cut short found nothing: the next one starts from the beginning.
            if (outcome != Outcome::CutShort)
                m_state = outcome == Outcome::Damaged ? State::Damaged : State::Sound;
        }
        m_changed.notify_all();
        if (outcome != Outcome::CutShort)
            return;
    }
}

BackgroundCheck::Outcome BackgroundCheck::checkOnce(const QByteArray& uri)
{
    if (!waitAtGate())
        return Outcome::CutShort;
    Outcome result = Outcome::Sound;
    sqlite3* db = nullptr;
    // A new connection for each round: one kept from before a write would read pages of
    // the file as they were.
    const int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc == SQLITE_OK) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_db = db;
        }
        // Held for a write or stopped, the check ends at its next step.
        sqlite3_progress_handler(
            db, 1000,
            [](void* self) {
                const auto* check = static_cast<BackgroundCheck*>(self);
                return check->m_stop.load() || check->m_held.load() ? 1 : 0;
            },
            this);
        sqlite3_stmt* stmt = nullptr;
        int step = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        if (step == SQLITE_OK) {
            while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
                const char* line = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                if (!line || qstrcmp(line, "ok") != 0)
                    result = Outcome::Damaged;
            }
        }
        // Only a failure that shows damage counts; one the check met for another reason
        // (out of memory) leaves the file as the open found it.
        if ((step & 0xff) == SQLITE_INTERRUPT)
            result = Outcome::CutShort;
        else if (Sql::showsDamage(step) || (step & 0xff) == SQLITE_IOERR)
            result = Outcome::Damaged;
        sqlite3_finalize(stmt);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_db = nullptr;
        }
    } else if (Sql::showsDamage(rc)) {
        result = Outcome::Damaged;
    }
    sqlite3_close_v2(db);
    return result;
}
