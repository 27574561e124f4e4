// The automatic backups of a company file: whole, checked and the owner's alone; one folder
// per company; taken at an open once a day and at a close only after changes; kept by the
// rule; a folder that cannot be written told once while the work goes on; a backup put back
// in the company file's place. A company on a server takes none.
#include "EngineFixture.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/Workspace.h"
#include "database/company/BackupRestore.h"
#include "database/company/CompanyBackups.h"
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace EngineFixture;

namespace {
// The file's rights as the system keeps them (owner, group, others).
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The reasons of the company's backups, oldest first.
QStringList reasons(const QString& company)
{
    CompanyBackups::waitUntilChecked();
    QStringList list;
    for (const BackupRestore::Backup& b : BackupRestore::list(company))
        list.prepend(b.reason);
    return list;
}
}

class TestCompanyBackups : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QDateTime clock;
    QStringList told;

    std::shared_ptr<Database> open(std::shared_ptr<Workspace>& ws, const QString& path)
    {
        ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        return ws->OpenDatabase(path, true, false, connectString());
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        CompanyBackups::setClock([this] { return clock; });
        told.clear();
        CompanyBackups::setTeller([this](const QString& m) { told << m; });
        CompanyBackups::resetTold();
    }

    void cleanup()
    {
        CompanyBackups::waitUntilChecked();
        CompanyBackups::setAutomatic(false);
        CompanyBackups::setClock({});
        CompanyBackups::setTeller({});
        CompanyBackups::resetTold();
        CompanyBackups::setChosenRoot(QString());
        // Only this test's companies' folders: the data folder is shared with other tests.
        for (const QString& name : {QStringLiteral("company.tvl"), QStringLiteral("a/company.tvl")})
            QDir(CompanyBackups::folderFor(dir->filePath(name))).removeRecursively();
    }

    // Before a large change: a whole copy, checked, named by its time and reason, readable
    // by the owner alone in a folder of the owner's.
    void wholeCheckedAndPrivate()
    {
        if (Fixtures::onServer())
            QSKIP("backups of a server company are the server's");
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("company.tvl"));
        std::shared_ptr<Workspace> ws;
        auto db = open(ws, path);
        const qlonglong invoices = scalar(*db, QStringLiteral("SELECT COUNT(*) FROM Invoices"));
        QVERIFY(invoices > 0);
        CompanyBackups::takeBefore(*db, QStringLiteral("Copy to server"));
        CompanyBackups::waitUntilChecked();

        const QDir folder(CompanyBackups::folderFor(path));
        QCOMPARE(folder.entryList(QDir::Files), QStringList{QStringLiteral("2026-03-02_09-00-00_copy-to-server.tvl")});
        const QString backup = folder.filePath(folder.entryList(QDir::Files).at(0));
        QCOMPARE(modeOf(backup), 0600);
        QCOMPARE(modeOf(folder.path()), 0700);
        const QList<BackupRestore::Backup> list = BackupRestore::list(path);
        QCOMPARE(list.size(), 1);
        QVERIFY(list.at(0).readable);
        QCOMPARE(list.at(0).invoices, invoices);
        QCOMPARE(list.at(0).lastInvoice.toLongLong(), scalar(*db, QStringLiteral("SELECT MAX(InvoiceNumber) FROM Invoices")));
        QVERIFY(told.isEmpty());
        // The company stays open and writable as it was.
        db->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyNumber = CompanyNumber"));
    }

    // Two companies in files of the same name never share a folder; one file named two ways does.
    void oneFolderPerCompany()
    {
        QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("a")) && QDir(dir->path()).mkpath(QStringLiteral("b")));
        const QString a = Fixtures::copyTo(Fixtures::templatePath(), *dir, QStringLiteral("a/company.tvl"));
        const QString b = Fixtures::copyTo(Fixtures::templatePath(), *dir, QStringLiteral("b/company.tvl"));
        QVERIFY(CompanyBackups::folderFor(a) != CompanyBackups::folderFor(b));
        QVERIFY(QFileInfo(CompanyBackups::folderFor(a)).fileName().startsWith(QStringLiteral("company-")));
        QCOMPARE(CompanyBackups::folderFor(dir->filePath(QStringLiteral("b/../a/company.tvl"))), CompanyBackups::folderFor(a));
        // A folder chosen in the options takes the companies' folders.
        CompanyBackups::setChosenRoot(dir->filePath(QStringLiteral("usb")));
        QCOMPARE(QFileInfo(CompanyBackups::folderFor(a)).absolutePath(), dir->filePath(QStringLiteral("usb")));
    }

    // Open once a day, close only after this connection changed something.
    void openAndClose()
    {
        if (Fixtures::onServer())
            QSKIP("backups of a server company are the server's");
        CompanyBackups::setAutomatic(true);
        const QString path = Fixtures::copyTo(Fixtures::templatePath(), *dir, QStringLiteral("company.tvl"));
        const auto session = [&](bool change) {
            std::shared_ptr<Workspace> ws;
            auto db = open(ws, path);
            CompanyBackups::takeAtOpen(*db);
            if (change)
                db->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyNumber = ?"), {QStringLiteral("Changed")});
            CompanyBackups::takeAtClose(*db);
            db->Close();
        };
        session(false);
        QCOMPARE(reasons(path), QStringList{QStringLiteral("opened")});
        clock = clock.addSecs(3600);
        session(false);   // the same day, nothing changed
        QCOMPARE(reasons(path), QStringList{QStringLiteral("opened")});
        clock = clock.addSecs(3600);
        session(true);
        QCOMPARE(reasons(path), (QStringList{QStringLiteral("opened"), QStringLiteral("closed")}));
        clock = clock.addDays(1);
        session(false);
        QCOMPARE(reasons(path), (QStringList{QStringLiteral("opened"), QStringLiteral("closed"), QStringLiteral("opened")}));
        // A backup before a large change holds the changes made until then: a close with
        // nothing changed since takes none.
        std::shared_ptr<Workspace> ws;
        auto db = open(ws, path);
        CompanyBackups::takeAtOpen(*db);
        db->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyNumber = ?"), {QStringLiteral("Changed")});
        CompanyBackups::takeBefore(*db, QStringLiteral("purge"));
        CompanyBackups::takeAtClose(*db);
        QCOMPARE(reasons(path).last(), QStringLiteral("purge"));
        QCOMPARE(reasons(path).size(), 4);
    }

    // One a day for thirty days, pruned after each: the last ten, and the newest of the
    // week before them (this week and three before it are kept by the week).
    void keptByTheRule()
    {
        if (Fixtures::onServer())
            QSKIP("backups of a server company are the server's");
        const QString path = Fixtures::copyTo(Fixtures::templatePath(), *dir, QStringLiteral("company.tvl"));
        std::shared_ptr<Workspace> ws;
        auto db = open(ws, path);
        const QDateTime first = clock;
        for (int day = 0; day < 30; ++day) {
            clock = first.addDays(day);
            CompanyBackups::takeBefore(*db, QStringLiteral("import"));
            CompanyBackups::waitUntilChecked();
        }
        QStringList days;
        for (const BackupRestore::Backup& b : BackupRestore::list(path))
            days << b.taken.date().toString(Qt::ISODate);
        QCOMPARE(days, (QStringList{"2026-03-31", "2026-03-30", "2026-03-29", "2026-03-28", "2026-03-27", "2026-03-26",
                                    "2026-03-25", "2026-03-24", "2026-03-23", "2026-03-22", "2026-03-15"}));
    }

    // A folder that cannot be made is told once, for every way a backup is taken, and the
    // work goes on.
    void unwritableFolderToldOnce()
    {
        if (Fixtures::onServer())
            QSKIP("backups of a server company are the server's");
        const QString path = Fixtures::copyTo(Fixtures::templatePath(), *dir, QStringLiteral("company.tvl"));
        // A file where the folder would be: not even the superuser can make a folder in it.
        const QString blocked = Fixtures::writeFile(*dir, QStringLiteral("not-a-folder"), "x");
        CompanyBackups::setChosenRoot(blocked + QStringLiteral("/backups"));
        CompanyBackups::setAutomatic(true);
        std::shared_ptr<Workspace> ws;
        auto db = open(ws, path);
        CompanyBackups::takeAtOpen(*db);
        CompanyBackups::takeBefore(*db, QStringLiteral("purge"));
        db->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyNumber = ?"), {QStringLiteral("Changed")});
        CompanyBackups::takeAtClose(*db);
        db->Close();
        CompanyBackups::takeBefore(path, QStringLiteral("compact"));
        CompanyBackups::waitUntilChecked();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.at(0).startsWith(QStringLiteral("A backup of %1 could not be written").arg(QDir::toNativeSeparators(path))),
                 qPrintable(told.at(0)));
        QVERIFY(told.at(0).contains(QStringLiteral("Your work goes on")));
        // The change was made all the same.
        db = open(ws, path);
        QCOMPARE(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM [Company Details] WHERE CompanyNumber = 'Changed'")), 1);
    }

    // The backup put back: the file holds the backup's rows again, with its own rights, and
    // nothing is left beside it.
    void putInPlace()
    {
        if (Fixtures::onServer())
            QSKIP("backups of a server company are the server's");
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("company.tvl"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        std::shared_ptr<Workspace> ws;
        auto db = open(ws, path);
        const qlonglong invoices = scalar(*db, QStringLiteral("SELECT COUNT(*) FROM Invoices"));
        const QString backup = CompanyBackups::takeNow(*db, QStringLiteral("import"));
        db->Execute(QStringLiteral("DELETE FROM Invoices"));
        db->Close();
        BackupRestore::putInPlace(backup, path);
        db = open(ws, path);
        QCOMPARE(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM Invoices")), invoices);
        QCOMPARE(modeOf(path), 0640);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("company.tvl")});
        // A backup that is not there changes nothing.
        db->Close();
        const QByteArray before = fileBytes(path);
        QVERIFY_THROWS_EXCEPTION(AppError, BackupRestore::putInPlace(dir->filePath(QStringLiteral("gone.tvl")), path));
        QCOMPARE(fileBytes(path), before);
    }

    void serverCompanyTakesNone()
    {
        if (!Fixtures::onServer())
            QSKIP("a company on a server only");
        const QString address = Fixtures::company(Fixtures::templatePath(), *dir, QStringLiteral("company.tvl"));
        QVERIFY(!address.isEmpty());
        CompanyBackups::setAutomatic(true);
        std::shared_ptr<Workspace> ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        auto db = ws->OpenDatabase(address, false, false, connectString());
        CompanyBackups::takeAtOpen(*db);
        CompanyBackups::takeBefore(*db, QStringLiteral("purge"));
        CompanyBackups::takeAtClose(*db);
        QVERIFY_THROWS_EXCEPTION(AppError, CompanyBackups::takeNow(*db, QStringLiteral("restore")));
        CompanyBackups::waitUntilChecked();
        QVERIFY(!QFileInfo::exists(CompanyBackups::folderFor(address)));
        QVERIFY(told.isEmpty());
    }
};

TAVREL_TEST(TestCompanyBackups)
#include "tst_companybackups.moc"
