/*
 * Moves the shared text cursor for every surface: printing advances the current position, and a
 * new page resets it to the origin after the subclass starts the page.
 */
#include "PrintSurface.h"

void PrintSurface::Print(const QString& text, LineEnd end)
{
    if (!text.isEmpty())
        drawText(CurrentX, CurrentY, text);
    if (end == LineEnd::Stay) {
        CurrentX += TextWidth(text);
    } else {
        CurrentX = 0;
        CurrentY += TextHeight();
    }
}

void PrintSurface::NewPage()
{
    startNewPage();
    CurrentX = 0;
    CurrentY = 0;
}
