// The password verifier kept in each company database.

#include "common/TestRegistry.h"
#include "database/PasswordVerifier.h"
#include "platform/SettingsStore.h"

#include <QRegularExpression>
#include <QtTest>

// Tests the verifier text that PasswordVerifier makes and checks. A fresh verifier must match its
// own password and nothing else. Published PBKDF2-HMAC-SHA256 vectors must check, and every
// spoiled verifier must fail. The database password is read from the settings store. The tests
// call static functions only and share no state, except that databasePasswordComesFromSettings
// writes a setting and writes the default back at its end.
class TestPasswordVerifier : public QObject
{
    Q_OBJECT

private slots:
    void verifierMatchesOnlyItsPassword()
    {
        const QString first = PasswordVerifier::makeVerifier(QStringLiteral("s3cret"));
        const QString second = PasswordVerifier::makeVerifier(QStringLiteral("s3cret"));
        // A verifier has four dollar-separated parts: the scheme name, a positive iteration count
        // with no leading zero, a salt of 32 hex digits (16 bytes) and a hash of 64 hex digits (32
        // bytes).
        static const QRegularExpression shape(QStringLiteral(R"(^pbkdf2-sha256\$[1-9][0-9]*\$[0-9a-f]{32}\$[0-9a-f]{64}$)"));
        QVERIFY2(shape.match(first).hasMatch(), qPrintable(first));
        QVERIFY(!first.contains(QLatin1String("s3cret")));
        QVERIFY(first != second);  // a fresh salt each time
        // Both verifiers must accept the exact password and refuse a changed case, a trailing
        // space and an empty password, so the comparison does no trimming or case folding.
        for (const QString& v : {first, second}) {
            QVERIFY(PasswordVerifier::check(QStringLiteral("s3cret"), v));
            QVERIFY(!PasswordVerifier::check(QStringLiteral("S3cret"), v));
            QVERIFY(!PasswordVerifier::check(QStringLiteral("s3cret "), v));
            QVERIFY(!PasswordVerifier::check(QString(), v));
        }
    }

    // Published PBKDF2-HMAC-SHA256 vectors (RFC 7914 and the usual "password"/"salt" set),
    // so files stay readable by any correct implementation.
    void knownVectorsCheck_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("verifier");
        // The iteration count is read from the verifier, so the rows with 1 and 4096 iterations
        // run the same scheme at different cost with the same hex salt.
        QTest::newRow("1 iteration") << "password"
                                     << "pbkdf2-sha256$1$73616c74$"
                                        "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b";
        QTest::newRow("4096 iterations") << "password"
                                         << "pbkdf2-sha256$4096$73616c74$"
                                            "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a";
        // This hash is 128 hex digits, so check must take the output length from the stored hash
        // rather than always deriving 32 bytes.
        QTest::newRow("RFC 7914, 64 bytes") << "passwd"
                                            << "pbkdf2-sha256$1$73616c74$"
                                               "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                               "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783";
    }

    void knownVectorsCheck()
    {
        QFETCH(QString, password);
        QFETCH(QString, verifier);
        QVERIFY(PasswordVerifier::check(password, verifier));
        // Appending one character must fail, so a match never rests on a prefix of the password.
        QVERIFY(!PasswordVerifier::check(password + QLatin1Char('x'), verifier));
    }

    void malformedVerifierNeverMatches_data()
    {
        QTest::addColumn<QString>("verifier");
        // Each is the "1 iteration" vector above with one part spoiled.
        const QString hash = QStringLiteral("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("empty") << QString();
        QTest::newRow("the password itself") << "password";
        QTest::newRow("other scheme") << "pbkdf2-sha1$1$73616c74$" + hash;
        QTest::newRow("zero iterations") << "pbkdf2-sha256$0$73616c74$" + hash;
        QTest::newRow("negative iterations") << "pbkdf2-sha256$-1$73616c74$" + hash;
        QTest::newRow("iterations not a number") << "pbkdf2-sha256$one$73616c74$" + hash;
        QTest::newRow("salt not hex") << "pbkdf2-sha256$1$7361zz74$" + hash;
        QTest::newRow("odd hex") << "pbkdf2-sha256$1$73616c7$" + hash;
        // These eight digits are the start of the right hash, so check must refuse a hash this
        // short even though a derivation of that length would match it.
        QTest::newRow("hash too short") << "pbkdf2-sha256$1$73616c74$120fb6cf";
        // A fifth part is refused, so a verifier has exactly four parts.
        QTest::newRow("extra part") << "pbkdf2-sha256$1$73616c74$" + hash + "$00";
    }

    void malformedVerifierNeverMatches()
    {
        QFETCH(QString, verifier);
        // Each row is tried with the right password of the "1 iteration" vector, so only the
        // spoiled part can make it fail.
        QVERIFY(!PasswordVerifier::check(QStringLiteral("password"), verifier));
    }

    void databasePasswordComesFromSettings()
    {
        QCOMPARE(PasswordVerifier::defaultPassword(), QStringLiteral("419TQW"));
        // This assumes the store holds no other value under Security/DatabasePassword when the
        // test starts.
        QCOMPARE(PasswordVerifier::databasePassword(), PasswordVerifier::defaultPassword());
        SettingsStore::SaveSetting(QStringLiteral("Security"), QStringLiteral("DatabasePassword"), QStringLiteral("Other1"));
        QCOMPARE(PasswordVerifier::databasePassword(), QStringLiteral("Other1"));
        // Writing the default back leaves the store as other tests expect, but a failing compare
        // above returns early and skips it.
        SettingsStore::SaveSetting(QStringLiteral("Security"), QStringLiteral("DatabasePassword"),
                                   PasswordVerifier::defaultPassword());
    }
};

TAVREL_TEST(TestPasswordVerifier)
#include "tst_passwordverifier.moc"
