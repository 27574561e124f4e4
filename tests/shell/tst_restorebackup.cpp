// File > Restore from Backup as a user works it: the company's backups listed newest first
// with their invoices, Restore keeping the current file first and bringing back the chosen
// one; a server company's list saying how the server backs it up; and a damaged company file
// offered its newest good backup.
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/Recordset.h"
#include "database/company/BackupRestore.h"
#include "database/company/CompanyBackups.h"
#include "database/company/CompanyDatabase.h"
#include "platform/MessageService.h"
#include "shell/CompanyRestore.h"
#include "shell/FrmRestoreBackup.h"
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {
qlonglong invoices()
{
    return CompanyDb->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Invoices"), dbOpenSnapshot, dbReadOnly)->Field(0).toLongLong();
}

QStringList column(QTreeWidget* list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(c);
    return texts;
}
}

class TestRestoreBackup : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;
    QDateTime clock;
    QString path;
    qlonglong all = 0;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        clock = QDateTime(QDate(2026, 3, 2), QTime(9, 15, 30));
        CompanyBackups::setClock([this] { return clock; });
        CompanyRestore::tellFailures();
        path = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("company.tvl"));
        CompanyDatabase::install(CompanyDatabase::open(path));
        all = invoices();
        QVERIFY(all > 3);
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        CompanyBackups::waitUntilChecked();
        CompanyBackups::setClock({});
        CompanyBackups::setTeller({});
        CompanyBackups::resetTold();
        QDir(CompanyBackups::folderFor(path)).removeRecursively();
        msgs.reset();
    }

    // Two backups, all invoices before the purge and three fewer before the import; the
    // older one chosen. Yes restores it after keeping the current file; No changes nothing.
    void restoreChosen_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(Msg::Yes);
        QTest::newRow("no") << int(Msg::No);
    }

    void restoreChosen()
    {
        QFETCH(int, answer);
        CompanyBackups::takeBefore(*CompanyDb, QStringLiteral("purge"));
        CompanyDb->Execute(QStringLiteral("DELETE FROM Invoices WHERE InvoiceId IN (SELECT InvoiceId FROM Invoices "
                                          "ORDER BY InvoiceId DESC LIMIT 3)"));
        clock = clock.addSecs(3 * 3600);
        CompanyBackups::takeBefore(*CompanyDb, QStringLiteral("import"));
        CompanyBackups::waitUntilChecked();
        const qlonglong fewer = all - 3;
        QCOMPARE(invoices(), fewer);

        FrmRestoreBackup window(path);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lstBackups"));
        auto* restore = window.findChild<QPushButton*>(QStringLiteral("CmdRestore"));
        QVERIFY(list && restore);
        QCOMPARE(column(list, 0), (QStringList{QStringLiteral("3/2/26 12:15:30"), QStringLiteral("3/2/26 09:15:30")}));
        QCOMPARE(column(list, 1), (QStringList{QStringLiteral("before import"), QStringLiteral("before purge")}));
        QCOMPARE(column(list, 3), (QStringList{QLocale().toString(fewer), QLocale().toString(all)}));
        QVERIFY(!column(list, 4).at(0).isEmpty());
        QVERIFY(column(list, 2).at(0).endsWith(QStringLiteral("kB")) || column(list, 2).at(0).endsWith(QStringLiteral("MB")));
        QCOMPARE(list->accessibleName(), QStringLiteral("Backups"));
        // The newest is chosen at first; the user picks the older one.
        QVERIFY(restore->isEnabled());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        if (qEnvironmentVariableIsSet("TAVREL_RESTORE_SHOT"))
            window.grab().save(qEnvironmentVariable("TAVREL_RESTORE_SHOT"));

        clock = clock.addSecs(60);
        msgs->answer(answer);
        QTest::mouseClick(restore, Qt::LeftButton);
        CompanyBackups::waitUntilChecked();
        const MessageRequest question = msgs->shown.at(0);
        QVERIFY2(question.prompt.startsWith(QStringLiteral("Put the backup taken 3/2/26 09:15:30 (before purge: %1 invoices")
                                                .arg(QLocale().toString(all))),
                 qPrintable(question.prompt));
        QCOMPARE(question.defaultAnswer, int(Msg::No));
        if (answer == int(Msg::No)) {
            QVERIFY(window.isVisible());
            QCOMPARE(invoices(), fewer);
            QCOMPARE(BackupRestore::list(path).size(), 2);
            return;
        }
        QVERIFY(!window.isVisible());
        // Opened again, with the chosen content.
        QVERIFY(CompanyDb);
        QCOMPARE(CompanyDb->path(), path);
        QCOMPARE(invoices(), all);
        // The file as it was is the newest backup now.
        const QList<BackupRestore::Backup> backups = BackupRestore::list(path);
        QCOMPARE(backups.size(), 3);
        QCOMPARE(backups.at(0).reason, QStringLiteral("restore"));
        QCOMPARE(backups.at(0).invoices, fewer);
        QCOMPARE(msgs->shown.size(), 2);
        QVERIFY2(msgs->last().prompt.startsWith(QStringLiteral("%1 was restored from the backup taken 3/2/26 09:15:30 "
                                                               "(before purge): %2 invoices, the last numbered")
                                                    .arg(QDir::toNativeSeparators(path), QLocale().toString(all))),
                 qPrintable(msgs->last().prompt));
        QVERIFY(msgs->last().prompt.contains(QStringLiteral("taken 3/2/26 12:16:30")));
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("company.tvl")});
    }

    // No backups yet: the window says when they are taken, and nothing can be restored.
    void noBackupsYet()
    {
        FrmRestoreBackup window(path);
        QCOMPARE(window.findChild<QTreeWidget*>(QStringLiteral("lstBackups"))->topLevelItemCount(), 0);
        QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("CmdRestore"))->isEnabled());
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("lblBackups"))->text().startsWith(QStringLiteral("No backups of")));
    }

    // A company on a server: no list, the server's pg_dump shown with the address (never
    // its password); Escape closes the window.
    void serverCompany()
    {
        FrmRestoreBackup window(QStringLiteral("postgresql://tavrel:secret@db1:5433/acme"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lstBackups"));
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!list->isEnabled());
        QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("CmdRestore"))->isEnabled());
        const QString text = window.findChild<QLabel*>(QStringLiteral("lblBackups"))->text();
        QVERIFY2(text.contains(QStringLiteral("made on the server, with pg_dump")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("pg_dump --format=custom --file=acme.dump &quot;postgresql://tavrel@db1:5433/acme&quot;")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("secret")));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // A damaged company file: with a good backup the newest is offered and, on Yes, put in
    // place with the damaged file kept beside it; without one nothing is offered.
    void damagedOffered_data()
    {
        QTest::addColumn<bool>("backedUp");
        QTest::addColumn<int>("answer");
        QTest::newRow("backup, yes") << true << int(Msg::Yes);
        QTest::newRow("backup, no") << true << int(Msg::No);
        QTest::newRow("no backup") << false << int(Msg::Yes);
    }

    void damagedOffered()
    {
        QFETCH(bool, backedUp);
        QFETCH(int, answer);
        if (backedUp) {
            CompanyBackups::takeBefore(*CompanyDb, QStringLiteral("import"));
            CompanyBackups::waitUntilChecked();
        }
        CompanyDatabase::closeAll();
        {
            // Its pages overwritten from the second on.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(4096));
            f.write(QByteArray(16 * 4096, char(0xA5)));
        }
        const QByteArray damaged = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        clock = clock.addSecs(60);
        msgs->answer(answer);
        const CompanyRestore::Offer offer = CompanyRestore::offerNewestBackup(path, QStringLiteral("It is damaged."));
        QCOMPARE(offer.offered, backedUp);
        QCOMPARE(offer.restored, backedUp && answer == int(Msg::Yes));
        if (!backedUp) {
            QVERIFY(msgs->shown.isEmpty());
            return;
        }
        QVERIFY(msgs->shown.at(0).prompt.startsWith(QStringLiteral("It is damaged.\n\nA good backup of company.tvl was taken 3/2/26 09:15:30 (before import)")));
        const QString aside = dir->filePath(QStringLiteral("company.tvl.damaged-20260302-091630"));
        if (!offer.restored) {
            QVERIFY(!QFileInfo::exists(aside));
            return;
        }
        QVERIFY(offer.told.contains(QDir::toNativeSeparators(aside)));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);
        CompanyDatabase::install(CompanyDatabase::open(path));
        QCOMPARE(invoices(), all);
    }
};

TAVREL_TEST(TestRestoreBackup)
#include "tst_restorebackup.moc"
