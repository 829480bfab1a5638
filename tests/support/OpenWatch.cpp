/*
 * Queues inotify open events for one folder and hands out their names on request, without ever
 * waiting for one.
 */
#include "tests/support/OpenWatch.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

OpenWatch::OpenWatch(const QString &folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd >= 0)
        m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
}

OpenWatch::~OpenWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList OpenWatch::Opened()
{
    QStringList names;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        // Once the queue is drained, the non-blocking read fails with EAGAIN, which ends the loop.
        if (n <= 0)
            return names;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            names += event->len ? QFile::decodeName(event->name) : QStringLiteral("(the folder)");
            // Events vary in length: a fixed header, then `len` bytes of padded name.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}
