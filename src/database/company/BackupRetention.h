#pragma once
#include <QDateTime>
#include <QList>
#include <vector>

// Which backups of a company are kept: the last ten, the newest of each of the last seven
// days and the newest of each of the last four weeks (this week and the three before, weeks
// starting on Monday). Days and weeks are the calendar's, so the newest of a week stays the
// one kept as the weeks go by, and pruning after every backup keeps what pruning once would.
// Everything else may go. No clock is read here: `now` is the caller's.
namespace BackupRetention {
inline constexpr int kLast = 10;
inline constexpr int kDays = 7;
inline constexpr int kWeeks = 4;

// One flag per entry of `taken`, in the same order: true for a backup to keep.
std::vector<bool> kept(const QList<QDateTime>& taken, const QDateTime& now);
}
