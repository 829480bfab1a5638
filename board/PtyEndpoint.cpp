/*
 * Opens a pseudo-terminal and moves bytes through the board's end of it. Open must succeed before
 * ReadSome and WriteSome are of use; it prepares the console end first and makes the board's end
 * non-blocking last. When Open fails halfway, the descriptors opened so far stay in the members
 * and the destructor closes them.
 */
#include "board/PtyEndpoint.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads errno, so it has to come straight after the call that failed.
std::string Failure(const std::string &what)
{
    return "Could not " + what + " (" + std::strerror(errno) + ")";
}

}  // namespace

PtyEndpoint::~PtyEndpoint()
{
    if (m_keptConsoleEnd >= 0)
        ::close(m_keptConsoleEnd);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyEndpoint::Open(std::string &error)
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of this process; the
    // console end is opened the same way.
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        error = Failure("open a pseudo-terminal");
        return false;
    }
    char name[128];
    // The order matters: the console end can be opened by name only after grantpt and unlockpt.
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        error = Failure("prepare the pseudo-terminal");
        return false;
    }
    m_devicePath = name;
    m_keptConsoleEnd = ::open(name, O_RDWR | O_NOCTTY);
    if (m_keptConsoleEnd < 0) {
        error = Failure("open " + m_devicePath);
        return false;
    }
    termios settings{};
    if (tcgetattr(m_keptConsoleEnd, &settings) != 0) {
        error = Failure("read the line settings of " + m_devicePath);
        return false;
    }
    // Raw mode turns off echo, line editing and character translation, so bytes pass unchanged.
    // CLOCAL ignores the modem control lines and CREAD lets the line receive.
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    if (tcsetattr(m_keptConsoleEnd, TCSANOW, &settings) != 0) {
        error = Failure("set " + m_devicePath + " raw");
        return false;
    }
    // The flags already set are kept. Only the board's end changes: the console end was opened
    // separately and keeps its own flags.
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Failure("make the pseudo-terminal non-blocking");
        return false;
    }
    return true;
}

int PtyEndpoint::BaudRate() const
{
    // On the board's end tcgetattr reports the settings of the console's end.
    termios settings{};
    if (m_master < 0 || tcgetattr(m_master, &settings) != 0)
        return 0;
    return BaudFromSpeed(cfgetospeed(&settings));
}

ssize_t PtyEndpoint::ReadSome(char *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, size);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        // EIO is the hang-up seen when no console end is open, so it counts as nothing to read
        // rather than as an error.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EIO ? 0 : -1;
    }
}

ssize_t PtyEndpoint::WriteSome(const char *bytes, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::write(m_master, bytes, size);
        // The count may be below `size` when the buffer fills up; sending the rest is up to the
        // caller.
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

int BaudFromSpeed(unsigned speed)
{
    // On Linux these constants are codes, not rates, so each needs its own case. B0 and speeds
    // outside the table give 0.
    switch (speed) {
        case B50: return 50;
        case B75: return 75;
        case B110: return 110;
        case B134: return 134;
        case B150: return 150;
        case B200: return 200;
        case B300: return 300;
        case B600: return 600;
        case B1200: return 1200;
        case B1800: return 1800;
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        case B230400: return 230400;
        case B460800: return 460800;
        case B500000: return 500000;
        case B576000: return 576000;
        case B921600: return 921600;
        case B1000000: return 1000000;
        case B1152000: return 1152000;
        case B1500000: return 1500000;
        case B2000000: return 2000000;
        case B2500000: return 2500000;
        case B3000000: return 3000000;
        case B3500000: return 3500000;
        case B4000000: return 4000000;
        default: return 0;
    }
}
