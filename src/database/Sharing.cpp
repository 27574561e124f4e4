// What a database does for several programs in one company: who is in, work done alone,
// row versions, locked reads. The engines do the work; this file words it for the user.
#include "Database.h"
#include "DbError.h"
#include "Engine.h"
#include <QLocale>

namespace {

// QLocale::c() keeps the time as a 24-hour HH:mm in every locale, for example 14:05. Only a date
// other than today adds the user's locale short date in front of it.
QString timeOf(const QDateTime& at)
{
    const QString time = QLocale::c().toString(at.time(), QStringLiteral("HH:mm"));
    if (at.date() == QDate::currentDate())
        return time;
    return QLocale().toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
}

// With no host, only the user name shows. Otherwise the result reads as the user, then " on host
// ", then the host.
QString whoOf(const QString& user, const QString& host)
{
    return host.isEmpty() ? user : QStringLiteral("%1 on host %2").arg(user, host);
}

}

QList<Engine::Session> Database::Sessions() { return connection().sessions(); }

// An empty session list yields the one-program sentence. Otherwise each session gets one line
// under a heading, and the caller's own session ends with " (you)".
QString Database::SessionsText()
{
    Engine::Connection& conn = connection();
    const QList<Engine::Session> in = conn.sessions();
    if (in.isEmpty())
        return QStringLiteral("Only you have %1 open: a company file is open in one program at a time.")
            .arg(conn.displayName());
    QStringList lines{QStringLiteral("Working in %1 now:").arg(conn.displayName())};
    for (const Engine::Session& s : in)
        lines << QStringLiteral("%1 since %2%3")
                     .arg(whoOf(s.user, s.host), timeOf(s.since), s.self ? QStringLiteral(" (you)") : QString());
    return lines.join(QLatin1Char('\n'));
}

// Returns quietly once the engine grants sole use. When refused, it names every session other than
// this program's and throws OthersIn. If no other session is listed even then, the message puts
// the refusal down to a program opening or closing the company.
void Database::TakeAlone(const QString& work)
{
    Engine::Connection& conn = connection();
    if (conn.takeAlone())
        return;
    QStringList others;
    for (const Engine::Session& s : conn.sessions())
        if (!s.self)
            others << QStringLiteral("%1 since %2").arg(whoOf(s.user, s.host), timeOf(s.since));
    throw DbError(DbErr::OthersIn,
                  QStringLiteral("Cannot %1 while others have the company %2 open: %3. Ask them to close it, then try "
                                 "again.")
                      .arg(work, conn.displayName(),
                           others.isEmpty() ? QStringLiteral("a program that is just opening or closing it")
                                            : others.join(QStringLiteral(", "))));
}

void Database::LeaveAlone() { connection().leaveAlone(); }

qint64 Database::RowVersion(const QString& table, qint64 key) { return connection().lastChange(table, key, false).version; }

// Passes true to lastChange, as RowChangedByOthers does, where RowVersion passes false. Throws
// RowChanged only when the recorded version differs from the one the caller holds and the change
// was not this program's.
void Database::RequireRowVersion(const QString& table, qint64 key, qint64 version, const QString& record)
{
    const Engine::RowChange change = connection().lastChange(table, key, true);
    // This program's own windows share one record as they do in a file.
    if (change.version == version || change.ours)
        return;
    throw DbError(DbErr::RowChanged, changeText(change, record));
}

// Returns false and leaves *message untouched unless another program changed the row. When it
// returns true, message must point to a string.
bool Database::RowChangedByOthers(const QString& table, qint64 key, const QString& record, QString* message)
{
    const Engine::RowChange change = connection().lastChange(table, key, true);
    // Nobody else changed it since the company recorded changes.
    if (change.ours || change.version == 0)
        return false;
    *message = changeText(change, record);
    return true;
}

// A deleted row asks the user to close the window. A changed row asks them to reopen it. Both name
// who made the change and when, through whoOf and timeOf.
QString Database::changeText(const Engine::RowChange& change, const QString& record)
{
    if (change.deleted)
        return QStringLiteral("%1 was deleted by %2 at %3, so your changes cannot be saved. Close the window.")
            .arg(record, whoOf(change.user, change.host), timeOf(change.at));
    return QStringLiteral("%1 was changed by %2 at %3. Close the window and open it again to see the change.")
        .arg(record, whoOf(change.user, change.host), timeOf(change.at));
}

int Database::NoticeSocket() { return connection().noticeSocket(); }

QStringList Database::TakeNotices() { return connection().takeNotices(); }

void Database::SetNoticeHook(std::function<void()> hook) { connection().setNoticeHook(std::move(hook)); }

QVariantList Database::LockRow(const QString& sql, const QVariantList& params)
{
    return connection().lockedRow(sql, params);
}
