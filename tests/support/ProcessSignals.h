#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whether a process has a handler of its own for the signal `number`: the kernel
// lists the caught signals as a mask in the process's status (/proc/PID/status).
// A test waits for it before it sends the signal, so that the signal meets the
// program's handler, not the default action of a process still starting.
inline bool CatchesSignal(qint64 pid, int number)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
    }
    return false;
}
