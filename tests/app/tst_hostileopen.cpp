// Files from elsewhere opened as a company: damaged, changed by another program, not a
// company file at all, or not a file. Each is refused with one message that names it and
// says what is wrong and what to do, and nothing is written to it.
#include "common/Fixtures.h"
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/Database.h"
#include "database/OpenCheck.h"
#include "database/Workspace.h"
#include "database/company/CompanyBackups.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/FrmPick.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "shell/DamagedCompany.h"
#include "shell/Errors.h"
#include "app/frmMain.h"
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

QString makeCompany(const QTemporaryDir& dir, const QString& name, const QString& company)
{
    const QString path = Fixtures::copyTo(Fixtures::templatePath(), dir, name);
    auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
    auto db = ws->OpenDatabase(path, true, false, QStringLiteral(";pwd=419TQW"));
    db->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyName = ?"), {company});
    return path;
}

// Runs SQL on the file as another program would; returns the first value of its result.
QByteArray raw(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QByteArray first;
    const QByteArray text = sql.toUtf8();
    const char* next = text.constData();
    while (next && *next && sqlite3_prepare_v2(db, next, -1, &stmt, &next) == SQLITE_OK && stmt) {
        if (sqlite3_step(stmt) == SQLITE_ROW && first.isEmpty())
            first = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    sqlite3_close(db);
    return first;
}
}

