#include "TextOrder.h"
#include "CaseFold.h"
#include <QChar>
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

namespace TextOrder {
namespace {
// How many characters one number holds: three of any kind (3 x 17 bits), or, where the
// characters of a pass all lie below U+00FF, as most names' do, eight (8 x 8 bits).
struct Width
{
    int perPass;
    int bits;
    std::uint64_t lastMask() const { return (std::uint64_t(1) << bits) - 1; }
};
constexpr Width kWide{3, 17};
constexpr Width kNarrow{8, 8};

// A character as a number from 1 up, in the order asked for; 0 stands for the text's end,
// which comes before any character.
std::uint64_t unitValue(char16_t u, Units units)
{
    if (units == Units::Folded) {
        // Case is folded unit by unit, as the reports' collation folds it.
        u = CaseFold::foldedUnit(u);
    } else if (units == Units::CodePoints) {
        // Surrogates (characters beyond U+FFFF) come after U+E000..U+FFFF in code points.
        if (u >= 0xD800 && u < 0xE000)
            u = char16_t(u + 0x2000);
        else if (u >= 0xE000)
            u = char16_t(u - 0x800);
    }
    return std::uint64_t(u) + 1;
}

// The number made of `width.perPass` characters from `from` on; false when one of them
// does not fit the width.
bool keyAt(QStringView text, qsizetype from, Units units, Width width, std::uint64_t& key)
{
    const std::uint64_t most = width.lastMask();
    key = 0;
    for (int i = 0; i < width.perPass; ++i) {
        const qsizetype at = from + i;
        const std::uint64_t value = at < text.size() ? unitValue(text[at].unicode(), units) : 0;
        if (value > most)
            return false;
        key = (key << width.bits) | value;
    }
    return true;
}

// Whether two texts of the same length are equal from `from` on.
bool sameFrom(QStringView a, QStringView b, qsizetype from, Units units)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = from; i < a.size(); ++i) {
        if (unitValue(a[i].unicode(), units) != unitValue(b[i].unicode(), units))
            return false;
    }
    return true;
}
}

bool same(QStringView a, QStringView b, Units units) { return sameFrom(a, b, 0, units); }

std::vector<int> ascending(const std::vector<QStringView>& texts, Units units)
{
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    // Ranges of `order` still to sort, with how many characters their texts share.
    struct Range
    {
        size_t begin, end;
        qsizetype depth;
    };
    std::vector<Range> todo{{0, order.size(), 0}};
    std::vector<std::pair<std::uint64_t, int>> keyed;
    while (!todo.empty()) {
        const Range r = todo.back();
        todo.pop_back();
        if (r.end - r.begin < 2)
            continue;
        if (r.depth > 0) {
            // Texts that are the same to their end stay as they are: many customers may
            // share a name, and their names need not be read a few characters at a time.
            const QStringView first = texts[size_t(order[r.begin])];
            size_t i = r.begin + 1;
            while (i < r.end && sameFrom(texts[size_t(order[i])], first, r.depth, units))
                ++i;
            if (i == r.end)
                continue;
        }
        // The range's numbers at a width; false when a character does not fit it.
        bool allEnded = true;
        const auto keyAll = [&](Width width) {
            keyed.clear();
            allEnded = true;
            for (size_t i = r.begin; i < r.end; ++i) {
                const QStringView text = texts[size_t(order[i])];
                std::uint64_t key = 0;
                if (!keyAt(text, r.depth, units, width, key))
                    return false;
                keyed.emplace_back(key, order[i]);
                allEnded = allEnded && text.size() <= r.depth + width.perPass;
            }
            return true;
        };
        // Eight characters at a time where they all fit, else three (which always fit).
        Width width = kNarrow;
        if (!keyAll(width)) {
            width = kWide;
            keyAll(width);
        }
        // The positions break ties, so equal texts stay in their order.
        std::sort(keyed.begin(), keyed.end());
        for (size_t i = 0; i < keyed.size(); ++i)
            order[r.begin + i] = keyed[i].second;
        if (allEnded)
            continue;
        // Runs of the same number whose texts go on are sorted by their next characters.
        size_t start = 0;
        for (size_t i = 1; i <= keyed.size(); ++i) {
            if (i < keyed.size() && keyed[i].first == keyed[start].first)
                continue;
            if (i - start > 1 && (keyed[start].first & width.lastMask()) != 0)
                todo.push_back({r.begin + start, r.begin + i, r.depth + width.perPass});
            start = i;
        }
    }
    return order;
}
}
