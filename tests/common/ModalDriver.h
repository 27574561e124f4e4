#pragma once
// Driving a window that its caller shows modally, as a user would.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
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

// Runs `user` on the dialog of type T that `open` shows modally (one it makes itself),
// then closes it if it is still open. True when such a dialog was shown.
template <class T>
inline bool onModal(const std::function<void(T&)>& user, const std::function<void()>& open)
{
    bool ran = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        poll.stop();
        ran = true;
        if (QTest::qWaitForWindowExposed(w))
            user(*w);
        if (w->isVisible())
            w->done(QDialog::Rejected);
    });
    poll.start();
    open();
    poll.stop();
    return ran;
}

// Replaces a box's text as a user does: select everything, type over it (or delete it).
inline void retype(QLineEdit* e, const QString& text)
{
    QVERIFY(e);
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        QTest::keyClicks(e, text);
}

// The entry box of that name in w.
inline QLineEdit* box(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(QString::fromLatin1(name)); }

// retype for the box of that name in w.
inline void type(QWidget& w, const char* name, const QString& text)
{
    QLineEdit* e = box(w, name);
    QVERIFY2(e, name);
    retype(e, text);
}

inline void click(QWidget& w, const char* name)
{
    auto* b = w.findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}
}
