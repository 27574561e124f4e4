#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// The engine's whole integrity check of a file, run on a connection and thread of its own,
// so a large company file opens at once and its check goes on while the user reads.
// The file must not be written while it runs: its owner holds every write until it ends.
class BackgroundCheck
{
public:
    enum class State { Running, Sound, Damaged };

    explicit BackgroundCheck(const QString& path);
    // Stops a check still running (it ends within a moment) and waits for its thread.
    ~BackgroundCheck();
    BackgroundCheck(const BackgroundCheck&) = delete;
    BackgroundCheck& operator=(const BackgroundCheck&) = delete;

    State state() const;
    // Waits up to `ms` milliseconds for the check to end; returns the state then.
    State waitFor(int ms) const;

private:
    void run(const QByteArray& path);
    State m_state = State::Running;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_ended;
    std::atomic<bool> m_stop{false};
    sqlite3* m_db = nullptr;   // the check's connection while it is open, under m_mutex
    std::thread m_thread;
};
