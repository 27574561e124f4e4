#include "common/TestRegistry.h"
#include "database/PasswordVerifier.h"
#include "database/Schema.h"
#include "database/company/CompanyDatabase.h"
#include "platform/AppInfo.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "shell/System.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <memory>

class SystemTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A new, empty company database as the open one, with two customers.
    void openFreshCompany()
    {
        const QString path = m_dir.filePath("system.tvl");
        QFile::remove(path);
        const QString password = PasswordVerifier::defaultPassword();
        Schema::create(path, password);
        CompanyWorkspace = Workspace::CreateWorkspace(QString(), "admin", QString());
        CompanyDb = CompanyWorkspace->OpenDatabase(path, false, false, ";pwd=" + password);
        CompanyDb->Execute("INSERT INTO Customers (CustomerRef, CustomerName, CreditLimit) VALUES (?, ?, ?)",
                           {"ACME", "Acme Ltd", 500.0});
        CompanyDb->Execute("INSERT INTO Customers (CustomerRef, CustomerName, CreditLimit) VALUES (?, ?, ?)",
                           {"BOLT", "Bolt & Sons", QVariant()});
    }

private slots:
    void cleanup()
    {
        CompanyDb.reset();
        CompanyWorkspace.reset();
        QSettings s(QSettings::IniFormat, QSettings::UserScope, AppInfo::exeName(), AppInfo::exeName());
        s.clear();
        s.sync();
    }

    void roundTo_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected");
        QTest::newRow("half up") << 2.345 << 2 << 2.35;
        QTest::newRow("negative half goes up") << -2.345 << 2 << -2.34;
        QTest::newRow("negative half whole") << -2.5 << 0 << -2.0;
        QTest::newRow("positive half whole") << 2.5 << 0 << 3.0;
        QTest::newRow("below half") << 1.2349 << 2 << 1.23;
        QTest::newRow("already round") << 19.99 << 2 << 19.99;
        QTest::newRow("tens") << 1235.0 << -1 << 1240.0;
        QTest::newRow("binary just below half") << 1.005 << 2 << 1.01;
    }

    void roundTo()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        QCOMPARE(System::RoundTo(value, decimals), expected);
    }

    void stringRemove_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks") << "a b  c" << " " << "abc";
        QTest::newRow("longer part") << "1,234,567" << ",2" << "134,567";
        QTest::newRow("case matters") << "Tax TAX tax" << "tax" << "Tax TAX ";
        QTest::newRow("empty part") << "a b" << "" << "a b";
        QTest::newRow("absent") << "abc" << "x" << "abc";
    }

    void stringRemove()
    {
        QFETCH(QString, text);
        QFETCH(QString, part);
        QFETCH(QString, expected);
        QCOMPARE(System::StringRemove(text, part), expected);
    }

    void fileExists()
    {
        QTemporaryDir dir;
        QVERIFY(!System::FileExists(dir.path()));
        QVERIFY(!System::FileExists(dir.filePath("missing.tvl")));
        QVERIFY(!System::FileExists(QString()));

        const QString path = dir.filePath("readonly.tvl");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(System::FileExists(path));
    }

    void isBlank()
    {
        QLineEdit edit;
        QLabel label;
        QCheckBox check;
        QComboBox combo;
        QTextEdit text;
        const QList<QWidget*> widgets = {&edit, &label, &check, &combo, &text};
        for (QWidget* w : widgets)
            QVERIFY2(System::IsBlank(w), w->metaObject()->className());
        edit.setText("x");
        label.setText("x");
        check.setText("x");
        combo.addItem("x");
        text.setPlainText("x");
        for (QWidget* w : widgets)
            QVERIFY2(!System::IsBlank(w), w->metaObject()->className());
    }

    void fontCopyTakesEveryAttribute()
    {
        QFont source("Serif", 11);
        source.setPointSizeF(13.5);
        source.setItalic(true);
        source.setStrikeOut(true);
        source.setUnderline(true);
        source.setWeight(QFont::DemiBold);
        QFont target("Sans", 8);
        System::FontCopy(target, source);
        QCOMPARE(target.family(), source.family());
        QCOMPARE(target.pointSizeF(), 13.5);
        QVERIFY(target.italic() && target.strikeOut() && target.underline());
        QCOMPARE(target.weight(), QFont::DemiBold);
        QCOMPARE(target.bold(), source.bold());
    }

    void calculatorThatCannotRunIsReported()
    {
        ScopedScriptedMessages messages;
        SettingsStore::SaveSetting("Settings", "Calculator", "/nonexistent/tavrel-calc");
        QCOMPARE(System::CalculatorRun(), qint64(0));
        QCOMPARE(messages.prompts(), QStringList("Can't run: /nonexistent/tavrel-calc"));
        QCOMPARE(messages.last().icon, Msg::Icon::Exclamation);
    }

    void calculatorFromTheSettingIsStarted()
    {
        ScopedScriptedMessages messages;
        SettingsStore::SaveSetting("Settings", "Calculator", "true --ignored");
        QVERIFY(System::CalculatorRun() > 0);
        QVERIFY(messages.shown.isEmpty());
    }

    void lookupsOverTheOpenCompany()
    {
        openFreshCompany();
        ScopedScriptedMessages messages;
        QCOMPARE(System::RecordCountGet("SELECT * FROM Customers"), 2L);
        QCOMPARE(System::RecordCountGet("SELECT * FROM Customers WHERE CustomerRef = ?", {"ACME"}), 1L);
        QCOMPARE(System::RecordCountGet("SELECT * FROM Invoices"), 0L);

        QCOMPARE(System::SingleValueGet("SELECT CustomerName FROM Customers WHERE CustomerRef = ?", {"BOLT"}),
                 QVariant("Bolt & Sons"));
        // No invoices yet: the one row holds NULL, which callers tell apart from "no row".
        const QVariant next = System::SingleValueGet("SELECT Max(invoicenumber) + 1 FROM invoices");
        QVERIFY(!next.isValid() || next.isNull());
        QCOMPARE(System::SingleValueGet("SELECT CustomerName FROM Customers").toInt(), -99);   // two rows
        QCOMPARE(System::SingleValueGet("SELECT CustomerName FROM Customers WHERE 0").toInt(), -99);   // none

        QCOMPARE(System::FieldLookup("Customers", "CreditLimit", "CustomerRef", "ACME").toDouble(), 500.0);
        QVERIFY(System::FieldLookup("Customers", "CreditLimit", "CustomerRef", "BOLT").isNull());
        QVERIFY(System::FieldLookup("Customers", "CreditLimit", "CustomerRef", "NONE").isNull());
        QCOMPARE(System::FieldLookup("Company Details", "CompanyName", "CompanyId", 999), QVariant());
        QVERIFY(messages.shown.isEmpty());
    }

    void lookupFailuresAreReportedWithTheirPlace_data()
    {
        QTest::addColumn<int>("routine");
        QTest::addColumn<QString>("location");
        QTest::newRow("count") << 0 << "SYS005-";
        QTest::newRow("single value") << 1 << "SYS006-";
        QTest::newRow("field") << 2 << "SYS014-";
    }

    void lookupFailuresAreReportedWithTheirPlace()
    {
        QFETCH(int, routine);
        QFETCH(QString, location);
        openFreshCompany();
        ScopedScriptedMessages messages;
        switch (routine) {
        case 0: QCOMPARE(System::RecordCountGet("SELECT * FROM NoSuchTable"), -1L); break;
        case 1: QCOMPARE(System::SingleValueGet("SELECT NoSuchColumn FROM Customers").toInt(), -99); break;
        default: QVERIFY(System::FieldLookup("Customers", "NoSuchColumn", "CustomerRef", "ACME").isNull()); break;
        }
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.last().prompt.startsWith(location), qPrintable(messages.last().prompt));
        QCOMPARE(messages.last().icon, Msg::Icon::Exclamation);

        // Without an open company the same routines report instead of crashing.
        CompanyDb.reset();
        messages.clear();
        QCOMPARE(System::RecordCountGet("SELECT * FROM Customers"), -1L);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY(messages.last().prompt.startsWith("SYS005-"));
    }
};

TAVREL_TEST(SystemTest)
#include "tst_system.moc"