class TestHostileOpen : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        try {
            SettingsStore::DeleteSetting(QStringLiteral("DATABASE"));
        } catch (...) {
        }
        CompanyDatabase::closeAll();
        CompanyDatabase::setSampleDatabasePath(dir->filePath(QStringLiteral("nosample.tvl")));
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        CompanyDatabase::setSampleDatabasePath(QString());
        msgs.reset();
        dir.reset();
    }

    void refusedWithOneClearMessage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("said");  // what the message must say besides the file's name
        const QString repair = QStringLiteral("Brimlet's Repair");
        QTest::newRow("trigger planted") << "trigger" << QStringList{QStringLiteral("trigger wipe"), repair};
        QTest::newRow("column renamed") << "column" << QStringList{QStringLiteral("Company Details"), repair};
        QTest::newRow("damaged page") << "damaged" << QStringList{QStringLiteral("damaged"), repair};
        QTest::newRow("another program's database") << "foreign"
                                                    << QStringList{QStringLiteral("not a Tavrel company file")};
        QTest::newRow("made by a newer Tavrel") << "newer" << QStringList{QStringLiteral("newer version of Tavrel")};
    }

    void refusedWithOneClearMessage()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, said);
        const QString good = makeCompany(*dir, QStringLiteral("good.tvl"), QStringLiteral("Good Company"));
        const QString bad = kind == QLatin1String("foreign") ? dir->filePath(QStringLiteral("notes.tvl"))
                                                              : makeCompany(*dir, QStringLiteral("bad.tvl"),
                                                                            QStringLiteral("Bad Company"));
        if (kind == QLatin1String("trigger")) {
            raw(bad, QStringLiteral("INSERT INTO Customers (CustomerName) VALUES ('Kept'); "
                                    "CREATE TRIGGER wipe AFTER INSERT ON Invoices BEGIN DELETE FROM Customers; END"));
        } else if (kind == QLatin1String("column")) {
            raw(bad, QStringLiteral("ALTER TABLE [Company Details] RENAME COLUMN InvoiceMsgLine3 TO InvoicdMsgLine3"));
        } else if (kind == QLatin1String("damaged")) {
            const int page = raw(bad, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'Customers'")).toInt();
            const int pageSize = raw(bad, QStringLiteral("PRAGMA page_size")).toInt();
            QVERIFY(page > 1);
            QFile f(bad);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * pageSize));
            f.write(QByteArray(64, char(0xA5)));
        } else if (kind == QLatin1String("foreign")) {
            raw(bad, QStringLiteral("CREATE TABLE Notes (Text TEXT); INSERT INTO Notes VALUES ('x')"));
        } else {
            raw(bad, QStringLiteral("UPDATE TavrelMeta SET Value = '99' WHERE Name = 'FormatVersion'"));
        }
        frmMain w(good);
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Good Company"));
        const QByteArray before = fileHash(bad);

        msgs->clear();
        QVERIFY(!w.OpenCompanyDatabase(bad, false));

        QCOMPARE(msgs->shown.size(), 1);
        const QString prompt = msgs->last().prompt;
        QVERIFY2(prompt.startsWith(QLatin1String("MAI013-")), qPrintable(prompt));
        QVERIFY2(prompt.contains(QFileInfo(bad).fileName()), qPrintable(prompt));
        for (const QString& words : said)
            QVERIFY2(prompt.contains(words), qPrintable(prompt));
        QCOMPARE(fileHash(bad), before);
        QCOMPARE(CompanyDb->path(), good);
    }

    // Only a regular file is taken for a company database; a named pipe is never opened
    // (reading it would wait for ever), and neither is a folder or a link to nothing.
    void onlyRegularFilesAreCompanyFiles()
    {
        const QString good = makeCompany(*dir, QStringLiteral("good.tvl"), QStringLiteral("Good Company"));
        const QString pipe = dir->filePath(QStringLiteral("pipe.tvl"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // A writer holds the pipe open, so a mistaken open of it returns at once.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(writer >= 0);
        const QString folder = dir->filePath(QStringLiteral("folder.tvl"));
        QVERIFY(QDir().mkpath(folder));
        const QString dangling = dir->filePath(QStringLiteral("dangling.tvl"));
        QVERIFY(QFile::link(dir->filePath(QStringLiteral("gone.tvl")), dangling));

        for (const QString& path : {pipe, folder, dangling})
            QVERIFY2(!CompanyDatabase::isCompanyDatabaseFile(path), qPrintable(path));
        QVERIFY(CompanyDatabase::isCompanyDatabaseFile(good));

        // Named on the command line, the pipe is reported by name and the last company opens.
        SettingsStore::SaveSetting(QStringLiteral("DATABASE"), QStringLiteral("LAST_OPENED_DATABASE0"), good);
        msgs->clear();
        frmMain w(pipe);
        ::close(writer);
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Good Company"));
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY2(msgs->last().prompt.contains(pipe), qPrintable(msgs->last().prompt));
    }

    // A file damaged after it opened: the first read that meets the damage tells the user
    // once, by the file's name; the reads after it say nothing; the company closes with its
    // windows and nothing is written to the file.
    void damageFoundAtWorkClosesTheCompany()
    {
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("work.tvl"));
        const int page = raw(path, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'Customers'")).toInt();
        const int pageSize = raw(path, QStringLiteral("PRAGMA page_size")).toInt();
        QVERIFY(page > 1);
        frmMain w(path);
        w.show();
        QVERIFY(CompanyDb);
        QDialog other(&w);
        other.show();
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * pageSize));
            f.write(QByteArray(64, char(0xA5)));
        }
        const QByteArray damaged = fileHash(path);

        msgs->clear();
        w.findChild<QAction*>(QStringLiteral("mnuCustomers"))->trigger();
        // Every record a window goes on to read fails the same way.
        for (int row = 0; row < 5; ++row) {
            try {
                CustomersView->Requery();
            } catch (...) {
                ErrorReport(QString(), QString(), 0, QStringLiteral("CUS001"));
            }
        }
        QCOMPARE(msgs->shown.size(), 1);
        const QString prompt = msgs->last().prompt;
        QVERIFY2(prompt.contains(QLatin1String("'work.tvl' is damaged")), qPrintable(prompt));
        QVERIFY2(prompt.contains(QLatin1String("Brimlet's Repair")), qPrintable(prompt));

        QTRY_VERIFY(!CompanyDb);
        QVERIFY(!other.isVisible());
        QVERIFY(!DefaultPickIfMade() || !DefaultPickIfMade()->isVisible());
        QVERIFY(!w.findChild<QAction*>(QStringLiteral("mnuInvoices"))->isEnabled());
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("HELP"))->text(), QStringLiteral("No open database."));
        QCOMPARE(msgs->shown.size(), 1);
        QCOMPARE(fileHash(path), damaged);
        DamagedCompany::reset();
    }

    // A large file opens before its whole check has run; when that check then finds damage
    // (here an index page, which nothing read at the open), the user is told once and the
    // company closes, as when work meets the damage.
    void damageFoundByTheCheckAfterOpen()
    {
        const QString path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("big.tvl"));
        // A long address makes the file larger than those checked whole at the open.
        raw(path, QStringLiteral("UPDATE Addresses SET AddressLine2 = hex(zeroblob(4500000)) "
                                 "WHERE rowid = (SELECT min(rowid) FROM Addresses)"));
        QVERIFY(QFileInfo(path).size() > OpenCheck::kFullCheckBytes);
        const int page = raw(path, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE type = 'index' AND "
                                                  "tbl_name = 'Invoices' AND sql IS NOT NULL"))
                             .toInt();
        const int pageSize = raw(path, QStringLiteral("PRAGMA page_size")).toInt();
        QVERIFY(page > 1);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * pageSize));
            f.write(QByteArray(64, char(0xA5)));
        }

        frmMain w(path);
        QVERIFY(CompanyDb);
        QTRY_VERIFY_WITH_TIMEOUT(!CompanyDb, 30000);
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY2(msgs->last().prompt.contains(QLatin1String("'big.tvl' is damaged")), qPrintable(msgs->last().prompt));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("HELP"))->text(), QStringLiteral("No open database."));
        DamagedCompany::reset();
    }

    // A name on the command line that is not a regular file is reported by that name, with
    // the message File > Open gives, whatever its extension; a regular file of another
    // extension is passed over without a word. The last company opens instead.
    void commandLineFileNotThereIsReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("reported");
        QTest::newRow("missing, no extension") << "gone" << "missing" << true;
        QTest::newRow("missing company file") << "gone.tvl" << "missing" << true;
        QTest::newRow("folder") << "folder" << "folder" << true;
        QTest::newRow("link to nothing") << "dangling" << "dangling" << true;
        QTest::newRow("file of another kind") << "notes.txt" << "text" << false;
    }

    void commandLineFileNotThereIsReported()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, reported);
        const QString good = makeCompany(*dir, QStringLiteral("good.tvl"), QStringLiteral("Good Company"));
        SettingsStore::SaveSetting(QStringLiteral("DATABASE"), QStringLiteral("LAST_OPENED_DATABASE0"), good);
        const QString path = dir->filePath(name);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(dir->filePath(QStringLiteral("gone")), path));
        else if (kind == QLatin1String("text"))
            Fixtures::writeFile(*dir, name, "a note");

        msgs->clear();
        frmMain w(path);
        QCOMPARE(msgs->prompts(), reported ? QStringList{QStringLiteral("Can't open database: ") + path} : QStringList());
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Good Company"));
    }

    // What a compaction cut off left beside the file: its temporary files go at the open, and
    // the backup copy it made first is told of with its date. When the file itself does not
    // open, that copy is offered in its place; the failed file is kept aside, never lost.
    void leftoversBesideTheFile_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<int>("answer");  // to the offer of the backup copy
        QTest::newRow("sound file: told of the copy") << false << 0;
        QTest::newRow("damaged file: copy put in its place") << true << int(Msg::Yes);
        QTest::newRow("damaged file: copy declined") << true << int(Msg::No);
    }

    void leftoversBesideTheFile()
    {
        QFETCH(bool, damaged);
        QFETCH(int, answer);
        const QString path = makeCompany(*dir, QStringLiteral("co.tvl"), QStringLiteral("Now"));
        const QString backup = path + QStringLiteral("--");
        QVERIFY(QFile::rename(makeCompany(*dir, QStringLiteral("old.tvl"), QStringLiteral("Before")), backup));
        const QDateTime written(QDate(2026, 3, 14), QTime(9, 26, 53));
        {
            QFile f(backup);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(written, QFileDevice::FileModificationTime));
        }
        const QByteArray backupBytes = fileHash(backup);
        const QStringList temporary{path + QStringLiteral(".compacting-a1b2c3"), path + QStringLiteral(".rebuilding-d4e5f6")};
        for (const QString& t : temporary)
            Fixtures::writeFile(*dir, QFileInfo(t).fileName(), "half a file");
        if (damaged) {
            const int page = raw(path, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'Customers'")).toInt();
            const int pageSize = raw(path, QStringLiteral("PRAGMA page_size")).toInt();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * pageSize));
            f.write(QByteArray(64, char(0xA5)));
        }
        const QByteArray fileBefore = fileHash(path);
        if (answer)
            msgs->answer(answer);

        frmMain w(path);

        for (const QString& t : temporary)
            QVERIFY2(!QFileInfo::exists(t), qPrintable(t));
        const QString when = QLocale().toString(written, QLocale::LongFormat);
        const QStringList asides = QDir(dir->path()).entryList({QStringLiteral("co.tvl.damaged-*")});
        QVERIFY(!msgs->shown.isEmpty());
        const QString first = msgs->shown.first().prompt;
        QVERIFY2(first.contains(QLatin1String("co.tvl--")) && first.contains(when), qPrintable(first));
        if (!damaged) {
            QCOMPARE(msgs->shown.size(), 1);
            QCOMPARE(msgs->last().icon, Msg::Icon::Information);
            QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Now"));
            QCOMPARE(fileHash(backup), backupBytes);
            QVERIFY(asides.isEmpty());
            return;
        }
        QCOMPARE(msgs->shown.first().buttons, Msg::Buttons::YesNo);
        QVERIFY2(first.contains(QLatin1String("'co.tvl' is damaged")), qPrintable(first));
        if (answer == Msg::No) {
            QCOMPARE(msgs->shown.size(), 1);
            QVERIFY(!CompanyDb);
            QCOMPARE(fileHash(path), fileBefore);
            QCOMPARE(fileHash(backup), backupBytes);
            QVERIFY(asides.isEmpty());
            return;
        }
        QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Before"));
        QCOMPARE(asides.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^co\\.tvl\\.damaged-\\d{8}-\\d{6}$")).match(asides.first()).hasMatch(),
                 qPrintable(asides.first()));
        QCOMPARE(fileHash(dir->filePath(asides.first())), fileBefore);
        QVERIFY(!QFileInfo::exists(backup));
        QCOMPARE(msgs->shown.size(), 2);
        QVERIFY2(msgs->last().prompt.contains(asides.first()), qPrintable(msgs->last().prompt));
    }

    // A damaged company file with a backup among the company's backups: the newest good one
    // is offered with the refusal; Yes puts it in place (the damaged file kept aside) and
    // opens it, No leaves the file as it was and nothing open.
    void damagedOfferedItsBackup_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(Msg::Yes);
        QTest::newRow("no") << int(Msg::No);
    }

    void damagedOfferedItsBackup()
    {
        QFETCH(int, answer);
        const QString path = makeCompany(*dir, QStringLiteral("co.tvl"), QStringLiteral("Before"));
        {
            auto ws = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
            auto db = ws->OpenDatabase(path, true, false, QStringLiteral(";pwd=419TQW"));
            CompanyBackups::takeNow(*db, QStringLiteral("closed"));
            db->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyName = ?"), {QStringLiteral("Now")});
        }
        const int page = raw(path, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'Customers'")).toInt();
        const int pageSize = raw(path, QStringLiteral("PRAGMA page_size")).toInt();
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * pageSize));
            f.write(QByteArray(64, char(0xA5)));
        }
        const QByteArray damaged = fileHash(path);
        msgs->answer(answer);

        frmMain w(path);

        QVERIFY(!msgs->shown.isEmpty());
        const MessageRequest offer = msgs->shown.first();
        QCOMPARE(offer.buttons, Msg::Buttons::YesNo);
        QVERIFY2(offer.prompt.contains(QLatin1String("'co.tvl' is damaged")) && offer.prompt.contains(QLatin1String("A good backup of co.tvl was taken")),
                 qPrintable(offer.prompt));
        const QStringList asides = QDir(dir->path()).entryList({QStringLiteral("co.tvl.damaged-*")});
        if (answer == Msg::No) {
            QCOMPARE(msgs->shown.size(), 1);
            QVERIFY(!CompanyDb);
            QCOMPARE(fileHash(path), damaged);
            QVERIFY(asides.isEmpty());
        } else {
            QCOMPARE(CompanyDetails.CompanyName, QStringLiteral("Before"));
            QCOMPARE(asides.size(), 1);
            QCOMPARE(fileHash(dir->filePath(asides.first())), damaged);
            QCOMPARE(msgs->shown.size(), 2);
            QVERIFY2(msgs->last().prompt.contains(QLatin1String("was restored from the backup taken")), qPrintable(msgs->last().prompt));
        }
        CompanyDatabase::closeAll();
        QDir(CompanyBackups::folderFor(path)).removeRecursively();
    }
};

TAVREL_TEST(TestHostileOpen)
#include "tst_hostileopen.moc"
