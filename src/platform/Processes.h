#pragma once
#include <QString>
#include <QStringList>

// Starting other programs and documents.
namespace Processes {
// Starts a program detached; returns its process id, 0 on failure.
qint64 start(const QString& program, const QStringList& arguments = {});
// Opens a document or web address with the desktop's associated program.
bool openUrl(const QString& fileOrAddress);
// The first of `candidates` found on PATH (or as an absolute path), "" when none.
QString findProgram(const QStringList& candidates);
// The user's text editor: $VISUAL, $EDITOR, else the desktop default for text files.
// Returns true when something was started.
bool openInTextEditor(const QString& file);
// Calculator: setting "Settings"/"Calculator" when set, else the first of a list of
// desktop calculators found on PATH. "" when none.
QString calculatorProgram();
// System information program, likewise (setting "Settings"/"SystemInfo").
QString systemInfoProgram();
}
