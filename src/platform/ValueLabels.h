#pragma once
#include <QString>

class QLabel;

// Labels that show a value (a figure, a name, an address block) beside or under a caption.
// Screen readers name such a label by its caption and its current text, "Sub Total: $12.00",
// so the value is read out with what it is; the name follows every setText.
namespace ValueLabels {
// `caption` names the value of `label`.
void captionSet(QLabel* label, const QString& caption);
// The label beside it (same parent) whose buddy `label` is names its value, with whatever
// caption that label shows at the time.
void captionFromBuddy(QLabel* label);
}
