#pragma once
#include <QByteArrayView>

struct sqlite3;

// A collation every company connection knows, for ORDER BY of texts the user reads in a
// list: by UTF-16 units with case folded, as the lists sort ("a" and "A" are equal, "ü"
// and "Ü" too, "aardvark" comes before "Zulu"). SQLite's NOCASE folds only A to Z.
// Used in queries only, never in the schema, so other programs can still read the file.
namespace TextCollation {
inline constexpr char kFolded[] = "FOLDED";

// Compares two UTF-8 texts as the collation does: <0, 0 or >0.
int compareFolded(QByteArrayView a, QByteArrayView b);

// Makes the collation known to a connection.
void install(sqlite3* db);
}
