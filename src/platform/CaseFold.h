#pragma once
#include <QChar>

namespace CaseFold {
// A UTF-16 unit with case folded, as the lists sort and the database's collation compares:
// A to Z at once, others by Qt's simple folding; the halves of a character beyond U+FFFF
// stay as they are.
inline char16_t foldedUnit(char16_t u)
{
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
    if (u >= 0xD800 && u < 0xE000)
        return u;
    return QChar::toCaseFolded(u);
}
}
