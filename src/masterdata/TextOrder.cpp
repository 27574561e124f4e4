#include "TextOrder.h"
#include <QChar>
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

namespace TextOrder {
namespace {
constexpr int kPerPass = 3;   // characters per number: 3 x 17 bits

// A character as a number from 1 up, in the order asked for; 0 stands for the text's end,
// which comes before any character.
std::uint64_t unitValue(char16_t u, Units units)
{
    if (units == Units::Folded) {
        // Case is folded unit by unit; characters beyond U+FFFF are taken as they are.
        if (u < 0x80)
            u = u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
        else if (u < 0xD800 || u >= 0xE000)
            u = QChar::toCaseFolded(u);
    } else if (units == Units::CodePoints) {
        // Surrogates (characters beyond U+FFFF) come after U+E000..U+FFFF in code points.
        if (u >= 0xD800 && u < 0xE000)
            u = char16_t(u + 0x2000);
        else if (u >= 0xE000)
            u = char16_t(u - 0x800);
    }
    return std::uint64_t(u) + 1;
}

std::uint64_t keyAt(QStringView text, qsizetype from, Units units)
{
    std::uint64_t key = 0;
    for (int i = 0; i < kPerPass; ++i) {
        const qsizetype at = from + i;
        key = (key << 17) | (at < text.size() ? unitValue(text[at].unicode(), units) : 0);
    }
    return key;
}
}

bool same(QStringView a, QStringView b, Units units)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (unitValue(a[i].unicode(), units) != unitValue(b[i].unicode(), units))
            return false;
    }
    return true;
}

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
        keyed.clear();
        bool allEnded = true;
        for (size_t i = r.begin; i < r.end; ++i) {
            const QStringView text = texts[size_t(order[i])];
            keyed.emplace_back(keyAt(text, r.depth, units), order[i]);
            allEnded = allEnded && text.size() <= r.depth + kPerPass;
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
            if (i - start > 1 && (keyed[start].first & 0x1FFFF) != 0)
                todo.push_back({r.begin + start, r.begin + i, r.depth + kPerPass});
            start = i;
        }
    }
    return order;
}
}
