#include "CompanyBackups.h"
#include "BackupRetention.h"
#include "database/Database.h"
#include "database/PgEngine.h"
#include "platform/AppError.h"
#include "platform/AppInfo.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr auto kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
const QString kStamp = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString kPart = QStringLiteral(".part");
const QString kOpened = QStringLiteral("opened");
const QString kClosed = QStringLiteral("closed");
// The error number of a backup that failed for the company file's own fault (damaged, not a
// company file, held by another program): the work that follows meets the same fault and
// tells it in its own words, so the backup says nothing of it.
constexpr long kSourceFault = 11;

bool sourceFault(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return true;
    default:
        return false;
    }
}

bool g_automatic = false;
bool g_told = false;
CompanyBackups::Teller g_teller;
std::function<QDateTime()> g_clock;
// This connection's count of changes when the company was opened or last backed up.
QHash<sqlite3*, sqlite3_int64> g_changesAtBackup;

// Checks still running, and what they found wrong, for the main thread to tell.
struct Checks
{
    std::vector<std::thread> threads;
    std::mutex failedMutex;
    QStringList failed;
    // Folders' files are renamed and removed by one thread at a time.
    std::mutex filesMutex;
    ~Checks()
    {
        for (std::thread& t : threads)
            t.join();
    }
};
Checks& checks()
{
    static Checks c;
    return c;
}

QString slug(const QString& reason)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    QString s = reason.toLower().replace(other, QStringLiteral("-"));
    while (s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('-')))
        s.chop(1);
    return s.left(40);
}

QString failureText(const QString& company, const QString& why)
{
    return QStringLiteral("A backup of %1 could not be written: %2\n\nYour work goes on without it. Backups go to %3; "
                          "another folder can be chosen in Company Details, on the Backups tab.")
        .arg(QDir::toNativeSeparators(company), why, QDir::toNativeSeparators(CompanyBackups::rootFolder()));
}

void deliver()
{
    QStringList failed;
    {
        std::lock_guard lock(checks().failedMutex);
        failed.swap(checks().failed);
    }
    for (const QString& message : std::as_const(failed)) {
        if (g_told)
            return;
        g_told = true;
        if (g_teller)
            g_teller(message);
        else
            qWarning("%s", qPrintable(message));
    }
}

void recordFailure(const QString& message)
{
    std::lock_guard lock(checks().failedMutex);
    checks().failed << message;
}

// Made when missing and kept to the owner; a folder the user chose is left as it is.
void makeFolder(const QString& folder, const QString& root)
{
    const bool ours = root == CompanyBackups::defaultRoot();
    if (!QDir().mkpath(folder))
        throw AppError(75, QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
    if (ours)
        QFile::setPermissions(root, kOwnerFolder);
    QFile::setPermissions(folder, kOwnerFolder);
    if (!QFileInfo(folder).isWritable())
        throw AppError(75, QStringLiteral("the folder %1 cannot be written").arg(QDir::toNativeSeparators(folder)));
}

bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString pragmaText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    QString text;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
    sqlite3_finalize(st);
    return text;
}

// A file this program holds alone (exclusive locking) with a rollback journal is, between
// transactions, whole on the disk as it stands: then it is copied as it lies, at the speed
// of a file copy, read through the connection's own file handle (a descriptor of our own
// would drop the connection's locks when closed). False, with nothing written, when it is
// not so: a transaction open, a write-ahead log, a file opened by name with no lock kept.
// Throws AppError when the copy cannot be written.
bool copyAsItLies(sqlite3* source, const QString& part)
{
    if (sqlite3_txn_state(source, "main") != SQLITE_TXN_NONE || pragmaText(source, "PRAGMA main.journal_mode") == QLatin1String("wal")
        || pragmaText(source, "PRAGMA main.locking_mode") != QLatin1String("exclusive"))
        return false;
    // A read in exclusive locking mode keeps the file's shared lock: no one else writes it.
    if (pragmaText(source, "SELECT 'ok' FROM sqlite_schema LIMIT 1") != QLatin1String("ok"))
        return false;
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods
        || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return false;
    const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw AppError(75, QStringLiteral("%1 cannot be made").arg(QDir::toNativeSeparators(part)));
    constexpr int kChunk = 4 << 20;
    std::vector<char> buffer(kChunk);
    QString why;
    for (sqlite3_int64 at = 0; at < size && why.isEmpty();) {
        const int n = int(std::min<sqlite3_int64>(kChunk, size - at));
        const int rc = file->pMethods->xRead(file, buffer.data(), n, at);
        if (rc != SQLITE_OK) {
            why = QString::fromUtf8(sqlite3_errstr(rc));
            break;
        }
        for (int done = 0; done < n && why.isEmpty();) {
            const ssize_t w = ::write(fd, buffer.data() + done, size_t(n - done));
            if (w <= 0)
                why = QString::fromLocal8Bit(strerror(errno));
            done += w > 0 ? int(w) : 0;
        }
        at += n;
    }
    if (::close(fd) != 0 && why.isEmpty())
        why = QString::fromLocal8Bit(strerror(errno));
    if (!why.isEmpty()) {
        QFile::remove(part);
        throw AppError(75, why);
    }
    return true;
}

