#pragma once

// What happens when the open company file shows damage while it is worked on: the user is
// told once (its name, that it is damaged, to use Brimlet's Repair), nothing more is saved
// to it, and the company is closed, with every window working on it.
namespace DamagedCompany {
// For the number of the error being reported: true when the error belongs to the damaged
// company file and is taken care of here, so no box of its own is shown. The first such
// error tells the user and starts the close; later ones (one per row of a list) say nothing.
bool takes(long number);
// Tells the user that the open company file is damaged, unless already told, and closes the
// company once the work in hand has returned.
void report();
// True from the report until another company is opened: windows closing then drop their
// unsaved changes without asking, as they can no longer be saved.
bool closing();
// Forgets a report: a company is being opened.
void reset();
// Follows the check the open company file may still be running after its open, and
// reports the file when that check finds damage.
void watchCheck();
}
