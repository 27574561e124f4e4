#include "Workspace.h"
#include "Database.h"
#include "DbError.h"
#include "PasswordVerifier.h"
#include "PgEngine.h"
#include "ServerLogin.h"
#include "Schema.h"
#include "SqliteEngine.h"
#include "TextCollation.h"
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace {

// The password part of a connect string such as ";pwd=secret".
QString passwordOf(const QString& connect)
{
    const QStringList parts = connect.split(QLatin1Char(';'));
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1);
    }
    return QString();
}

DbError notOurs(const QString& path)
{
    return DbError(DbErr::NotCompanyDatabase, QStringLiteral("Unrecognized database format '%1'.").arg(path));
}

// The first level a database takes part in is its own transaction; deeper ones are savepoints.
QByteArray savepoint(int level) { return "tavrel_" + QByteArray::number(level); }

void beginLevel(Engine::Connection& db, int level, int base)
{
    if (level == base + 1)
        db.begin();
    else
        db.savepoint(savepoint(level));
}

void commitLevel(Engine::Connection& db, int level, int base)
{
    if (level == base + 1)
        db.commit();
    else
        db.release(savepoint(level));
}

void rollbackLevel(Engine::Connection& db, int level, int base)
{
    if (level == base + 1)
        db.rollback();
    else
        db.rollbackTo(savepoint(level));
}

// Whether the file starts with SQLite's header. Read through the connection's own file
// handle: opening and closing the file any other way would drop every lock this process
// holds on it (POSIX locks belong to the process), including another connection's
// exclusive lock on the same file.
bool hasSqliteHeader(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return false;
    static const char magic[] = "SQLite format 3";  // with its terminating NUL: 16 bytes
    char header[sizeof magic] = {};
    return file->pMethods->xRead(file, header, int(sizeof header), 0) == SQLITE_OK
           && std::memcmp(header, magic, sizeof magic) == 0;
}

// Reads the TavrelMeta rows the open checks need. Reading them is also the first read of
// the file, so a locked or damaged file fails here with SQLite's own error.
QHash<QString, QString> readMeta(sqlite3* db, const QString& path)
{
    Sql::Statement exists(db, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?"));
    exists.bindAll({QLatin1String(Schema::kMetaTable)});
    if (!exists.step() || sqlite3_column_int(exists.get(), 0) == 0)
        throw notOurs(path);

    // Read from the table itself: a damaged index of our bookkeeping must not make a file
    // whose rows are all readable look like someone else's.
    Sql::Statement rows(db, QStringLiteral("SELECT Name, Value FROM %1 NOT INDEXED WHERE Name IN (?, ?, ?)")
                                .arg(Sql::quoteIdentifier(QLatin1String(Schema::kMetaTable))));
    rows.bindAll({QLatin1String(Schema::kFormatName), QLatin1String(Schema::kFormatVersionName),
                  QLatin1String(PasswordVerifier::kMetaName)});
    QHash<QString, QString> meta;
    while (rows.step()) {
        const auto text = [&](int col) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), col)),
                                     sqlite3_column_bytes(rows.get(), col));
        };
        meta.insert(text(0), text(1));
    }
    return meta;
}

}

std::shared_ptr<Workspace> Workspace::CreateWorkspace(const QString& name, const QString& user, const QString& password)
{
    Q_UNUSED(password);
    std::shared_ptr<Workspace> ws(new Workspace);
    ws->m_name = name;
    ws->m_user = user;
    ws->m_self = ws;
    return ws;
}

Workspace::~Workspace()
{
    // Work not committed when the session ends is not kept.
    while (m_level > 0) {
        try {
            Rollback();
        } catch (...) {
            m_level = 0;
        }
    }
}

std::vector<std::shared_ptr<Database>> Workspace::openDatabases()
{
    std::vector<std::shared_ptr<Database>> open;
    std::erase_if(m_databases, [&](const std::weak_ptr<Database>& weak) {
        std::shared_ptr<Database> db = weak.lock();
        if (!db)
            return true;
        if (db->isOpen())
            open.push_back(std::move(db));
        return false;
    });
    return open;
}

