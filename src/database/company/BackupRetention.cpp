#include "BackupRetention.h"
#include <QSet>
#include <algorithm>
#include <numeric>

namespace {
QDate weekStart(const QDate& d) { return d.addDays(1 - d.dayOfWeek()); }
}

namespace BackupRetention {

std::vector<bool> kept(const QList<QDateTime>& taken, const QDateTime& now)
{
    std::vector<qsizetype> newestFirst(size_t(taken.size()));
    std::iota(newestFirst.begin(), newestFirst.end(), qsizetype(0));
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [&](qsizetype a, qsizetype b) { return taken.at(a) > taken.at(b); });

    std::vector<bool> keep(size_t(taken.size()), false);
    QSet<qint64> daysHeld, weeksHeld;
    const QDate today = now.date();
    for (size_t rank = 0; rank < newestFirst.size(); ++rank) {
        const qsizetype i = newestFirst[rank];
        if (rank < size_t(kLast))
            keep[size_t(i)] = true;
        // Newest first, so the first one met of a day or week is that day's or week's newest.
        const qint64 daysAgo = taken.at(i).date().daysTo(today);
        if (daysAgo < 0)
            continue;   // dated after today (a clock set back): only the last ten hold it
        if (daysAgo < kDays && !daysHeld.contains(daysAgo)) {
            daysHeld.insert(daysAgo);
            keep[size_t(i)] = true;
        }
        const qint64 weeksAgo = weekStart(taken.at(i).date()).daysTo(weekStart(today)) / 7;
        if (weeksAgo < kWeeks && !weeksHeld.contains(weeksAgo)) {
            weeksHeld.insert(weeksAgo);
            keep[size_t(i)] = true;
        }
    }
    return keep;
}
}
