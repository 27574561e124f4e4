#pragma once
#include <QSizeF>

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
// The printable area of a page in twips: the printer's when one answers, else the page a
// PDF is written on.
QSizeF pageArea();
// Forgets the choice (a test's clean start).
void reset();
}
