/*
 * Makes companies for tests. copyTo puts a writable copy of an installed database file into a
 * temporary folder, and company either returns that copy or, when TAVREL_TEST_ENGINE is "server",
 * loads it once into a PostgreSQL database and hands out a new database made from that one on each
 * call. refuseWrites and allowWrites add and remove a trigger named refuse, in the file engine's
 * trigger syntax or as a PL/pgSQL function plus trigger on the server. The server databases stay
 * in a static list that a post routine empties when the application ends.
 */
#include "Fixtures.h"
#include "PgTestServer.h"
#include "database/CompanyCopy.h"
#include "database/Database.h"
#include "database/PgDialect.h"
#include "database/PasswordVerifier.h"
#include "platform/AppError.h"
#include "platform/ProgramFolder.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <memory>
#include <vector>

namespace Fixtures {
QString templatePath() { return ProgramFolder::installedFile(QStringLiteral("Template.tvl")); }
QString sampleDataPath() { return ProgramFolder::installedFile(QStringLiteral("testdata.tvl")); }

QString copyTo(const QString& source, const QTemporaryDir& dir, const QString& name)
{
    const QString target = dir.filePath(name);
    // QFile::copy does not overwrite an existing target, so a file left by an earlier call under
    // the same name is removed first.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return QString();
    // Owner read and write are set so the copy can be changed even when the installed source is
    // read-only.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

bool onServer() { return qEnvironmentVariable("TAVREL_TEST_ENGINE") == QLatin1String("server"); }

QString company(const QString& source, const QTemporaryDir& dir, const QString& name)
{
    const QString file = copyTo(source, dir, name);
    if (file.isEmpty() || !onServer())
        return file;
    // Kept to the end of the run: a test may still hold the company when its own end comes.
    // They go with the application, while libpq's TLS library is still there to connect.
    using Kept = std::vector<std::unique_ptr<PgTestServer>>;
    // The list is heap-held and never deleted, so no static destructor runs after the application
    // is gone; the post routine is registered once, on the first call that reaches the server
    // branch.
    static Kept* const databases = [] {
        qAddPostRoutine([] { databases->clear(); });
        return new Kept;
    }();
    // Each fixture file is copied to the server once; every company of it is then a quick
    // copy of that database made by the server.
    static QHash<QString, QString> copied;
    const QFileInfo info(source);
    // Path, size and modification time together form the key, so a source rewritten during the run
    // is loaded again rather than reused.
    const QString key = info.absoluteFilePath() + QString::number(info.size()) + info.lastModified().toString(Qt::ISODateWithMs);
    if (!copied.contains(key)) {
        auto original = std::make_unique<PgTestServer>();
        try {
            // Loads the local copy, not the installed source, into the new empty database. On
            // failure `original` is destroyed at the return, which drops that database, and the
            // key stays unrecorded, so a later call tries again.
            CompanyCopy::copy(file, original->uri(), PasswordVerifier::databasePassword());
        } catch (const AppError& e) {
            qWarning("Cannot put %s on the server: %s", qPrintable(source), qPrintable(e.description()));
            return QString();
        }
        // The database name is kept, not its address, because it is later passed as the template
        // of each new database.
        copied.insert(key, original->database());
        databases->push_back(std::move(original));
    }
    // Every call gets its own database made from the loaded one; the address is returned instead
    // of the file path, while the file copy stays in `dir`.
    databases->push_back(std::make_unique<PgTestServer>(copied.value(key)));
    return databases->back()->uri();
}

namespace {
QString serverDatabaseOf(const Database& db) { return QUrl(db.path()).path().mid(1); }
// Brackets are stripped before double quotes are added: "[Order Lines]" becomes "\"Order Lines\"",
// and "Items" becomes "\"Items\"".
QString quotedName(const QString& table)
{
    QString bare = table;
    if (bare.startsWith(QLatin1Char('[')))
        bare = bare.mid(1, bare.size() - 2);
    return QLatin1Char('"') + bare + QLatin1Char('"');
}
}

void refuseWrites(Database& db, const QString& event, const QString& table, const QString& when, const QString& message)
{
    // An empty condition becomes "1 = 1", so the trigger then fires on every such write.
    const QString condition = when.isEmpty() ? QStringLiteral("1 = 1") : when;
    if (!db.onServer()) {
        db.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 WHEN %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                       .arg(event, quotedName(table), condition, message));
        return;
    }
    // The server's triggers call a function; its condition may read other rows.
    PgTestServer::runOn(serverDatabaseOf(db),
                        QStringLiteral("CREATE OR REPLACE FUNCTION refuse_write() RETURNS trigger LANGUAGE plpgsql AS $f$ "
                                       "BEGIN IF %1 THEN RAISE EXCEPTION '%2'; END IF; "
                                       "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $f$; "
                                       "CREATE TRIGGER refuse BEFORE %3 ON %4 FOR EACH ROW EXECUTE FUNCTION refuse_write()")
                            .arg(PgDialect::translate(condition), message, event, PgDialect::translate(quotedName(table))));
}

void allowWrites(Database& db, const QString& table)
{
    if (!db.onServer()) {
        // On a file the trigger name alone identifies it; on the server trigger names belong to a
        // table, which is why the table is needed there.
        db.Execute(QStringLiteral("DROP TRIGGER refuse"));
        return;
    }
    PgTestServer::runOn(serverDatabaseOf(db),
                        QStringLiteral("DROP TRIGGER refuse ON %1").arg(PgDialect::translate(quotedName(table))));
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString target = dir.filePath(name);
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return target;
}
}
