/*
 * Maps doubles to unsigned keys that order as the numbers do, and sorts key positions by a
 * byte-wise radix sort: one pass counts all eight byte histograms, then each byte that differs
 * between keys gets one stable scatter.
 */
#include "RadixSort.h"
#include "LargeMemory.h"
#include <array>
#include <cstring>
#include <numeric>

namespace RadixSort {

std::uint64_t keyOf(double number)
{
    // -0 == 0 holds, so -0 becomes +0 and both get one key.
    if (number == 0)
        number = 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    // Negatives have all bits flipped, so a larger magnitude gives a smaller key; non-negatives
    // get the sign bit set and rank above every negative.
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t(1) << 63);
}

// By bytes, least significant first, passing over the bytes every key shares.
std::vector<int> ascending(const std::vector<std::uint64_t>& keys)
{
    const size_t n = keys.size();
    std::vector<int> places = LargeMemory::largeVector<int>(n), next = LargeMemory::largeVector<int>(n);
    std::iota(places.begin(), places.end(), 0);
    std::vector<std::array<size_t, 256>> counts(8);
    for (auto& c : counts)
        c.fill(0);
    for (const std::uint64_t k : keys) {
        for (int b = 0; b < 8; ++b)
            ++counts[size_t(b)][(k >> (8 * b)) & 0xff];
    }
    for (int b = 0; b < 8; ++b) {
        std::array<size_t, 256>& count = counts[size_t(b)];
        if (n == 0 || count[(keys[0] >> (8 * b)) & 0xff] == n)
            continue;
        size_t start = 0;
        for (size_t& c : count) {
            const size_t here = c;
            c = start;
            start += here;
        }
        for (const int p : places)
            next[count[(keys[size_t(p)] >> (8 * b)) & 0xff]++] = p;
        places.swap(next);
    }
    return places;
}
}
