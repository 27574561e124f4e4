#pragma once
#include "PageFrame.h"

class QPrinter;
class QWidget;

// The printer documents go to for the rest of the session: the default printer until the
// user chooses another (or a PDF file) with Printer Setup.
namespace SessionPrinter {
QPrinter& printer();
// The common printer dialog. True when the user chose; the choice then holds for the session.
bool setup(QWidget* parent);
// Takes the printer's current settings as the user's choice (after setup, or from a test).
void choose();
// The page every output lays documents out on: the printer's paper and printable area when
// a printer answers; the chosen paper (or A4/Letter) with the standard inset when the
// printer is a file or there is none.
PageFrame pageFrame();
// True when the chosen printer writes a file; `path` then names it.
bool writesFile(QString* path = nullptr);
// Forgets the choice (a test's clean start).
void reset();
}
