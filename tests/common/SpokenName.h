#pragma once
// What a screen reader hears as the name of a control.
#include <QAccessible>
#include <QObject>
#include <QString>

inline QString spokenName(QObject* o)
{
    QAccessibleInterface* iface = o ? QAccessible::queryAccessibleInterface(o) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no accessible interface>");
}
