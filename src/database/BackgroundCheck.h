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
// It reads the file without a lock, so the file must not be written while it reads: a
// write holds it first (its reading ends within a moment) and lets it go once the write is
// over, when it starts again from the beginning on the file as written.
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

    // Keeps the check off the file for a write: reading under way is cut short and none
    // begins until release(). True once nothing of the check reads the file; false when its
    // reading had not stopped within `ms` milliseconds (the file must not be written then).
    bool hold(int ms);
    // After the write: a check that had not ended starts again from the beginning.
    void release();

    // For tests: while closed, each round of the check waits before it reads the file, as
    // the check of a very large file takes long; a hold or the end of the check ends the
    // wait as it would end the reading.
    static void setGateClosedForTests(bool closed);

private:
    enum class Outcome { Sound, Damaged, CutShort };
    void run(const QByteArray& uri);
    // One round of the whole check; CutShort when it was held or stopped on the way.
    Outcome checkOnce(const QByteArray& uri);
    bool waitAtGate() const;

    State m_state = State::Running;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    bool m_reading = false;    // a round is under way, under m_mutex
    sqlite3* m_db = nullptr;   // that round's connection while it is open, under m_mutex
    std::thread m_thread;
};
