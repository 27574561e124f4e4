#pragma once

// The one rule by which an amount becomes whole cents. What a window shows, what is
// compared ("paid", "balances"), what is stored and what RoundTo gives all go through it,
// so one invoice never shows two different totals.
namespace Money {
// The decimal number the user sees (15 significant digits, so 2.345 counts as 2.345 and not
// as the 2.34499... that binary holds), rounded to the given number of decimals with halves
// rounded upwards, also for negative values: 2.345 -> 2.35, -2.345 -> -2.34.
double roundTo(double value, int decimals);

// roundTo(value, 2), with -0 made 0 and values too large to hold cents left as they are.
double cents(double value);

// True when both amounts come to the same cents.
bool sameCents(double a, double b);
}