std::shared_ptr<Database> Workspace::OpenDatabase(const QString& path, bool exclusive, bool readOnly,
                                                  const QString& connect)
{
    if (PgConnection::isServerName(path))
        return adopt(PgConnection::open(path, ServerLogin::password(path), passwordOf(connect)), path, nullptr, true,
                     false);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw DbError(DbErr::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    const auto readOnlyFile = [&] {
        return DbError(DbErr::ReadOnly,
                       QStringLiteral("Cannot update. Database or object is read-only. The file '%1' cannot be "
                                      "written to.")
                           .arg(path));
    };
    // A file marked read-only stays unchanged even for a user whom the system would let
    // write it anyway (root).
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!readOnly && !(info.permissions() & anyWrite))
        throw readOnlyFile();

    // SQLite would take an empty file for a new database and write one into it.
    if (info.size() < 100)
        throw notOurs(path);

    sqlite3* db = nullptr;
    // Each connection is used by one thread only, so SQLite's own locking of every call
    // is pure cost (it was a third of reading a long list).
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw Sql::error(db, rc);
        if (!hasSqliteHeader(db))
            throw notOurs(path);
        // Another program holding the file is reported at once, never waited for.
        sqlite3_busy_timeout(db, 0);
        // SQLite quietly opens a file it cannot write read-only; a caller that asked to
        // change it must hear so now, not at its first save.
        if (!readOnly && sqlite3_db_readonly(db, "main") == 1)
            throw readOnlyFile();
        // Functions named in the file's own schema (views, triggers) never run: the file may
        // come from anyone.
        Sql::exec(db, "PRAGMA trusted_schema = OFF");
        // Deleting an invoice deletes its lines and payments.
        Sql::exec(db, "PRAGMA foreign_keys = ON");
        TextCollation::install(db);
        // Lists read years of invoices in index order: pages are read through a memory map
        // and kept in a larger cache rather than fetched one system call at a time.
        Sql::exec(db, "PRAGMA mmap_size = 268435456");
        Sql::exec(db, "PRAGMA cache_size = -16384");
        // What a long transaction keeps aside for each statement stays in memory rather than
        // in temporary files: a quarter of an import's time went to writing them.
        Sql::exec(db, "PRAGMA temp_store = MEMORY");
        if (exclusive) {
            // In exclusive locking mode SQLite keeps every lock it takes until the file is
            // closed; taking the write lock now keeps every other process out, readers too.
            // A read-only file can only hold the read lock, which keeps writers out.
            Sql::exec(db, "PRAGMA locking_mode = EXCLUSIVE");
            if (!readOnly) {
                Sql::exec(db, "BEGIN EXCLUSIVE");
                Sql::exec(db, "COMMIT");
            }
        }

        const QHash<QString, QString> meta = readMeta(db, path);
        if (meta.value(QLatin1String(Schema::kFormatName)) != QLatin1String(Schema::kFormatValue))
            throw notOurs(path);
        bool versionOk = false;
        const int version = meta.value(QLatin1String(Schema::kFormatVersionName)).toInt(&versionOk);
        if (!versionOk || version < 1)
            throw notOurs(path);
        if (version > Schema::kFormatVersion)
            throw DbError(DbErr::NotCompanyDatabase,
                          QStringLiteral("Unrecognized database format '%1'. It was made by a newer version of the "
                                         "program.")
                              .arg(path));
        // A file without a verifier has no password, as the engine's files always had.
        const auto verifier = meta.constFind(QLatin1String(PasswordVerifier::kMetaName));
        if (verifier != meta.constEnd() && !PasswordVerifier::isWellFormed(verifier.value()))
            throw notOurs(path);
        if (verifier != meta.constEnd() && !PasswordVerifier::check(passwordOf(connect), verifier.value()))
            throw DbError(DbErr::BadPassword, QStringLiteral("Not a valid password."));
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }

    Sql::watch(db);
    return adopt(std::make_unique<SqliteConnection>(db, path), path, db, exclusive, readOnly);
}

std::shared_ptr<Database> Workspace::adopt(std::unique_ptr<Engine::Connection> conn, const QString& path, sqlite3* file,
                                           bool exclusive, bool readOnly)
{
    std::shared_ptr<Database> database(new Database);
    database->m_conn = std::move(conn);
    database->m_db = file;
    database->m_path = path;
    database->m_exclusive = exclusive;
    database->m_readOnly = readOnly;
    database->m_workspace = m_self;
    database->m_txBase = m_level;
    openDatabases();  // forgets closed ones
    m_databases.push_back(database);
    return database;
}

void Workspace::BeginTrans()
{
    const int level = m_level + 1;
    const auto databases = openDatabases();
    std::vector<Database*> begun;
    try {
        // A transaction is begun to write: a file that may not be written says so now,
        // before any of the work is done.
        for (const auto& db : databases)
            if (db->m_txBase < level)
                db->requireWritable();
        for (const auto& db : databases) {
            if (db->m_txBase < level) {
                beginLevel(*db->m_conn, level, db->m_txBase);
                begun.push_back(db.get());
            }
        }
    } catch (...) {
        for (Database* db : begun) {
            try {
                rollbackLevel(*db->m_conn, level, db->m_txBase);
            } catch (...) {
            }
        }
        for (const auto& db : databases)
            db->writeEnded();
        throw;
    }
    m_level = level;
}

void Workspace::CommitTrans()
{
    if (m_level == 0)
        throw DbError(DbErr::TransactionState,
                      QStringLiteral("You tried to commit or rollback without first beginning a transaction."));
    // A failed commit (another program reading the file) leaves the level open, so the
    // caller can try again or roll back.
    for (const auto& db : openDatabases())
        if (db->m_txBase < m_level)
            commitLevel(*db->m_conn, m_level, db->m_txBase);
    --m_level;
    for (const auto& db : openDatabases()) {
        db->m_txBase = std::min(db->m_txBase, m_level);
        db->writeEnded();
    }
}

void Workspace::Rollback()
{
    if (m_level == 0)
        throw DbError(DbErr::TransactionState,
                      QStringLiteral("You tried to commit or rollback without first beginning a transaction."));
    // Every file is rolled back even if one fails; the first failure is reported.
    std::exception_ptr failure;
    for (const auto& db : openDatabases()) {
        if (db->m_txBase >= m_level)
            continue;
        try {
            rollbackLevel(*db->m_conn, m_level, db->m_txBase);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    --m_level;
    for (const auto& db : openDatabases()) {
        db->m_txBase = std::min(db->m_txBase, m_level);
        db->writeEnded();
    }
    if (failure)
        std::rethrow_exception(failure);
}
