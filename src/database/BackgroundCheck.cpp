#include "BackgroundCheck.h"
#include "SqliteSupport.h"
#include <QFile>
#include <QUrl>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

BackgroundCheck::BackgroundCheck(const QString& path)
{
    // The company's own connection holds the file's exclusive lock and writes nothing until
    // the check ends, so this reader takes no lock of its own (it could not get one).
    QUrl uri = QUrl::fromLocalFile(path);
    uri.setQuery(QStringLiteral("mode=ro&nolock=1"));
    m_thread = std::thread(&BackgroundCheck::run, this, uri.toEncoded());
}

BackgroundCheck::~BackgroundCheck()
{
    m_stop = true;
    {
        // The check of the tables is one step of the engine, which the progress handler
        // cannot cut short; an interrupt ends it at once, so closing a large company soon
        // after opening it does not wait for the check. One sent before that step begins
        // is forgotten by the engine, so it is sent again until the check has ended.
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_state == State::Running) {
            if (m_db)
                sqlite3_interrupt(m_db);
            m_ended.wait_for(lock, std::chrono::milliseconds(1));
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
    m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_state != State::Running; });
    return m_state;
}

void BackgroundCheck::run(const QByteArray& uri)
{
    // The user's own reads come first: on Linux a thread has a priority of its own.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
    State result = State::Sound;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc == SQLITE_OK) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_db = db;
        }
        // Asked to stop (the company is being closed), the check ends at its next step.
        sqlite3_progress_handler(
            db, 1000, [](void* self) { return static_cast<BackgroundCheck*>(self)->m_stop.load() ? 1 : 0; }, this);
        sqlite3_stmt* stmt = nullptr;
        int step = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        if (step == SQLITE_OK) {
            while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
                const char* line = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                if (!line || qstrcmp(line, "ok") != 0)
                    result = State::Damaged;
            }
        }
        // Only a failure that shows damage counts; one the check met for another reason
        // (stopped, out of memory) leaves the file as the open found it.
        if (Sql::showsDamage(step) || (step & 0xff) == SQLITE_IOERR)
            result = State::Damaged;
        sqlite3_finalize(stmt);
    } else if (Sql::showsDamage(rc)) {
        result = State::Damaged;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_db = nullptr;
        // What a check cut short reported is no finding.
        m_state = m_stop ? State::Sound : result;
    }
    sqlite3_close_v2(db);
    m_ended.notify_all();
}
