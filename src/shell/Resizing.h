#pragma once

class QWidget;

// Gives a large working window the main window's place and size and fits its
// "ClientArea" child between `top` and `bottom` (twips).
void ClientAreaResize(QWidget* window, long top, long bottom);
