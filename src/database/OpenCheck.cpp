/*
 * Decides whether an opened company file may be worked in, and turns open failures into messages
 * for the user. requireSound skips server databases, runs checkAtOpen, and when that returns true
 * leaves the rest of the whole check to the database's background thread. checkAtOpen first
 * compares the file's layout with a company file's, then picks an engine check by file size.
 * explain and explainServer choose a message by error number while keeping the number. explain
 * passes on unchanged the messages this file composed itself, recognising them by their text, so
 * they must be built only by these helpers.
 */
#include "OpenCheck.h"
#include "Database.h"
#include "Layout.h"
#include "PgEngine.h"
#include "Schema.h"
#include "SqliteSupport.h"
#include <QDir>
#include <QFileInfo>

namespace {

// Only the last path component, so messages stay short; readOnlyFolder names the folder
// separately.
QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

// explain compares a description with this text verbatim to pass it on unchanged, so the wording
// must come only from here.
QString readOnlyFolder(const QString& path)
{
    return QStringLiteral("The company file '%1' is in a read-only folder (%2), so nothing could be saved in it. "
                          "Make the folder writable (or copy the file to a folder of your own), then open it again.")
        .arg(nameOf(path), QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

// The text holds both the file name and the repair advice that explain looks for, so explain
// passes it on unchanged.
QString damaged(const QString& path)
{
    return QStringLiteral("The company file '%1' is damaged. Nothing was opened or saved. Use Brimlet's Repair on "
                          "it, then open it again.")
        .arg(nameOf(path));
}

// The engine's findings for the check's statement; throws DbError(SQLITE_CORRUPT) on any.
void check(sqlite3* db, const QString& sql, const QString& path)
{
    try {
        Sql::Statement stmt(db, sql);
        while (stmt.step()) {
            const char* line = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
            // This DbError is caught just below and thrown again with the same code and message.
            if (!line || qstrcmp(line, "ok") != 0)
                throw DbError(SQLITE_CORRUPT, damaged(path));
        }
    } catch (const DbError& e) {
        // Masking to the low byte gives the primary result code, so extended codes such as read
        // errors also count as damage found by the check.
        if ((e.number() & 0xff) == SQLITE_CORRUPT || (e.number() & 0xff) == SQLITE_NOTADB
            || (e.number() & 0xff) == SQLITE_IOERR)
            throw DbError(SQLITE_CORRUPT, damaged(path));
        // Any other engine error keeps its own number, so it is not reported as damage.
        throw;
    }
}
}

namespace OpenCheck {

DbError explainServer(const DbError& e, const QString& company)
{
    const QString desc = e.description();
    // Keeps the server's error number and replaces only the text.
    const auto told = [&](const QString& text) { return DbError(e.number(), text); };
    // The server's own faults are told in words already, naming the server and database.
    switch (e.number()) {
    case DbErr::NotCompanyDatabase:
        // A description mentioning a newer version gets that message; every other
        // NotCompanyDatabase is told as a database holding no company.
        if (desc.contains(QLatin1String("newer version")))
            return told(QStringLiteral("The company database %1 was made by a newer version of Tavrel. Open it "
                                       "with that version, or install it here.")
                            .arg(company));
        return told(QStringLiteral("The database %1 does not hold a Tavrel company. Choose the database you "
                                   "copied a company into with Brimlet --copy.")
                        .arg(company));
    case DbErr::BadPassword:
        // Only this exact description is told as a password mismatch. Any other BadPassword is
        // returned as the server worded it.
        if (desc == QLatin1String("Not a valid password."))
            return told(QStringLiteral("The company database %1 was made with another database password than the "
                                       "one set here. Set that password, or open another company.")
                            .arg(company));
        return e;
    default:
        return e;
    }
}

void requireSound(Database& db)
{
    // The file checks read the file's own pages; a server looks after its database itself.
    if (db.onServer())
        return;
    // checkAtOpen throws on damage, so the background check starts only for a file that passed the
    // part done now.
    if (checkAtOpen(db))
        db.checkInBackground();
}

bool checkAtOpen(Database& db)
{
    sqlite3* h = db.handle();
    QStringList problems;
    // Any engine error while reading the layout is reported as damage, and its own number is
    // dropped.
    try {
        problems = Layout::problems(h);
    } catch (const DbError&) {
        throw DbError(SQLITE_CORRUPT, damaged(db.path()));
    }
    // A layout that differs is refused as not a company database. The problems are joined with ";
    // " into the message.
    if (!problems.isEmpty())
        throw DbError(DbErr::NotCompanyDatabase,
                      QStringLiteral("The company file '%1' is damaged or was changed by another program (%2), so "
                                     "Tavrel will not work with it. Use Brimlet's Repair on it, then open it again.")
                          .arg(nameOf(db.path()), problems.join(QStringLiteral("; "))));
    // The size of the file on disk picks the check.
    const qint64 size = QFileInfo(db.path()).size();
    // Example: a 5 MiB file is over kWholeCheckBytes (2 MiB) but within kFullCheckBytes (8 MiB),
    // so it gets quick_check and returns false. A 20 MiB file gets the three-table check and
    // returns true.
    if (size <= kWholeCheckBytes) {
        check(h, QStringLiteral("PRAGMA integrity_check"), db.path());
        return false;
    }
    if (size <= kFullCheckBytes) {
        check(h, QStringLiteral("PRAGMA quick_check"), db.path());
        return false;
    }
    // Only the tables that stay small whatever the business: customers, addresses and
    // products grow with it (55 ms for 100,000 customers) and come in the whole check,
    // before anything is written.
    for (const char* table : {"TavrelMeta", "Company Details", "PaymentTerms"})
        check(h, QStringLiteral("PRAGMA quick_check(%1)").arg(Sql::quoteIdentifier(QLatin1String(table))), db.path());
    // True tells requireSound that the whole check is still owed.
    return true;
}

bool folderWritable(const QString& folder)
{
    // Any one of the three write bits is enough. A folder with none set counts as read-only even
    // when isWritable would allow writing.
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    const QFileInfo info(folder);
    // isDir makes a missing path or a plain file count as not writable.
    return info.isDir() && (info.permissions() & anyWrite) && info.isWritable();
}

void requireWritableFolder(const QString& path, const std::function<bool(const QString& folder)>& canWrite)
{
    // A company on a server keeps no journal beside it: there is no folder to write.
    if (PgConnection::isServerName(path))
        return;
    // The folder that holds the file is tested, not the file itself. absolutePath resolves a bare
    // file name against the current directory.
    if (!canWrite(QFileInfo(path).absolutePath()))
        throw DbError(DbErr::ReadOnly, readOnlyFolder(path));
}

QString damagedAtWork(const QString& path)
{
    // Holds the file name and the repair advice, so explain passes it on unchanged if it comes
    // back as an error.
    return QStringLiteral("The company file '%1' is damaged: part of it could not be read. Nothing more is saved to "
                          "it, and it is closed now; what was not saved before this message is not in it. Use "
                          "Brimlet's Repair on it, then open it again.")
        .arg(nameOf(path));
}

QString stillChecking(const QString& path)
{
    return QStringLiteral("The company file '%1' is still being checked for damage, as every large file is after "
                          "it opens. Nothing was saved yet: save again in a moment.")
        .arg(nameOf(path));
}

DbError explain(const DbError& e, const QString& path)
{
    const QString desc = e.description();
    const auto told = [&](const QString& text) { return DbError(e.number(), text); };
    // A server address is handed over before any file-name test is made.
    if (PgConnection::isServerName(path))
        return explainServer(e, PgConnection::displayName(path));
    const QString name = nameOf(path);
    // Messages this layer already wrote for the user stand as they are.
    if ((desc.contains(name) && desc.contains(QLatin1String("Brimlet"))) || desc == readOnlyFolder(path))
        return e;
    // Cases match e.number() exactly, unlike check, which masks to the low byte first.
    switch (e.number()) {
    case DbErr::FileNotFound:
        // Unlike the other messages, this one names the whole path, so the user sees where it was
        // looked for.
        return told(QStringLiteral("The company file '%1' was not found, or it is not a file. Choose an existing "
                                   "company file (.tvl).")
                        .arg(path));
    case DbErr::NotCompanyDatabase:
        if (desc.contains(QLatin1String("newer version")))
            return told(QStringLiteral("The company file '%1' was made by a newer version of Tavrel. Open it with "
                                       "that version, or install it here.")
                            .arg(name));
        return told(QStringLiteral("The file '%1' is not a Tavrel company file. Choose a company file (.tvl) made "
                                   "by Tavrel.")
                        .arg(name));
    case DbErr::BadPassword:
        return told(QStringLiteral("The company file '%1' was made with another database password than the one "
                                   "set here. Set that password, or open another company file.")
                        .arg(name));
    case DbErr::ReadOnly:
        return told(QStringLiteral("The company file '%1' is read-only, so nothing could be saved in it. Make it "
                                   "writable (or copy it to a folder of your own), then open it again.")
                        .arg(name));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return told(QStringLiteral("The company file '%1' is in use by another program (Brimlet, or Tavrel "
                                   "running elsewhere). Close it there, then open it again.")
                        .arg(name));
    case SQLITE_NOTADB:
        return told(QStringLiteral("The file '%1' is not a Tavrel company file, or its first page is damaged "
                                   "beyond repair. Choose a company file (.tvl) made by Tavrel.")
                        .arg(name));
    case SQLITE_CORRUPT:
    case SQLITE_IOERR:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // "unsupported file format", "malformed database schema"
    case SQLITE_RANGE:
        return told(damaged(path));
    case SQLITE_CANTOPEN:
        return told(QStringLiteral("The company file '%1' could not be opened: the folder or the file cannot be "
                                   "read. Check that you may read and write it, then open it again.")
                        .arg(name));
    // Unknown numbers keep the engine's own description in parentheses.
    default:
        return told(QStringLiteral("The company file '%1' could not be opened (%2).").arg(name, desc));
    }
}
}
