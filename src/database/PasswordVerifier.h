#pragma once
#include <QString>

// The company database password is a check on opening, not encryption: the file keeps
// a salted, stretched verifier of it in TavrelMeta, never the password itself.
namespace PasswordVerifier {
// The password both programs open company databases with: setting "Security" /
// "DatabasePassword" of the program's settings store, by default the one every company
// database is made with.
QString databasePassword();
QString defaultPassword();

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" for the password, with a fresh salt.
QString makeVerifier(const QString& password);
// True when the verifier has the form this program writes, with an iteration count within a
// few times what it uses: a file claiming more is not one of ours, and would only stall the open.
bool isWellFormed(const QString& verifier);
// True when the password matches the verifier (false for a malformed verifier).
bool check(const QString& password, const QString& verifier);

// Name of the TavrelMeta row that holds the verifier.
inline constexpr const char* kMetaName = "PasswordVerifier";
}
