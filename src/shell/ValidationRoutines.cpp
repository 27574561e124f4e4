#include "ValidationRoutines.h"
#include "Errors.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include <QLineEdit>
#include <cmath>
#include <limits>

namespace ValidationRoutines {
QString NumericFault(double value, bool allowNegatives, double* shown)
{
    // The range is that of a whole number: the value rounded, halves to the even neighbour.
    double whole = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5)
        whole = 2.0 * std::round(value / 2.0);
    if (!std::isfinite(value) || whole > std::numeric_limits<qint32>::max()
        || whole < std::numeric_limits<qint32>::min())
        return QStringLiteral("Number cannot exceed 2,147,483,647 ");
    // The value as typed: -0.4 is refused too, although it rounds to 0.
    if (!allowNegatives && value < 0)
        return QStringLiteral("Value cannot be less than 0");
    // What counts is what the box shows: the value to the cent, by the one cents rule the
    // "standard" form shows it with.
    if (shown)
        *shown = Money::cents(value);
    return QString();
}

QString PercentFault(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("Percentage value must be between 0 and 100");
    if (value > 100)
        return QStringLiteral("Percentage value cannot exceed %100");
    if (value < 0)
        return QStringLiteral("Percentage value cannot be less than 0");
    return QString();
}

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
    double shown = 0;
    const QString fault = NumericFault(value, allowNegatives, &shown);
    if (fault.startsWith(QLatin1String("Number cannot exceed"))) {
        ErrorReport(fault);
        return false;
    }
    if (!fault.isEmpty()) {
        UserInfo(fault);
        return false;
    }
    box->setText(Formats::standard(value));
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
    const QString fault = ok ? PercentFault(value) : QStringLiteral("Percentage value must be between 0 and 100");
    if (!fault.isEmpty()) {
        UserInfo(fault);
        return false;
    }
    return true;
}
}
