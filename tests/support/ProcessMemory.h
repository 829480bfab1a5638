#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

// A process's memory as the kernel counts it (/proc/PID/status), in bytes: "VmRSS"
// (resident now) or "VmHWM" (the most resident since start or the last reset); -1
// when it cannot be read.
inline qint64 ProcessMemory(pid_t pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Starts the count of this process's VmHWM afresh from what is resident now.
inline bool ResetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}
