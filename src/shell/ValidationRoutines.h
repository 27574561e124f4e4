#pragma once
#include <QString>

class QLineEdit;

// Checks of a text box before a window saves; each shows its own message.
namespace ValidationRoutines {
// Money and other amounts: must be a regional number within the 32-bit range; with
// allowNegatives false, not below 0. On success the text becomes the "standard" form and
// *value, when given, the number it shows (callers never parse the text again).
bool NumericValidate(QLineEdit* box, bool allowNegatives, double* value = nullptr);
// Percentages: a number from 0 to 100; the text is left as typed.
bool PercentValidate(QLineEdit* box);

// The same rules on a number already read, for values that come from elsewhere than a box
// (an imported file): the message the box would show, or empty when the value passes.
// NumericFault gives in *shown the value as the "standard" form shows it (to the cent).
QString NumericFault(double value, bool allowNegatives, double* shown = nullptr);
QString PercentFault(double value);
}
