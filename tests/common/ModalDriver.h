#pragma once
// Driving a window that its caller shows modally, as a user would.
#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace ModalDriver {
// Runs `user` while `w` is shown modally by `open`; whatever `user` leaves open is closed
// afterwards without questions, so a failed check never leaves the test waiting.
inline void whileShown(QDialog& w, const std::function<void()>& user, const std::function<void()>& open)
{
    bool ran = false;
    QTimer::singleShot(0, &w, [&] {
        ran = true;
        if (QTest::qWaitForWindowExposed(&w))
            user();
        if (w.isVisible())
            w.QDialog::done(QDialog::Rejected);
    });
    open();
    QVERIFY2(ran, "the window was not shown");
}
}
