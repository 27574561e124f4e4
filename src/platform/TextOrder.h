#pragma once
#include <QStringView>
#include <vector>

// The order of many texts, found a few characters at a time: the positions are sorted by a
// number made of the next few characters (eight where they all lie below U+00FF, else
// three), and only positions still equal go on to the next few. A hundred thousand names sort in a few passes over small numbers instead of
// millions of comparisons that each visit two texts far apart in memory.
namespace TextOrder {
enum class Units {
    Utf16,        // as QString compares: by UTF-16 units
    CodePoints,   // as the database engine compares: by code points (the bytes of UTF-8)
    Folded        // by UTF-16 units with case folded, as the lists sort: "a" and "A" are equal
};

// The positions of `texts` in ascending order; equal texts keep their order.
std::vector<int> ascending(const std::vector<QStringView>& texts, Units units = Units::Utf16);

// Whether two texts are equal when compared as `units` says.
bool same(QStringView a, QStringView b, Units units);
}
