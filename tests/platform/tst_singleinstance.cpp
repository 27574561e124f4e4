// One running copy per user: a later copy reaches the first and asks it to come forward.
#include "common/TestRegistry.h"
#include "platform/SingleInstance.h"
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyActivatesTheFirst()
    {
        const QString key = QStringLiteral("tavrel-test-") + QUuid::createUuid().toString(QUuid::Id128);
        SingleInstance first(key);
        SingleInstance second(key);
        QVERIFY(!first.activateRunningCopy(200));   // nobody is running yet
        QVERIFY(first.listen());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        QVERIFY(second.activateRunningCopy(2000));
        QVERIFY(activated.wait(2000));
        QCOMPARE(activated.count(), 1);
    }

    void leftoverSocketOfACrashedCopyIsTakenOver()
    {
        const QString key = QStringLiteral("tavrel-test-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            // A server that went away without cleaning up leaves no one answering.
            SingleInstance crashed(key);
            QVERIFY(crashed.listen());
        }
        SingleInstance next(key);
        QVERIFY(!next.activateRunningCopy(200));
        QVERIFY(next.listen());
    }
};

TAVREL_TEST(TestSingleInstance)
#include "tst_singleinstance.moc"
