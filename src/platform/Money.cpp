#include "Money.h"
#include <QString>
#include <cmath>

namespace Money {
double roundTo(double value, int decimals)
{
    // Most amounts round to cents; pow() took longer than the rounding.
    static constexpr double kScales[] = {1, 10, 100, 1000, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scale = decimals >= 0 && decimals < 10 ? kScales[decimals] : std::pow(10.0, decimals);
    const double raw = value * scale;
    // Reading the decimal the user sees is slow; it only matters near a half. Below 10^9
    // the 15-digit decimal lies within 5e-7 of the binary value, so anything further than
    // 1e-5 from a half rounds the same either way (a report of 100,000 invoices rounds
    // half a million amounts).
    if (std::fabs(raw) < 1e9) {
        const double fraction = raw - std::floor(raw);
        if (std::fabs(fraction - 0.5) > 1e-5)
            return std::floor(raw + 0.5) / scale;
    }
    const double scaled = QString::number(raw, 'g', 15).toDouble();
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
