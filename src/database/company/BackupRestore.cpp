/*
 * Finds a company's backups and puts one back in place of the company file. list scans the backup
 * folder for names CompanyBackups::parseName accepts. It reads each file's invoice count and
 * highest invoice number and orders the files newest first. newestGood returns the first readable
 * one that passes SQLite's quick check. Restoring takes two steps in order: stage copies the
 * backup to a synced file beside the company file, then swapIn renames it over the company file.
 * putInPlace runs both.
 */
#include "BackupRestore.h"
#include "CompanyBackups.h"
#include "platform/AppError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <numeric>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {
// A read-only SQLite handle that closes itself. When opening fails, db is null, and every row()
// call gives an empty list.
struct ReadOnly
{
    explicit ReadOnly(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // sqlite3_open_v2 can hand back a handle even on failure, so it is closed before being
            // forgotten.
            sqlite3_close(db);
            db = nullptr;
        }
    }
    ~ReadOnly() { sqlite3_close(db); }
    // The first row's columns of `sql`; empty when it fails or gives no row.
    QVariantList row(const char* sql) const
    {
        QVariantList values;
        sqlite3_stmt* st = nullptr;
        // Only the first row is read. A missing table or a failed prepare leaves values empty
        // rather than throwing.
        if (db && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL: values << QVariant(); break;
                case SQLITE_INTEGER: values << QVariant(qlonglong(sqlite3_column_int64(st, i))); break;
                case SQLITE_FLOAT: values << QVariant(sqlite3_column_double(st, i)); break;
                // Text and blob columns alike are read as UTF-8 text.
                default: values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                }
            }
        }
        sqlite3_finalize(st);
        return values;
    }
    sqlite3* db = nullptr;
};

void readFacts(BackupRestore::Backup& b)
{
    const ReadOnly file(b.path);
    const QVariantList r = file.row("SELECT COUNT(*), MAX(InvoiceNumber) FROM Invoices");
    // Two values come back only when the file opened and has an Invoices table. lastInvoice is a
    // null QVariant when that table has no rows.
    b.readable = r.size() == 2;
    if (b.readable) {
        b.invoices = r.at(0).toLongLong();
        b.lastInvoice = r.at(1);
    }
}

int syncedClose(int fd)
{
    // The descriptor is always closed. The result is fsync's when close succeeds, and -1 when
    // close fails.
    const int rc = ::fsync(fd);
    return ::close(fd) == 0 ? rc : -1;
}
}

namespace BackupRestore {

QList<Backup> list(const QString& companyPath)
{
    const QDir dir(CompanyBackups::folderFor(companyPath));
    QList<Backup> found;
    QList<int> numbers;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.tvl")}, QDir::Files)) {
        Backup b;
        int n = 1;
        if (!CompanyBackups::parseName(info.fileName(), &b.taken, &n, &b.reason))
            continue;
        b.path = info.absoluteFilePath();
        b.size = info.size();
        readFacts(b);
        found << b;
        numbers << n;
    }
    QList<qsizetype> order(found.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Sorts indices rather than backups so numbers stays aligned with found. Later taken times
    // come first, and equal times are ordered by the higher name number first; a name without one
    // counts as 1.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return found.at(a).taken != found.at(b).taken ? found.at(a).taken > found.at(b).taken
                                                      : numbers.at(a) > numbers.at(b);
    });
    QList<Backup> newestFirst;
    for (qsizetype i : order)
        newestFirst << found.at(i);
    return newestFirst;
}

std::optional<Backup> newestGood(const QString& companyPath)
{
    for (const Backup& b : list(companyPath)) {
        if (!b.readable)
            continue;
        const ReadOnly file(b.path);
        // quick_check(1) stops after one problem. A sound file gives the single row "ok".
        const QVariantList r = file.row("PRAGMA quick_check(1)");
        if (!r.isEmpty() && r.at(0).toString() == QLatin1String("ok"))
            return b;
    }
    return std::nullopt;
}

QString stage(const QString& backup, const QString& companyPath)
{
    const QString shown = QDir::toNativeSeparators(companyPath);
    const QString temporary = companyPath + QStringLiteral(".restoring");
    QFile source(backup);
    if (!source.open(QIODevice::ReadOnly))
        throw AppError(53, QStringLiteral("Nothing was restored: the backup %1 cannot be read (%2).")
                               .arg(QDir::toNativeSeparators(backup), source.errorString()));
    QFile::remove(temporary);
    const QByteArray tempName = QFile::encodeName(temporary);
    // Any earlier leftover was removed just above, so O_EXCL fails if something else has created
    // the file since. Mode 0600 keeps it private until the company file's permissions are copied
    // over.
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw AppError(75, QStringLiteral("Nothing was restored: no file can be written beside %1.").arg(shown));
    bool ok = true;
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFile::NoError)
            ok = false;
        // write may take only part of a chunk, so the loop resumes from done. A write that returns
        // 0 or less stops the copy.
        for (qsizetype done = 0; ok && done < chunk.size();) {
            const ssize_t n = ::write(fd, chunk.constData() + done, size_t(chunk.size() - done));
            ok = n > 0;
            done += n > 0 ? n : 0;
        }
    }
    // The copy is synced and closed before ok is trusted, so a later rename never exposes unsynced
    // data.
    ok = syncedClose(fd) == 0 && ok;
    if (!ok) {
        QFile::remove(temporary);
        throw AppError(61, QStringLiteral("Nothing was restored: the copy beside %1 could not be written (is the disk "
                                          "full?).").arg(shown));
    }
    // The company file keeps the rights it had.
    if (QFileInfo::exists(companyPath))
        QFile::setPermissions(temporary, QFile::permissions(companyPath));
    return temporary;
}

void swapIn(const QString& staged, const QString& companyPath)
{
    // A journal left beside the old file belongs to the old file: it must not be played into
    // the copy.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(companyPath + QLatin1String(suffix));
    // The staged file sits in the same folder, so rename replaces the company file in one step. On
    // failure, the company file is left unchanged.
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(companyPath).constData()) != 0) {
        QFile::remove(staged);
        throw AppError(75, QStringLiteral("Nothing was restored: the copy could not take the place of %1.")
                               .arg(QDir::toNativeSeparators(companyPath)));
    }
    // Syncing the folder makes the rename itself survive a crash. If the folder cannot be opened,
    // this step is skipped.
    const int folder = ::open(QFile::encodeName(QFileInfo(companyPath).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
        syncedClose(folder);
}

void putInPlace(const QString& backup, const QString& companyPath) { swapIn(stage(backup, companyPath), companyPath); }
}