// The copy of `source` into the new file `part`, made the owner's alone before a page of it
// is written: as it lies when copyAsItLies can, else by SQLite's online backup. Throws
// AppError; `part` is then removed.
void copyInto(sqlite3* source, const QString& part)
{
    if (copyAsItLies(source, part))
        return;
    QFile::remove(part);
    {
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(kOwnerOnly))
            throw AppError(75, QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(part), f.errorString()));
    }
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(part).constData(), &dest, SQLITE_OPEN_READWRITE, nullptr);
    // No journal: a copy cut off is only a ".part" file, never taken for a backup.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        if (sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main")) {
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        } else {
            rc = sqlite3_errcode(dest);
        }
    }
    const QString why = QString::fromUtf8(rc == SQLITE_OK ? "" : dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc));
    sqlite3_close(dest);
    if (rc != SQLITE_OK) {
        QFile::remove(part);
        throw AppError(sourceFault(rc) ? kSourceFault : 75, why);
    }
}

// Empty when the engine's integrity check finds the copy sound; otherwise what it found.
QString problemsOf(const QString& path)
{
    sqlite3* db = nullptr;
    QString problem;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        problem = QString::fromUtf8(db ? sqlite3_errmsg(db) : "it cannot be opened");
    } else {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr) != SQLITE_OK)
            problem = QString::fromUtf8(sqlite3_errmsg(db));
        else if (sqlite3_step(st) != SQLITE_ROW)
            problem = QString::fromUtf8(sqlite3_errmsg(db));
        else if (const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0)); qstrcmp(text, "ok") != 0)
            problem = QString::fromUtf8(text);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return problem;
}

// Removes the backups of `folder` that the rule no longer keeps.
void prune(const QString& folder, const QDateTime& now)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.tvl")}, QDir::Files);
    QStringList backups;
    QList<QDateTime> taken;
    for (const QString& name : names) {
        QDateTime when;
        if (CompanyBackups::parseName(name, &when, nullptr, nullptr)) {
            backups << name;
            taken << when;
        }
    }
    const std::vector<bool> keep = BackupRetention::kept(taken, now);
    for (qsizetype i = 0; i < backups.size(); ++i) {
        if (!keep[size_t(i)])
            QFile::remove(dir.filePath(backups.at(i)));
    }
}

// The copy checked, then given its name and the folder pruned. Throws AppError.
void settle(const QString& part, const QString& target, const QDateTime& now)
{
    const QString problem = problemsOf(part);
    if (!problem.isEmpty()) {
        QFile::remove(part);
        throw AppError(kSourceFault, QStringLiteral("the copy did not pass the integrity check (%1)").arg(problem));
    }
    if (!syncPath(part, false)) {
        QFile::remove(part);
        throw AppError(75, QStringLiteral("the copy could not be written to the disk"));
    }
    std::lock_guard lock(checks().filesMutex);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw AppError(75, QStringLiteral("the copy cannot be named %1").arg(QDir::toNativeSeparators(target)));
    }
    const QString folder = QFileInfo(target).absolutePath();
    syncPath(folder, true);
    prune(folder, now);
}

// A name no backup of the folder has, nor one still being checked: backups taken in one
// second are numbered, whatever their reasons, so they sort in the order taken.
QString freshTarget(const QString& folder, const QDateTime& when, const QString& reason)
{
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString name = CompanyBackups::fileName(when, n, reason);
        const QString stamp = name.left(name.lastIndexOf(QLatin1Char('_')) + 1);
        if (dir.entryList({stamp + QStringLiteral("*.tvl"), stamp + QStringLiteral("*.tvl.part")}, QDir::Files).isEmpty())
            return dir.filePath(name);
    }
}

// Takes one backup of the open connection `source` of the file `company`; its path. With
// `checkNow` the check runs before it returns, otherwise on a thread of its own. Throws
// AppError for what fails while the caller waits.
QString take(sqlite3* source, const QString& company, const QString& reason, bool checkNow)
{
    const QString root = CompanyBackups::rootFolder();
    const QString folder = CompanyBackups::folderFor(company);
    makeFolder(folder, root);
    const QDateTime when = CompanyBackups::now();
    const QString target = freshTarget(folder, when, reason);
    const QString part = target + kPart;
    copyInto(source, part);
    g_changesAtBackup.insert(source, sqlite3_total_changes64(source));
    if (checkNow) {
        settle(part, target, when);
        return target;
    }
    checks().threads.emplace_back([part, target, when, company] {
        try {
            settle(part, target, when);
        } catch (const AppError& e) {
            if (e.number() == kSourceFault)
                return;
            recordFailure(failureText(company, e.description()));
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [] { deliver(); }, Qt::QueuedConnection);
        }
    });
    return target;
}

bool fileCompany(const Database& db) { return !db.onServer() && db.handle(); }

void takeTelling(sqlite3* source, const QString& company, const QString& reason)
{
    try {
        take(source, company, reason, false);
    } catch (const AppError& e) {
        if (e.number() != kSourceFault)
            recordFailure(failureText(company, e.description()));
        deliver();
    }
}

