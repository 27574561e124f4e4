#pragma once
#include <QString>
#include <QStringList>

class QTextStream;

// The options Tavrel answers before it starts: --help and --version print and end, an
// unknown option prints the usage and ends with status 2. A company file (or the
// developer's switch) is left for the main window.
namespace StartOptions {
QString usage(const QString& program);
// `arguments` are those after the program's name. Returns the exit status when the program
// should end now, -1 when it should start.
int answer(const QString& program, const QStringList& arguments, QTextStream& out, QTextStream& err);
}
