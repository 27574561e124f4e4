// The hourglass gives way to the arrow while a dialog asks the user, and comes back after.
#include "common/TestRegistry.h"
#include "shell/FormParts.h"
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>

namespace {
Qt::CursorShape pointer()
{
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}
bool pointerOverridden() { return QApplication::overrideCursor() != nullptr; }
}

class TestWaitCursor : public QObject
{
    Q_OBJECT

private slots:
    void dialogsShowTheArrow_data()
    {
        QTest::addColumn<int>("modality");
        QTest::addColumn<int>("whileShown");
        QTest::newRow("application modal") << int(Qt::ApplicationModal) << int(Qt::ArrowCursor);
        QTest::newRow("window modal") << int(Qt::WindowModal) << int(Qt::ArrowCursor);
        QTest::newRow("modeless keeps the hourglass") << int(Qt::NonModal) << int(Qt::WaitCursor);
    }

    void dialogsShowTheArrow()
    {
        QFETCH(int, modality);
        QFETCH(int, whileShown);
        QWidget owner;
        owner.show();
        {
            FormParts::WaitCursor wait;
            QCOMPARE(pointer(), Qt::WaitCursor);
            QDialog asking(&owner);
            asking.setWindowModality(Qt::WindowModality(modality));
            asking.show();
            QVERIFY(QTest::qWaitForWindowExposed(&asking));
            QCOMPARE(int(pointer()), whileShown);
            asking.hide();
            QCOMPARE(pointer(), Qt::WaitCursor);

            // Shown and closed again, and destroyed while shown: the hourglass each time.
            asking.show();
            asking.hide();
            QCOMPARE(pointer(), Qt::WaitCursor);
            auto* gone = new QDialog(&owner);
            gone->setWindowModality(Qt::WindowModality(modality));
            gone->show();
            delete gone;
            QCOMPARE(pointer(), Qt::WaitCursor);
        }
        QVERIFY(!pointerOverridden());
    }

    // Work whose hourglass was only for loading the dialog ends it while the dialog is open:
    // the ordinary pointer stays, during and after.
    void hourglassEndedWhileTheDialogIsOpen()
    {
        {
            FormParts::WaitCursor first;   // dialogs are watched from the first hourglass on
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QDialog asking;
        asking.setWindowModality(Qt::ApplicationModal);
        asking.show();
        QCOMPARE(pointer(), Qt::ArrowCursor);
        QApplication::restoreOverrideCursor();
        QVERIFY(!pointerOverridden());
        asking.hide();
        QVERIFY(!pointerOverridden());
    }

    // A dialog that asks from inside another, both over the hourglass.
    void nestedDialogs()
    {
        Qt::CursorShape inner = Qt::BlankCursor;
        Qt::CursorShape outerAfter = Qt::BlankCursor;
        {
            FormParts::WaitCursor wait;
            QDialog outer;
            QTimer::singleShot(0, &outer, [&] {
                QDialog second(&outer);
                QTimer::singleShot(0, &second, [&] {
                    inner = pointer();
                    second.reject();
                });
                second.exec();
                outerAfter = pointer();
                outer.reject();
            });
            outer.exec();
            QCOMPARE(pointer(), Qt::WaitCursor);
        }
        QCOMPARE(inner, Qt::ArrowCursor);
        QCOMPARE(outerAfter, Qt::ArrowCursor);
        QVERIFY(!pointerOverridden());
    }
};

TAVREL_TEST(TestWaitCursor)
#include "tst_waitcursor.moc"
