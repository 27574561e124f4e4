/*
 * Makes the backup copy behind DatabaseBackup::copyTo. Both paths write into "<target>.part" and
 * only rename it to the target when the copy succeeded. A server company goes through CompanyCopy,
 * while a local file uses SQLite's backup API. Every failure removes the partial file and throws
 * DbError.
 */
#include "DatabaseBackup.h"
#include "database/CompanyCopy.h"
#include "database/Database.h"
#include "database/DbError.h"
#include "database/PasswordVerifier.h"
#include "platform/AppError.h"
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace DatabaseBackup {

void copyTo(Database& db, const QString& target)
{
    const QString temporary = target + QStringLiteral(".part");
    // Starts from no partial file, so nothing left by an earlier failed attempt gets mixed into
    // this copy.
    QFile::remove(temporary);
    if (db.onServer()) {
        // A server company is backed up as a company file, checked row by row like any copy.
        try {
            CompanyCopy::copyFrom(db, temporary, PasswordVerifier::databasePassword());
        } catch (const AppError& e) {
            QFile::remove(temporary);
            throw DbError(e.number(), QStringLiteral("The backup copy %1 could not be written: %2").arg(target, e.description()));
        }
        // QFile::rename does not overwrite, so an existing file at `target` makes the backup fail
        // here.
        if (!QFile::rename(temporary, target)) {
            QFile::remove(temporary);
            throw DbError(SQLITE_CANTOPEN, QStringLiteral("The backup copy cannot be named %1.").arg(target));
        }
        return;
    }
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString failure;
    if (rc == SQLITE_OK) {
        if (sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db.handle(), "main")) {
            // A step count of -1 copies every page in one pass.
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            // The result of finish is used only when the step itself reached SQLITE_DONE;
            // otherwise the step's own error code is kept.
            if (rc == SQLITE_DONE)
                rc = finished;
        } else {
            rc = sqlite3_errcode(dest);
        }
    }
    if (rc != SQLITE_OK)
        failure = QString::fromUtf8(dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc));
    sqlite3_close(dest);
    if (rc == SQLITE_OK && !QFile::rename(temporary, target)) {
        rc = SQLITE_CANTOPEN;
        failure = QStringLiteral("The backup copy cannot be named %1.").arg(target);
    }
    if (rc != SQLITE_OK) {
        QFile::remove(temporary);
        // The mask reduces an extended SQLite result code to its primary code.
        throw DbError(rc & 0xff, QStringLiteral("The backup copy %1 could not be written: %2").arg(target, failure));
    }
}
}
