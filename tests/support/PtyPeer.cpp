/*
 * Plays the board at the far end of a pseudo-terminal: the test writes and reads the master while
 * the console opens the slave by its path. The constructor also holds a slave descriptor of its
 * own, which keeps the line up and lets the test look into the console's input queue. The master
 * is non-blocking, so the methods do their own waiting with poll. HangUp closes both ends, after
 * which sending and receiving stop at once.
 */
#include "tests/support/PtyPeer.h"

#include "serial/TermiosLine.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

PtyPeer::PtyPeer()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    // Not inherited by processes a test starts: a child holding the board's end
    // would keep the line from hanging up.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    // Holding the slave open keeps the master from reading EIO while the console's
    // end is closed between connections, as a real board stays on the wire.
    m_keepSlave = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_keepSlave >= 0) {
        // Raw mode from the start, so that bytes sent before the console applies its own settings
        // are neither echoed nor translated nor held back for a line end.
        termios t{};
        tcgetattr(m_keepSlave, &t);
        cfmakeraw(&t);
        tcsetattr(m_keepSlave, TCSANOW, &t);
    }
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPeer::~PtyPeer()
{
    HangUp();
}

bool PtyPeer::Send(const QByteArray &bytes)
{
    qsizetype done = 0;
    QElapsedTimer clock;
    clock.start();
    while (done < bytes.size() && m_master >= 0) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The ten seconds cover the whole call but are checked only when a write makes no
        // progress, so a slow reader that keeps taking bytes is not cut off by them.
        if (clock.elapsed() > 10000)
            return false;
        pollfd p{m_master, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    return done == bytes.size();
}

QByteArray PtyPeer::Receive(int count, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < count && m_master >= 0) {
        char buffer[4096];
        const ssize_t n
            = ::read(m_master, buffer, std::min<size_t>(sizeof buffer, size_t(count - got.size())));
        if (n > 0) {
            got.append(buffer, n);
            continue;
        }
        // Checked after the read, so even a timeout of 0 returns bytes already waiting. On a
        // timeout the caller gets the shorter result.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, int(std::min<qint64>(left, 20)));
    }
    return got;
}

QByteArray PtyPeer::ReceiveAll(int quietMs)
{
    QByteArray got;
    for (;;) {
        pollfd p{m_master, POLLIN, 0};
        // The quiet time starts anew after each read: with 50 ms, a peer sending every 20 ms keeps
        // this going.
        if (m_master < 0 || ::poll(&p, 1, quietMs) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

bool PtyPeer::AwaitAtConsole(int count, int timeoutMs) const
{
    // The held end is the same terminal as the console's: its input queue is the one
    // the console reads.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // FIONREAD counts the queued bytes without taking them. Bytes the console has already read
        // no longer count, so this suits a console that is not reading yet.
        int waiting = 0;
        if (m_keepSlave < 0 || ::ioctl(m_keepSlave, FIONREAD, &waiting) != 0)
            return false;
        if (waiting >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int PtyPeer::BaudRate() const
{
    termios t{};
    // On Linux, the master reports the settings of the slave side, thus the speed the console set
    // there.
    if (m_master < 0 || tcgetattr(m_master, &t) != 0)
        return 0;
    return BaudForSpeed(cfgetospeed(&t)).value_or(0);
}

void PtyPeer::HangUp()
{
    if (m_keepSlave >= 0)
        ::close(m_keepSlave);
    // The -1 keeps a second call, such as the destructor's, from closing a number that may since
    // belong to another file.
    m_keepSlave = -1;
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
