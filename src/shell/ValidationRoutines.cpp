#include "ValidationRoutines.h"
#include "Errors.h"
#include "platform/Formats.h"
#include <QLineEdit>
#include <cmath>
#include <limits>

namespace ValidationRoutines {
bool NumericValidate(QLineEdit* box, bool allowNegatives, double* checked)
{
    if (!box)
        return false;
    bool ok = false;
    const double value = Formats::parseNumber(box->text(), &ok);
    if (!ok) {
        UserInfo(QStringLiteral("Value must be a numeric value"));
        return false;
    }
    // The range is that of a whole number: the value rounded, halves to the even neighbour.
    double whole = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5)
        whole = 2.0 * std::round(value / 2.0);
    if (whole > std::numeric_limits<qint32>::max() || whole < std::numeric_limits<qint32>::min()) {
        ErrorReport(QStringLiteral("Number cannot exceed 2,147,483,647 "));
        return false;
    }
    // The value as typed: -0.4 is refused too, although it rounds to 0.
    if (!allowNegatives && value < 0) {
        UserInfo(QStringLiteral("Value cannot be less than 0"));
        return false;
    }
    box->setText(Formats::standard(value));
    // What counts is what the box now shows: the value to the cent.
    const double shown = Formats::parseNumber(box->text(), &ok);
    if (!ok) {
        UserInfo(QStringLiteral("Value must be a numeric value"));
        return false;
    }
    if (checked)
        *checked = shown;
    return true;
}

bool PercentValidate(QLineEdit* box)
{
    if (!box)
        return false;
    bool ok = false;
    const double value = Formats::parseNumber(box->text(), &ok);
    if (!ok) {
        UserInfo(QStringLiteral("Percentage value must be between 0 and 100"));
        return false;
    }
    if (value > 100) {
        UserInfo(QStringLiteral("Percentage value cannot exceed %100"));
        return false;
    }
    if (value < 0) {
        UserInfo(QStringLiteral("Percentage value cannot be less than 0"));
        return false;
    }
    return true;
}
}
