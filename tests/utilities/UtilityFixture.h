#pragma once
// Helpers for the Brimlet tests: looking at company database files from outside the engine,
// damaging them, and holding them from a second process.
#include "database/CompanyCopy.h"
#include "database/Database.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "database/Schema.h"
#include "database/Workspace.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <cmath>
#include <sqlite3.h>

namespace UtilityFixture {

// What Brimlet run as a program did: its exit status (-1 when it did not end normally)
// and what it printed.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// Brimlet as a cron job starts it: no display, its own settings under `dir`, in `dir`.
inline Run runBrimlet(const QString& dir, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(dir).filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Brimlet")), args);
    Run r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Every table's rows and checksum of the company `name` (a file or a server address).
inline QList<CompanyCopy::TableSum> sumsOf(const QString& name)
{
    auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QString(), QString());
    auto db = ws->OpenDatabase(name, false, !PgConnection::isServerName(name),
                               QStringLiteral(";pwd=") + PasswordVerifier::databasePassword());
    return CompanyCopy::sums(*db);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray fileHash(const QString& path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256);
}

inline bool writeBytes(const QString& path, const QByteArray& bytes, qint64 at)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
}

inline QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// One raw read-only connection, for looking at a file the way another tool would.
class RawDb
{
public:
    explicit RawDb(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    explicit operator bool() const { return m_db != nullptr; }

    // Every row of the query, each value tagged with its type so 1, 1.0 and '1' differ.
    // Returns false when the query fails.
    bool rows(const QString& sql, QStringList& out, const QVariantList& params = {}) const
    {
        out.clear();
        if (!m_db)
            return false;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return false;
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray text = params.at(i).toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: row << QStringLiteral("i:%1").arg(sqlite3_column_int64(stmt, c)); break;
                case SQLITE_FLOAT: row << QStringLiteral("r:%1").arg(sqlite3_column_double(stmt, c), 0, 'g', 17); break;
                case SQLITE_TEXT:
                    row << QStringLiteral("t:") + QString::fromUtf8(
                               reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c));
                    break;
                case SQLITE_BLOB:
                    row << QStringLiteral("b:") + QString::fromLatin1(
                               QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                          sqlite3_column_bytes(stmt, c)).toHex());
                    break;
                default: row << QStringLiteral("null"); break;
                }
            }
            out << row.join(QLatin1Char('|'));
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    }

    qint64 number(const QString& sql, const QVariantList& params = {}) const
    {
        QStringList out;
        if (!rows(sql, out, params) || out.isEmpty())
            return -1;
        return out.first().mid(2).toLongLong();
    }

private:
    sqlite3* m_db = nullptr;
};

inline QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Every row of every company table (and the bookkeeping rows), keyed by table, in rowid
// order. A table that cannot be read shows as "<unreadable>".
inline QMap<QString, QStringList> dump(const QString& path)
{
    RawDb db(path);
    QMap<QString, QStringList> all;
    QStringList tables = Schema::tables();
    tables << QLatin1String(Schema::kMetaTable);
    for (const QString& table : tables) {
        QStringList rows;
        if (!db.rows(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(quoted(table)), rows))
            rows = QStringList{QStringLiteral("<unreadable>")};
        all.insert(table, rows);
    }
    return all;
}

// The rows of every company table that plain reads return, as another tool reading the
// file would see them: a scan up to the first damage it meets, then each key the table's
// indexes list that the scan did not reach, read on its own. Where damage to the table's definition has
// made its key an ordinary column, that column reads NULL; it stands for the row's key.
// Where it has split a column in two, the rows read one value more than they hold: a NULL
// past the columns of a company table, which is left out.
inline QMap<QString, QStringList> plainRead(const QString& path)
{
    RawDb db(path);
    sqlite3* layout = nullptr;
    sqlite3_open(":memory:", &layout);
    sqlite3_exec(layout, Schema::sql().toUtf8().constData(), nullptr, nullptr, nullptr);
    QMap<QString, QStringList> all;
    for (const QString& table : Schema::tables()) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(layout, QStringLiteral("SELECT * FROM %1").arg(quoted(table)).toUtf8().constData(), -1,
                           &stmt, nullptr);
        const int width = 1 + sqlite3_column_count(stmt);
        sqlite3_finalize(stmt);
        QStringList rows;
        db.rows(QStringLiteral("SELECT rowid, * FROM %1 NOT INDEXED").arg(quoted(table)), rows);
        QSet<QString> seen;
        for (const QString& row : std::as_const(rows))
            seen.insert(row.section(QLatin1Char('|'), 0, 0));
        QStringList indexes;
        db.rows(QStringLiteral("SELECT name FROM pragma_index_list(?)"), indexes, {table});
        for (const QString& index : std::as_const(indexes)) {
            QStringList keys;
            db.rows(QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2").arg(quoted(table), quoted(index.mid(2))), keys);
            for (const QString& key : std::as_const(keys)) {
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                QStringList one;
                db.rows(QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid = ?").arg(quoted(table)), one,
                        {key.mid(2).toLongLong()});
                rows << one;
            }
        }
        for (QString& row : rows) {
            QStringList values = row.split(QLatin1Char('|'));
            while (values.size() > width && values.last() == QLatin1String("null"))
                values.removeLast();
            row = values.join(QLatin1Char('|'));
        }
        if (table != QLatin1String("Company Details")) {
            for (QString& row : rows) {
                QStringList values = row.split(QLatin1Char('|'));
                if (values.size() > 1 && values.at(1) == QLatin1String("null")) {
                    values[1] = values.at(0);
                    row = values.join(QLatin1Char('|'));
                }
            }
        }
        all.insert(table, rows);
    }
    sqlite3_close(layout);
    return all;
}

