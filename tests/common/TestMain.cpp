#include "Fixtures.h"
#include "PgTestServer.h"
#include "TestRegistry.h"
#include "platform/MessageService.h"
#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace TestRegistry {
std::vector<Factory>& factories()
{
    static std::vector<Factory> list;
    return list;
}
}

int main(int argc, char* argv[])
{
    // Tests never touch the user's own settings or data folders.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, home.filePath(QStringLiteral("system")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The run on a server needs one; without it the whole run is skipped (ctest shows it so).
    constexpr int kSkipped = 77;
    if (Fixtures::onServer() && !PgTestServer::available()) {
        fprintf(stderr, "%s\n", PgTestServer::skipReason());
        return kSkipped;
    }

    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // No test may block on a real message box: anything not scripted is answered here.
    ScriptedMessages fallback;
    setMessageService(&fallback);

    // TAVREL_TEST_CLASS=TestName runs that class alone (with its functions as arguments).
    const QByteArray only = qgetenv("TAVREL_TEST_CLASS");
    int failed = 0;
    for (const auto& make : TestRegistry::factories()) {
        std::unique_ptr<QObject> test(make());
        if (!only.isEmpty() && only != test->metaObject()->className())
            continue;
        if (QTest::qExec(test.get(), argc, argv) != 0)
            ++failed;
        setMessageService(&fallback);
    }
    setMessageService(nullptr);
    return failed == 0 ? 0 : 1;
}
