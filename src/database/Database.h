#pragma once
#include "Workspace.h"
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;
class BackgroundCheck;
class Recordset;
namespace Engine {
class Connection;
struct Access;
struct Session;
struct RowChange;
}

// One open company database: a file, or a database on a server. SQL is written once for
// both engines with `?` parameters; every value is passed in `params` and bound, never
// written into the SQL text.
class Database : public std::enable_shared_from_this<Database>
{
public:
    ~Database();  // closes the file (and releases the exclusive lock)

    // Runs an INSERT, UPDATE, DELETE (or other non-query) statement. Throws DbError.
    void Execute(const QString& sql, const QVariantList& params = {});
    // Runs an INSERT into `table` and returns the new row's key. Throws DbError.
    qlonglong Insert(const QString& sql, const QVariantList& params, const QString& table);
    // Rows changed by the last Execute.
    long RecordsAffected() const;

    // Opens a record set on a SELECT statement, or on a table by name for dbOpenTable
    // ("Company Details" or "[Company Details]" both name that table).
    // options: 0 or dbReadOnly. Throws DbError (syntax errors, unknown table, ...).
    std::unique_ptr<Recordset> OpenRecordset(const QString& source, int type = dbOpenDynaset,
                                             int options = 0, const QVariantList& params = {});

    // Declared size of a text column: n of VARCHAR(n); 0 for a column without one.
    // Throws DbError(ItemNotFound) for an unknown table or column. Names are case-insensitive.
    int FieldSize(const QString& table, const QString& column);
    // Throws DbErr::textTooLong when `text` is longer than the column's declared size: the
    // last guard behind the boxes' limits for texts written by statements rather than
    // through a record set. Sizes are read once per file.
    void requireFits(const QString& table, const QString& column, const QString& text);

    // Name = value pairs: engine version, page size, page count, free pages, encoding,
    // journal mode, schema version, user version, and each TavrelMeta row except the
    // password verifier. A property that cannot be read has an empty value.
    // Names: "Engine version", "Page size", "Page count", "Free pages", "Encoding",
    // "Journal mode", "Schema version", "User version", then the TavrelMeta names.
    QList<QPair<QString, QString>> Properties();

    // Runs the engine's whole integrity check of the file on a thread of its own. A write
    // does not wait for it: the check stands aside while the file is written and starts
    // again from the beginning once the write (or the transaction it belongs to) is over.
    // When it finds damage the file is taken as damaged and refuses the next write.
    void checkInBackground();
    // True while that check has not ended.
    bool checking() const;
    // True once a statement on this file met damage (SQLITE_CORRUPT, SQLITE_NOTADB) or the
    // check found some. A damaged file takes no more writes.
    bool damaged() const;
    // Throws DbError when the file may not be written now: SQLITE_CORRUPT when it is
    // damaged, SaveHeld in the rare case that the check did not stand aside within a
    // second. Otherwise the check keeps off the file until writeEnded() finds it out of
    // every transaction.
    void requireWritable();
    // After a write, and at the end of each transaction: once the file is in none, the
    // check held for the writes starts again.
    void writeEnded();

    // One write: the file must be writable, and the check stands aside until it is over.
    class WriteScope
    {
    public:
        explicit WriteScope(Database& db) : m_db(db) { db.requireWritable(); }
        ~WriteScope() { m_db.writeEnded(); }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        Database& m_db;
    };

    // Several programs in one company (a server's; a file is held by one program alone).
    // Everyone who has the company open, this program included, longest in first.
    QList<Engine::Session> Sessions();
    // The same in words, one line each: "anna on host desk2 since 10:41 (you)".
    QString SessionsText();
    // Takes the company for this program alone for `work` ("compact", "purge paid invoices"):
    // throws DbError(OthersIn), naming who else is in, while another program has it open.
    // Nobody can open it until LeaveAlone(). Nothing to take for a file, held alone already.
    void TakeAlone(const QString& work);
    void LeaveAlone();
    // The version of a row as a window reads it, before it reads the row itself: a change
    // made in between then counts as made after, which refuses a save rather than losing one.
    qint64 RowVersion(const QString& table, qint64 key);
    // Inside the save's transaction: locks the row and throws DbError(RowChanged) when
    // another program changed or deleted it since `version` was read (a change this
    // program made last is its own, as in a file). `record` names it
    // for the message ("Invoice 1042").
    void RequireRowVersion(const QString& table, qint64 key, qint64 version, const QString& record);
    // Inside a save's transaction, for a record whose figures differ from what a window
    // read: locks the row and, when another program changed it last, true with the message
    // naming who and when. False when this program made the change, when no other program
    // changed it (a file's rows, a row no one changed since it was added).
    bool RowChangedByOthers(const QString& table, qint64 key, const QString& record, QString* message);
    // Other programs' changes of the company's listed tables: the socket they come in on (-1
    // for a file: none come), the tables changed since the last call, and a call made when
    // they came in with a result rather than on the socket.
    int NoticeSocket();
    QStringList TakeNotices();
    void SetNoticeHook(std::function<void()> hook);
    // The first row of a SELECT, locked until the transaction ends; empty when none.
    QVariantList LockRow(const QString& sql, const QVariantList& params = {});
    void Close();
    bool isOpen() const;
    const QString& path() const { return m_path; }
    bool exclusive() const { return m_exclusive; }
    // The SQLite connection of a company file, for the work only a file has (its checks,
    // backups, repair); null for a server company.
    sqlite3* handle() const { return m_db; }
    // True for a company on a server.
    bool onServer() const { return m_conn && !m_db; }
    std::shared_ptr<Workspace> workspace() const { return m_workspace.lock(); }

private:
    Database();
    friend class Workspace;
    friend class Recordset;
    friend class RowScan;
    friend struct Engine::Access;
    friend class ChangeSet;
    void requireOpen() const;
    static QString changeText(const Engine::RowChange& change, const QString& record);
    Engine::Connection& connection() const;
    std::unique_ptr<Engine::Connection> m_conn;
    sqlite3* m_db = nullptr;   // m_conn's, for a file
    // The workspace's transaction level when this file was opened: only levels begun
    // after it apply to this file.
    int m_txBase = 0;
    // Open record sets on this file, let go of at Close.
    std::vector<Recordset*> m_recordsets;
    QString m_path;
    bool m_exclusive = false;
    bool m_readOnly = false;
    long m_recordsAffected = 0;
    qint64 m_changeSet = 0;   // the change set rows written now are recorded in; 0: none
    bool m_damaged = false;
    std::unique_ptr<BackgroundCheck> m_check;
    std::weak_ptr<Workspace> m_workspace;
    QHash<QString, int> m_textSizes;   // "table.column" (folded) -> declared size, for requireFits
};
