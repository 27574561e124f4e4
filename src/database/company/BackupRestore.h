#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// The backups of a company file as the restore window shows them, and putting one in the
// file's place.
namespace BackupRestore {

struct Backup
{
    QString path;
    QDateTime taken;
    QString reason;          // as in the name ("opened", "purge", ...)
    qint64 size = 0;         // bytes
    bool readable = false;   // its invoices could be counted
    qint64 invoices = 0;
    QVariant lastInvoice;    // the highest invoice number; null when it holds none
};

// The backups of `companyPath`, newest first, each read (read-only) for its invoices.
QList<Backup> list(const QString& companyPath);
// The newest backup that passes the engine's quick check, when there is one.
std::optional<Backup> newestGood(const QString& companyPath);

// Puts the copy `backup` in the place of the closed company file `companyPath`: copied to a
// temporary file beside it, written to the disk, then renamed over it in one step, so the
// company file is at every moment either the old one or the whole copy. The old file's
// journal goes with it. Throws AppError; the company file is then as it was.
void putInPlace(const QString& backup, const QString& companyPath);
// The two steps of it: the copy written beside the company file (with the file's rights),
// its path returned; then put in the file's place. Each throws AppError, the company file
// then as it was (a staged copy that could not take its place is removed).
QString stage(const QString& backup, const QString& companyPath);
void swapIn(const QString& staged, const QString& companyPath);
}
