#pragma once
#include <QString>
#include <QTemporaryDir>

// Test fixtures: fresh temporary copies of the installed company databases.
namespace Fixtures {
// Path of the installed template / sample database (built beside the test executables).
QString templatePath();
QString sampleDataPath();
// Copies `source` into `dir` under `name` (writable) and returns the new path.
QString copyTo(const QString& source, const QTemporaryDir& dir, const QString& name);
// Writes `bytes` to dir/name and returns the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
}
