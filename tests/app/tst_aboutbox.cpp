// The about box: its texts, its layout, and the system information button.
#include "common/TestRegistry.h"
#include "platform/AppInfo.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "app/frmAbout.h"
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

// Checks frmAbout's label texts and layout, its registry lookup helper, and the message shown when
// no system information program can be started.
class TestAboutBox : public QObject
{
    Q_OBJECT

    static QString text(const frmAbout& box, const char* name)
    {
        auto* l = box.findChild<QLabel*>(QString::fromLatin1(name));
        // A missing label gives "<missing>", so the comparison fails with a readable value instead
        // of crashing on null.
        return l ? l->text() : QStringLiteral("<missing>");
    }

    static void writeRegistry(const QString& key, const QVariant& value)
    {
        // The registry is emulated by a system-scope INI file named after the executable. An
        // invalid value removes the key, and sync writes it out before GetKeyValue reads it.
        QSettings registry(QSettings::IniFormat, QSettings::SystemScope, AppInfo::exeName(), QStringLiteral("registry"));
        if (value.isValid())
            registry.setValue(key, value);
        else
            registry.remove(key);
        registry.sync();
    }

private slots:
    void textsAndLayout()
    {
        frmAbout box;
        box.show();
        QCOMPARE(box.windowTitle(), QStringLiteral("Tavrel Invoicing"));
        QCOMPARE(text(box, "lblTitle"), QStringLiteral("Tavrel 32-Bit"));
        // Requires three dot-separated numbers, for example "Version 1.2.3".
        QVERIFY(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+\\.\\d+$")).match(text(box, "lblVersion")).hasMatch());
        QCOMPARE(text(box, "LblCopyright"), AppInfo::legalNotice());
        QCOMPARE(text(box, "Lblweb"), AppInfo::webAddress());
        QCOMPARE(text(box, "lblDesclaimer"),
                 QStringLiteral("Warning! In no event will ") + AppInfo::companyName()
                     + QStringLiteral(" be liable for direct, indirect, incidental or consequential damages that "
                                      "occur through use or inability to use this product."));
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("ImgLogo"))->toolTip(), AppInfo::webSiteName());
        auto* ok = box.findChild<QPushButton*>(QStringLiteral("cmdOK"));
        QVERIFY(ok->isDefault());
        QCOMPARE(box.findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->text(), QStringLiteral("&System Info..."));
        // Nothing is cut off: every label shows its whole text inside the box.
        for (QLabel* l : box.findChildren<QLabel*>()) {
            QVERIFY2(box.rect().contains(l->geometry()), qPrintable(l->objectName()));
            // A word-wrapped label must be at least as tall as its text needs at its current
            // width.
            QVERIFY2(l->height() >= l->heightForWidth(l->width()) || !l->wordWrap(), qPrintable(l->objectName()));
        }
        // When TAVREL_TEST_SHOTS names a folder, a picture of the box is saved there.
        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS"))
            box.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/about.png"));
        // Return activates the default OK button, which must hide the box.
        QTest::keyClick(&box, Qt::Key_Return);
        QVERIFY(!box.isVisible());
    }

    void getKeyValue_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        // A missing key must return false and an empty value, overwriting the "stale" text; a
        // trailing NUL must be dropped.
        QTest::newRow("missing") << QVariant() << false << "";
        QTest::newRow("plain") << QVariant(QStringLiteral("/usr/bin/sysinfo")) << true << "/usr/bin/sysinfo";
        QTest::newRow("trailing NUL dropped") << QVariant(QStringLiteral("/opt/info") + QChar(0)) << true << "/opt/info";
    }

    void getKeyValue()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, found);
        QFETCH(QString, value);
        writeRegistry(QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Shared Tools/MSINFO/PATH"), stored);
        // Starting with "stale" shows that the out-parameter is always written, even when the key
        // is missing.
        QString got = QStringLiteral("stale");
        QCOMPARE(frmAbout::GetKeyValue(frmAbout::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                       QStringLiteral("PATH"), got),
                 found);
        QCOMPARE(got, value);
        // The key is removed afterwards so that one row does not affect the next.
        writeRegistry(QStringLiteral("HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Shared Tools/MSINFO/PATH"), QVariant());
    }

    void sysInfoUnavailable()
    {
        // Message boxes are captured instead of shown, so their prompts and buttons can be
        // compared.
        ScopedScriptedMessages msgs;
        SettingsStore::SaveSetting(QStringLiteral("Settings"), QStringLiteral("SystemInfo"),
                                   QStringLiteral("/nonexistent/sysinfo-program"));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");   // no desktop tool to fall back on
        frmAbout box;
        box.findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->click();
        // PATH is restored right after the click, before any comparison can fail and leave the
        // test environment changed.
        qputenv("PATH", path);
        // Exactly one box must appear, with this prompt and only an OK button.
        QCOMPARE(msgs.prompts(), QStringList{QStringLiteral("System Information Is Unavailable At This Time")});
        QCOMPARE(msgs.last().buttons, Msg::Buttons::Ok);
    }
};

TAVREL_TEST(TestAboutBox)
#include "tst_aboutbox.moc"