// A row as its numbers mean: 2000 stored as a whole number and as a real are one value
// (which of the two a read gives depends on the column's declared type, which damage can
// change). Trailing NULLs hold nothing and are left out: a definition damaged into fewer
// columns reads fewer values than the rebuilt table has.
inline QString byValue(const QString& row)
{
    QStringList values = row.split(QLatin1Char('|'));
    while (values.size() > 1 && values.last() == QLatin1String("null"))
        values.removeLast();
    for (QString& v : values) {
        if (!v.startsWith(QLatin1String("r:")))
            continue;
        bool ok = false;
        const double d = v.mid(2).toDouble(&ok);
        if (ok && d == std::floor(d) && std::fabs(d) < 9.0e15)
            v = QStringLiteral("i:%1").arg(qint64(d));
    }
    return values.join(QLatin1Char('|'));
}

// The rows of `before` (a plain read) that the file at `path` no longer holds: neither in
// their table, value for value, nor kept aside under their table and key in the table of
// salvaged rows. A row read twice, value for value, is one row. As "table: row".
inline QStringList rowsLost(const QMap<QString, QStringList>& before, const QString& path)
{
    auto after = dump(path);
    for (QStringList& rows : after)
        for (QString& row : rows)
            row = byValue(row);
    RawDb db(path);
    QStringList gone;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QMap<QString, int> aside;  // key -> rows of the table kept aside under it
        QStringList keys;
        db.rows(QStringLiteral("SELECT RowKey FROM SalvagedRows WHERE TableName = ?"), keys, {it.key()});
        for (const QString& k : std::as_const(keys))
            ++aside[k];
        QStringList distinct = it.value();
        distinct.removeDuplicates();
        for (const QString& row : std::as_const(distinct)) {
            if (after.value(it.key()).contains(byValue(row)))
                continue;
            const QString key = row.section(QLatin1Char('|'), 0, 0);
            if (aside.value(key) > 0)
                --aside[key];
            else
                gone << it.key() + QStringLiteral(": ") + row;
        }
    }
    return gone;
}

struct LeafPage
{
    QString table;
    int page = 0;
    int rows = 0;
    int pageSize = 0;
};

// The first leaf page of the company table spread over the most pages: overwriting it
// loses exactly its rows and leaves the table's other pages readable.
inline LeafPage firstLeafOfLargestTable(const QString& path)
{
    RawDb db(path);
    LeafPage leaf;
    QStringList out;
    db.rows(QStringLiteral("SELECT d.name FROM dbstat d JOIN sqlite_schema s ON s.name = d.name AND s.type = 'table' "
                           "WHERE d.pagetype = 'leaf' GROUP BY d.name HAVING count(*) > 1 "
                           "ORDER BY count(*) DESC LIMIT 1"),
            out);
    if (out.isEmpty())
        return leaf;
    leaf.table = out.first().mid(2);
    db.rows(QStringLiteral("SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
                           "ORDER BY pageno LIMIT 1"),
            out, {leaf.table});
    if (out.isEmpty())
        return leaf;
    const QStringList cols = out.first().split(QLatin1Char('|'));
    leaf.page = cols.at(0).mid(2).toInt();
    leaf.rows = cols.at(1).mid(2).toInt();
    leaf.pageSize = int(db.number(QStringLiteral("PRAGMA page_size")));
    return leaf;
}

// Overwrites the whole page with a pattern, as a failing disk might.
inline bool overwritePage(const QString& path, const LeafPage& leaf)
{
    return leaf.page > 1
           && writeBytes(path, QByteArray(leaf.pageSize, char(0xA5)), qint64(leaf.page - 1) * leaf.pageSize);
}

// Gives the file free pages to win back: many rows added and deleted again.
inline void addAndDeleteRows(const QString& path)
{
    auto ws = Workspace::CreateWorkspace(QStringLiteral("t"), QStringLiteral("admin"), QString());
    auto db = ws->OpenDatabase(path, true, false, QStringLiteral(";pwd=") + PasswordVerifier::defaultPassword());
    db->Execute(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 3000) "
                               "INSERT INTO Addresses (contactname, AddressLine1) SELECT ?, ? FROM c"),
                {QStringLiteral("Temporary contact"), QStringLiteral("1 Nowhere Street")});
    db->Execute(QStringLiteral("DELETE FROM Addresses WHERE contactname = ?"), {QStringLiteral("Temporary contact")});
}

// True when a reader in this process is refused because another one holds the file.
inline bool lockedAgainstReaders(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_BUSY;
}

// The sqlite3 shell, a real second process, holding the file exclusively (as Tavrel does
// with an open company) until the object goes away.
class OtherProcessHold
{
public:
    explicit OtherProcessHold(const QString& path)
    {
        m_shell.start(QStringLiteral("/usr/bin/sqlite3"), {path});
        if (!m_shell.waitForStarted(30000))
            return;
        m_shell.write("PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\n");
        m_shell.waitForBytesWritten(30000);
        QElapsedTimer waited;
        waited.start();
        while (!lockedAgainstReaders(path) && waited.elapsed() < 30000)
            QThread::msleep(20);
        m_holding = lockedAgainstReaders(path);
    }
    ~OtherProcessHold()
    {
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(30000))
            m_shell.kill();
    }
    OtherProcessHold(const OtherProcessHold&) = delete;
    OtherProcessHold& operator=(const OtherProcessHold&) = delete;
    bool holding() const { return m_holding; }

private:
    QProcess m_shell;
    bool m_holding = false;
};

}
