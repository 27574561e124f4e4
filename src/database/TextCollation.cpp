/*
 * Gives SQLite the FOLDED collation, which compares two UTF-8 texts as UTF-16 units after
 * CaseFold::foldedUnit, decoding both as it goes. install registers compare with a connection,
 * asking SQLite for UTF-8 bytes. compare only wraps the raw pointers SQLite passes into views.
 * compareFolded then steps two Utf16Units readers side by side until they differ or one ends.
 */
#include "TextCollation.h"
#include "platform/CaseFold.h"
#include "SqliteSupport.h"

namespace TextCollation {
namespace {
// The UTF-16 units of a UTF-8 text, one at a time, without making a copy of it: the
// collation is called for every comparison of a sort. A malformed byte reads as U+FFFD.
class Utf16Units
{
public:
    explicit Utf16Units(QByteArrayView text)
        : m_at(reinterpret_cast<const unsigned char*>(text.data())), m_end(m_at + text.size())
    {
    }
    // The next unit, or -1 at the end.
    int next()
    {
        if (m_low != 0) {
            const int low = m_low;
            m_low = 0;
            return low;
        }
        if (m_at == m_end)
            return -1;
        const unsigned lead = *m_at++;
        if (lead < 0x80)
            return int(lead);
        int more = 0;
        char32_t code = 0;
        if (lead < 0xC0)
            return 0xFFFD;
        if (lead < 0xE0) {
            more = 1;
            code = lead & 0x1F;
        } else if (lead < 0xF0) {
            more = 2;
            code = lead & 0x0F;
        } else if (lead < 0xF8) {
            more = 3;
            code = lead & 0x07;
        } else {
            return 0xFFFD;
        }
        for (; more > 0; --more) {
            if (m_at == m_end || (*m_at & 0xC0) != 0x80)
                return 0xFFFD;
            // Each continuation byte adds six bits: C3 A9 starts with code 0x03, then (0x03 << 6)
            // | 0x29 gives 0xE9.
            code = (code << 6) | (*m_at++ & 0x3F);
        }
        if (code < 0x10000)
            return int(code);
        if (code > 0x10FFFF)
            return 0xFFFD;
        // A code point above U+FFFF becomes a surrogate pair. For U+1F600, 0xF600 gives the high
        // unit 0xD83D, returned now, and the low unit 0xDE00, kept in m_low for the next call.
        m_low = int(0xDC00 + ((code - 0x10000) & 0x3FF));
        return int(0xD800 + ((code - 0x10000) >> 10));
    }

private:
    const unsigned char* m_at;
    const unsigned char* m_end;
    int m_low = 0;
};

int compare(void*, int sizeA, const void* a, int sizeB, const void* b)
{
    return compareFolded(QByteArrayView(static_cast<const char*>(a), sizeA),
                         QByteArrayView(static_cast<const char*>(b), sizeB));
}
}

int compareFolded(QByteArrayView a, QByteArrayView b)
{
    Utf16Units left(a), right(b);
    for (;;) {
        const int x = left.next();
        const int y = right.next();
        // The text that runs out first sorts first, so "ab" comes before "abc". When both end
        // together they are equal.
        if (x < 0 || y < 0)
            return x < 0 ? (y < 0 ? 0 : -1) : 1;
        const int fx = CaseFold::foldedUnit(char16_t(x));
        const int fy = CaseFold::foldedUnit(char16_t(y));
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
}

void install(sqlite3* db)
{
    const int rc = sqlite3_create_collation_v2(db, kFolded, SQLITE_UTF8, nullptr, compare, nullptr);
    if (rc != SQLITE_OK)
        throw Sql::error(db, rc);
}
}
