#pragma once
#include <QStringList>

class PrintSurface;

// The text broken into lines no wider than `width` on the surface's current font: at
// blanks and line breaks where possible, inside a word that is wider than a line.
// An empty text gives one empty line; with no width at all each line of the text stays whole.
QStringList WrapText(const PrintSurface& out, const QString& text, double width);