bool openedToday(const QString& company)
{
    const QDir dir(CompanyBackups::folderFor(company));
    const QDate today = CompanyBackups::now().date();
    for (const QString& name : dir.entryList({QStringLiteral("*.tvl"), QStringLiteral("*.tvl.part")}, QDir::Files)) {
        QDateTime when;
        QString reason;
        if (CompanyBackups::parseName(QString(name).remove(kPart), &when, nullptr, &reason) && reason == kOpened
            && when.date() == today)
            return true;
    }
    return false;
}
}

namespace CompanyBackups {

void takeBefore(Database& db, const QString& reason)
{
    if (fileCompany(db))
        takeTelling(db.handle(), db.path(), slug(reason));
}

void takeBefore(const QString& path, const QString& reason)
{
    if (PgConnection::isServerName(path))
        return;
    // A file that cannot be opened is the work's to tell of, as it cannot open it either.
    sqlite3* source = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // Checked at once: the work on the file starts as soon as this returns.
        try {
            take(source, QFileInfo(path).absoluteFilePath(), slug(reason), true);
        } catch (const AppError& e) {
            if (e.number() != kSourceFault)
                recordFailure(failureText(path, e.description()));
            deliver();
        }
        g_changesAtBackup.remove(source);
    }
    sqlite3_close(source);
}

void takeAtOpen(Database& db)
{
    if (!g_automatic || !fileCompany(db))
        return;
    g_changesAtBackup.insert(db.handle(), sqlite3_total_changes64(db.handle()));
    if (!openedToday(db.path()))
        takeTelling(db.handle(), db.path(), kOpened);
}

void takeAtClose(Database& db)
{
    if (!fileCompany(db))
        return;
    // The handle may be another connection's next time.
    const sqlite3_int64 before = g_changesAtBackup.take(db.handle());
    if (g_automatic && !db.damaged() && sqlite3_total_changes64(db.handle()) != before)
        takeTelling(db.handle(), db.path(), kClosed);
}

void setAutomatic(bool on) { g_automatic = on; }

QString takeNow(Database& db, const QString& reason)
{
    if (!fileCompany(db))
        throw AppError(5, QStringLiteral("A company on a server is backed up on the server."));
    try {
        return take(db.handle(), db.path(), slug(reason), true);
    } catch (const AppError& e) {
        throw AppError(e.number(), QStringLiteral("A backup of %1 could not be written: %2")
                                       .arg(QDir::toNativeSeparators(db.path()), e.description()));
    }
}

QString defaultRoot()
{
    // The same folder for Tavrel and Brimlet: the data folder named after the product.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(AppInfo::productName() + QStringLiteral("/backups"));
}

namespace {
// Kept in the product's own settings, which Brimlet reads too.
QSettings productSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, AppInfo::productName(), AppInfo::productName());
}
const QString kFolderKey = QStringLiteral("settings/backupfolder");
}

QString chosenRoot() { return productSettings().value(kFolderKey).toString().trimmed(); }

void setChosenRoot(const QString& folder)
{
    QSettings s = productSettings();
    if (folder.trimmed().isEmpty())
        s.remove(kFolderKey);
    else
        s.setValue(kFolderKey, QDir::cleanPath(folder.trimmed()));
    s.sync();
}

QString rootFolder()
{
    const QString chosen = chosenRoot();
    return chosen.isEmpty() ? defaultRoot() : chosen;
}

QString folderFor(const QString& companyPath)
{
    const QFileInfo info(companyPath);
    const QString full = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(full.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    return QDir(rootFolder()).filePath(info.completeBaseName() + QLatin1Char('-') + QString::fromLatin1(hash));
}

QString fileName(const QDateTime& taken, int n, const QString& reason)
{
    const QString number = n > 1 ? QStringLiteral(".%1").arg(n) : QString();
    return taken.toString(kStamp) + number + QLatin1Char('_') + slug(reason) + QStringLiteral(".tvl");
}

bool parseName(const QString& name, QDateTime* taken, int* n, QString* reason)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)(?:\.(\d+))?_([a-z0-9-]*)\.tvl$)"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return false;
    const QDateTime when = QDateTime::fromString(m.captured(1), kStamp);
    if (!when.isValid())
        return false;
    if (taken)
        *taken = when;
    if (n)
        *n = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    if (reason)
        *reason = m.captured(3);
    return true;
}

QString reasonText(const QString& reason)
{
    if (reason == kOpened)
        return QStringLiteral("when opened");
    if (reason == kClosed)
        return QStringLiteral("when closed after changes");
    return QStringLiteral("before ") + QString(reason).replace(QLatin1Char('-'), QLatin1Char(' '));
}

void setTeller(Teller teller) { g_teller = std::move(teller); }
void resetTold() { g_told = false; }

void setClock(std::function<QDateTime()> clock) { g_clock = std::move(clock); }
QDateTime now() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }

void waitUntilChecked()
{
    std::vector<std::thread> running;
    running.swap(checks().threads);
    for (std::thread& t : running)
        t.join();
    deliver();
}
}
