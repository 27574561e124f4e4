#include "Money.h"
#include <QString>
#include <cmath>

namespace Money {
double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = QString::number(value * scale, 'g', 15).toDouble();
    return std::floor(scaled + 0.5) / scale;
}

double cents(double value)
{
    // From 10^13 on, a double holds no cents to round to.
    if (!std::isfinite(value) || std::fabs(value) >= 1e13)
        return value;
    const double rounded = roundTo(value, 2);
    return rounded == 0.0 ? 0.0 : rounded;
}

bool sameCents(double a, double b)
{
    return cents(a) == cents(b);
}
}
