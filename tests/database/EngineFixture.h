#pragma once
// Helpers for the engine tests: each test class makes one new company database with the
// engine itself and works on copies of it.
#include "database/Database.h"
#include "database/DbError.h"
#include "database/PasswordVerifier.h"
#include "database/Recordset.h"
#include "database/Schema.h"
#include <QFile>
#include <QString>
#include <QVariant>

namespace EngineFixture {

inline QString connectString(const QString& password = PasswordVerifier::defaultPassword())
{
    return QStringLiteral(";pwd=") + password;
}

// The number of the DbError `f` throws; 0 when it throws none.
template <typename F>
long errorOf(F&& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e.number();
    }
    return 0;
}

inline qlonglong scalar(Database& db, const QString& sql, const QVariantList& params = {})
{
    auto rs = db.OpenRecordset(sql, dbOpenSnapshot, 0, params);
    return rs->Field(0).toLongLong();
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes, qint64 at = 0)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(at))
        return false;
    return f.write(bytes) == bytes.size();
}

}
