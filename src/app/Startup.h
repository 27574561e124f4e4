#pragma once
#include <QStringList>
#include <memory>

class frmMain;

// Program start.
namespace Startup {
// Program entry: single instance, splash, main window. Returns the exit code.
int Main(int argc, char* argv[]);
// What follows the single-instance check: fills the openers, makes the program's folder
// the current one, shows the splash, then the main window, which opens the company
// database the arguments (the program's name first) name. nullptr when it could not be
// made ("STA004").
std::unique_ptr<frmMain> MainWindowStart(const QStringList& arguments);
}
