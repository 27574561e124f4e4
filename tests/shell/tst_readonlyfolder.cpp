// A company file in a folder that cannot be written is refused when it is opened, as a
// read-only file is: every save needs a journal file beside it, so none could succeed.
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/OpenCheck.h"
#include "database/company/CompanyDatabase.h"
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <unistd.h>

namespace {
constexpr QFile::Permissions kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QByteArray hashOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}
}

class ReadOnlyFolderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString folder;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        folder = dir->filePath(QStringLiteral("company"));
        QVERIFY(QDir().mkpath(folder));
    }
    void cleanup()
    {
        CompanyDatabase::closeAll();
        QFile::setPermissions(folder, kOpen);
        dir.reset();
    }

    // The decision, with the system's answer given: refused with the file's name, its
    // folder and what to do, and the open's explanation keeps those words.
    void decisionFollowsTheFolder()
    {
        const QString path = QDir(folder).filePath(QStringLiteral("Acme.tvl"));
        QString asked;
        const auto canWrite = [&](bool answer) {
            return [&asked, answer](const QString& f) {
                asked = f;
                return answer;
            };
        };
        OpenCheck::requireWritableFolder(path, canWrite(true));
        QCOMPARE(asked, QFileInfo(path).absolutePath());
        try {
            OpenCheck::requireWritableFolder(path, canWrite(false));
            QFAIL("a folder that cannot be written was accepted");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), DbErr::ReadOnly);
            QVERIFY(e.description().contains(QStringLiteral("'Acme.tvl'")));
            QVERIFY(e.description().contains(QDir::toNativeSeparators(folder)));
            QVERIFY(e.description().contains(QStringLiteral("read-only folder")));
            QCOMPARE(OpenCheck::explain(e, path).description(), e.description());
        }
    }

    // A folder marked read-only is not writable even for a user whom the system lets write
    // anywhere (root), as a file marked read-only is not; one whose write bits are set for
    // others only is not writable for its owner, which only a user other than root shows.
    void folderWritable_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("needsOrdinaryUser");
        QTest::newRow("owner may write") << int(kOpen) << true << false;
        QTest::newRow("marked read-only") << int(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup)
                                          << false << false;
        QTest::newRow("others may write, not the owner")
            << int(QFile::ReadOwner | QFile::ExeOwner | QFile::WriteGroup | QFile::WriteOther | QFile::ExeGroup
                   | QFile::ExeOther)
            << false << true;
    }
    void folderWritable()
    {
        QFETCH(int, permissions);
        QFETCH(bool, writable);
        QFETCH(bool, needsOrdinaryUser);
        if (needsOrdinaryUser && ::geteuid() == 0)
            QSKIP("Running as root, which the system lets write a folder whatever its bits for the owner say");
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(permissions)));
        QCOMPARE(OpenCheck::folderWritable(folder), writable);
        QVERIFY(!OpenCheck::folderWritable(QDir(folder).filePath(QStringLiteral("missing"))));
    }

    // Opened as Tavrel opens a company: refused at once, the file untouched and no journal
    // left beside it; the same file opens once its folder may be written again.
    void openRefusesAFileInAReadOnlyFolder()
    {
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("company/Acme.tvl"));
        const QByteArray before = hashOf(path);
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

        QString told;
        try {
            CompanyDatabase::open(path);
            QFAIL("the company file in a read-only folder was opened");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), DbErr::ReadOnly);
            told = e.description();
        }
        QVERIFY2(told.contains(QStringLiteral("read-only folder")), qPrintable(told));
        QCOMPARE(hashOf(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Acme.tvl")});

        QVERIFY(QFile::setPermissions(folder, kOpen));
        QCOMPARE(errorOf([&] { CompanyDatabase::open(path); }), 0L);
    }
};

TAVREL_TEST(ReadOnlyFolderTest)
#include "tst_readonlyfolder.moc"
