#pragma once
#include <QString>
#include <QTemporaryDir>

class Database;

// Test fixtures: fresh temporary copies of the installed company databases.
namespace Fixtures {
// Path of the installed template / sample database (built beside the test executables).
QString templatePath();
QString sampleDataPath();
// Copies `source` into `dir` under `name` (writable) and returns the new path.
QString copyTo(const QString& source, const QTemporaryDir& dir, const QString& name);
// The engine the tests of a company run on: a file, or a database on a server when
// TAVREL_TEST_ENGINE=server (with the server PgTestServer finds).
bool onServer();
// A fresh company holding the rows of the company file `source`: on a file, a copy of it
// in `dir` under `name` (as copyTo); on a server, a new database with those rows, named
// by its address and dropped when the tests end. Empty when it could not be made.
QString company(const QString& source, const QTemporaryDir& dir, const QString& name);

// Makes every `event` (INSERT, UPDATE or DELETE) on `table` of `db` fail with `message`, as
// a fault of the engine would, while `when` (an SQL condition over NEW or OLD; empty:
// always) holds. allowWrites takes it away again. Works on either engine.
void refuseWrites(Database& db, const QString& event, const QString& table, const QString& when,
                  const QString& message);
void allowWrites(Database& db, const QString& table);

// Writes `bytes` to dir/name and returns the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
}
