#pragma once
#include <QByteArrayView>
#include <QChar>

struct sqlite3;

// A collation every company connection knows, for ORDER BY of texts the user reads in a
// list: by UTF-16 units with case folded, as the lists sort ("a" and "A" are equal, "ü"
// and "Ü" too, "aardvark" comes before "Zulu"). SQLite's NOCASE folds only A to Z.
// Used in queries only, never in the schema, so other programs can still read the file.
namespace TextCollation {
inline constexpr char kFolded[] = "FOLDED";

// A UTF-16 unit with case folded, as the lists and the collation fold: A to Z at once,
// others by Qt's simple folding; the halves of a character beyond U+FFFF stay as they are.
inline char16_t foldedUnit(char16_t u)
{
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
    if (u >= 0xD800 && u < 0xE000)
        return u;
    return QChar::toCaseFolded(u);
}

// Compares two UTF-8 texts as the collation does: <0, 0 or >0.
int compareFolded(QByteArrayView a, QByteArrayView b);

// Makes the collation known to a connection.
void install(sqlite3* db);
}
