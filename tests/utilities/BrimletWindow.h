#pragma once
// Looking at Brimlet's window and pressing its buttons as a user does, by the names of its
// actions and status panels.
#include "utilities/FrmBrimlet.h"
#include <QAction>
#include <QLabel>
#include <QTest>

namespace BrimletWindow {

inline bool enabled(const FrmBrimlet& w, const char* name)
{
    QAction* a = w.findChild<QAction*>(QString::fromLatin1(name));
    return a && a->isEnabled();
}

inline QString panel(const FrmBrimlet& w, const char* key)
{
    QLabel* l = w.findChild<QLabel*>(QString::fromLatin1(key));
    return l ? l->text() : QStringLiteral("<missing>");
}

inline void trigger(FrmBrimlet& w, const char* name)
{
    QAction* a = w.findChild<QAction*>(QString::fromLatin1(name));
    QVERIFY2(a, name);
    QVERIFY2(a->isEnabled(), name);
    a->trigger();
}

}
