#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Starting other programs and documents.
namespace Processes {
// Starts a program detached; returns its process id, 0 on failure.
qint64 start(const QString& program, const QStringList& arguments = {});
// Opens a document or web address with the desktop's associated program.
bool openUrl(const QString& fileOrAddress);
// The first of `candidates` found on PATH (or as an absolute path), "" when none.
QString findProgram(const QStringList& candidates);
// Opens `file` in the user's text editor: $VISUAL, $EDITOR, else the desktop's program for
// text files (xdg-open). Returns false when none of them is found or could be started. The caller never
// waits for the editor: when it (or xdg-open, which fails when no program for text files
// is set up) ends, `ended` is called on the event loop with whether it succeeded and, if
// not, why. An editor still open when this program ends stays open.
bool openInTextEditor(const QString& file,
                      const std::function<void(bool succeeded, const QString& reason)>& ended = {});
// Calculator: setting "Settings"/"Calculator" when set, else the first of a list of
// desktop calculators found on PATH. "" when none.
QString calculatorProgram();
// System information program, likewise (setting "Settings"/"SystemInfo").
QString systemInfoProgram();
}
