#pragma once

// Fills the shell's openers with the windows of every subsystem, so a lower window can
// start a higher one. Called once at start-up, before the main window.
namespace Registration {
void install();
}
