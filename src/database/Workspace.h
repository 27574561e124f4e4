#pragma once
#include <QString>
#include <memory>
#include <vector>

class Database;
struct sqlite3;
namespace Engine {
class Connection;
}

// Record-set kinds and options, numbered as the callers know them.
enum RecordsetType { dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4, dbOpenForwardOnly = 8 };
// dbDeferred: the query is checked at opening, but its rows are read at the first use
// (moving, counting, finding, reading a field). Used for the lists kept open while a
// company database is open, which are requeried before they are shown anyway.
enum RecordsetOption { dbReadOnly = 4, dbDeferred = 0x1000 };

// A session in which databases are opened and transactions run. Transactions nest:
// BeginTrans inside BeginTrans opens an inner level; CommitTrans of the inner level makes
// its changes part of the outer one, and a Rollback of the outer level undoes both.
// Only an outermost CommitTrans makes changes durable.
class Workspace
{
public:
    // The user name and password are those of the engine's session; they are kept for
    // form's sake and not checked (the file's own password is checked at OpenDatabase).
    static std::shared_ptr<Workspace> CreateWorkspace(const QString& name, const QString& user,
                                                      const QString& password);
    ~Workspace();

    // Opens a company database: a file, or a database on a server named by its address
    // (postgresql://user@host:port/dbname), whose user's password is the one typed for it
    // this run (ServerLogin), if any. `connect` is ";pwd=" + the database password.
    // A company on a server is always held by this program alone while open.
    // exclusive: no other process can open the file while this one has it (the second
    // gets "database is locked"). A file opened exclusive and readOnly can only hold the
    // read lock: others may still read it, but none can write it. Throws DbError when the
    // file is missing, is not a company database, is damaged, is locked, is read-only but
    // opened for changes (ReadOnly), or the password does not match its verifier.
    std::shared_ptr<Database> OpenDatabase(const QString& path, bool exclusive, bool readOnly,
                                           const QString& connect);

    void BeginTrans();
    void CommitTrans();   // throws DbError(TransactionState) without an open transaction
    void Rollback();      // throws DbError(TransactionState) without an open transaction
    int transactionLevel() const { return m_level; }

    const QString& name() const { return m_name; }
    const QString& userName() const { return m_user; }

private:
    Workspace() = default;
    QString m_name;
    QString m_user;
    int m_level = 0;
    std::vector<std::weak_ptr<Database>> m_databases;
    std::weak_ptr<Workspace> m_self;  // handed to each database it opens
    std::vector<std::shared_ptr<Database>> openDatabases();
    std::shared_ptr<Database> adopt(std::unique_ptr<Engine::Connection> conn, const QString& path, sqlite3* file,
                                    bool exclusive, bool readOnly);
    friend class Database;
};
