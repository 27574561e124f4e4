/*
 * Counts the rows a SELECT returns by opening it as a read-only snapshot. Any failure is reported
 * and gives -1 instead of a count.
 */
#include "RecordCount.h"
#include "database/company/CompanyDatabase.h"
#include "database/DbError.h"
#include "shell/Errors.h"

qint64 RecordCount(const QString& sql, const QVariantList& params)
{
    try {
        auto rs = CompanyDatabase::openDb().OpenRecordset(sql, dbOpenSnapshot, dbReadOnly, params);
        qint64 count = 0;
        // Both Bof and Eof at once mean an empty result, so the count stays 0 without moving.
        // Otherwise the count is read at the last row.
        if (!(rs->Bof() && rs->Eof())) {
            rs->MoveLast();
            count = rs->RecordCount();
        }
        rs->Close();
        return count;
    } catch (...) {
        const ErrInfo err = currentError();
        ErrorReport(QString::number(err.number) + QLatin1Char(' ') + err.description, QStringLiteral("RecordCount"),
                    0, QStringLiteral("CUS014"));
        return -1;
    }
}
