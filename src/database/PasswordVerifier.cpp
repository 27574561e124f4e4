#include "PasswordVerifier.h"
#include "platform/SettingsStore.h"
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace PasswordVerifier {

namespace {
constexpr int kIterations = 2000;  // what this program writes
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A verifier comes from the file, so its numbers are not trusted: a huge count would only
// stall the open, and a tiny hash would be easy to match. The bound leaves room for the
// published test vectors (4096) and costs a few milliseconds at most.
constexpr int kMaxIterations = 10000;
constexpr int kMinHashBytes = 16;
const QLatin1String kScheme("pbkdf2-sha256");

QByteArray derive(const QString& password, const QByteArray& salt, int iterations, int bytes)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              quint64(bytes));
}

bool isHex(const QString& s)
{
    if (s.isEmpty() || s.size() % 2 != 0)
        return false;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
}

QString defaultPassword() { return QStringLiteral("419TQW"); }

QString databasePassword()
{
    return SettingsStore::GetSetting(QStringLiteral("Security"), QStringLiteral("DatabasePassword"), defaultPassword());
}

QString makeVerifier(const QString& password)
{
    quint32 words[kSaltBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char*>(words), kSaltBytes);
    const QByteArray hash = derive(password, salt, kIterations, kHashBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool isWellFormed(const QString& verifier)
{
    const QStringList parts = verifier.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations || !isHex(parts[2]) || !isHex(parts[3]))
        return false;
    const qsizetype hashBytes = parts[3].size() / 2;
    return hashBytes >= kMinHashBytes && hashBytes <= 64;
}

bool check(const QString& password, const QString& verifier)
{
    if (!isWellFormed(verifier))
        return false;
    const QStringList parts = verifier.split(QLatin1Char('$'));
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    return equalConstantTime(derive(password, salt, parts[1].toInt(), int(expected.size())), expected);
}

}
