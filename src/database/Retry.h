#pragma once
// Saves that cross another user's at the same moment on a server (a deadlock, or a
// transaction the server could not fit beside another) are undone whole by the server.
// Doing the save again usually succeeds; the user hears of it only after the last try.
#include "DbError.h"
#include "Workspace.h"
#include <QRandomGenerator>
#include <QThread>
#include <type_traits>

namespace Retry {

inline constexpr int kTries = 4;

// Runs `save`, one whole transaction of its own on `ws`, up to kTries times while the
// server undoes it for crossing another save. A save inside a caller's transaction is not
// done again: the caller's work went with it.
template <class Save>
auto crossed(Workspace* ws, Save&& save)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return save();
        } catch (const DbError& e) {
            if (e.number() != DbErr::Crossed || attempt == kTries || (ws && ws->transactionLevel() > 0))
                throw;
        }
        // Apart again by a little, at random, so two saves do not meet a second time.
        QThread::msleep(10 * attempt + QRandomGenerator::global()->bounded(20));
    }
}

// One save: `write` in a transaction of its own on `ws`, committed when it returns and
// undone whole when it throws (the error is thrown again); done again as crossed() says.
template <class Write>
auto save(Workspace& ws, Write&& write)
{
    return crossed(&ws, [&] {
        ws.BeginTrans();
        try {
            if constexpr (std::is_void_v<decltype(write())>) {
                write();
                ws.CommitTrans();
            } else {
                auto result = write();
                ws.CommitTrans();
                return result;
            }
        } catch (...) {
            try {
                ws.Rollback();
            } catch (...) {
                // The first failure is the one worth reporting.
            }
            throw;
        }
    });
}

}
