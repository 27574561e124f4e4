#pragma once
#include <cstdint>
#include <vector>

// Orders many rows by 64-bit keys with a radix sort: a few passes over memory instead of
// twenty rounds of comparisons for a million rows.
namespace RadixSort {

// A number's bits as an unsigned key that orders as the number does (+0 and -0 alike).
std::uint64_t keyOf(double number);
// The same for a whole number.
inline std::uint64_t keyOf(std::int64_t number) { return std::uint64_t(number) ^ (std::uint64_t(1) << 63); }

// The places of `keys` in ascending order, equal keys in their own order.
std::vector<int> ascending(const std::vector<std::uint64_t>& keys);
}
