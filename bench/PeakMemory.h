#pragma once
// The peak resident memory of this process, for the benchmarks that report it.
#include <QByteArray>
#include <QFile>

namespace PeakMemory {
// Kilobytes (VmHWM of /proc/self/status); -1 when it cannot be read.
inline long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
}
