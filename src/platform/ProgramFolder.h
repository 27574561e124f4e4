#pragma once
#include <QString>

// Where the programs find their installed files and write theirs.
namespace ProgramFolder {
// Folder of the running executable.
QString path();
// An installed read-only file (Template.tvl, testdata.tvl): beside the executable, else
// in ../share/tavrel. Returns the path beside the executable when neither exists.
QString installedFile(const QString& name);
// True when the program runs from an installation (its files in ../share/tavrel, none
// beside it) rather than from the folder it was built in.
bool isInstalled();
// Folder for files the programs write "in the program's folder" (reports, delete.txt,
// Brimle.txt, the working copy of the sample database): the executable's folder when it
// is writable and not an installation's bin/, else the user's data folder (created on demand).
QString writableFolder();
QString writableFile(const QString& name);
}
