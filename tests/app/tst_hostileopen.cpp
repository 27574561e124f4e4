// Files from elsewhere opened as a company: damaged, changed by another program, not a
// company file at all, or not a file. Each is refused with one message that names it and
// says what is wrong and what to do, and nothing is written to it.
#include "common/Fixtures.h"
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/Database.h"
#include "database/Workspace.h"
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
};

TAVREL_TEST(TestHostileOpen)
#include "tst_hostileopen.moc"
