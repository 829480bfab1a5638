#include "serial/SerialDevice.h"

#include "serial/PortLock.h"
#include "serial/SysfsPorts.h"
#include "serial/TermiosLine.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A device without modem lines (a pseudo-terminal) refuses these ioctls; that is no fault.
bool ModemLinesMissing(int err)
{
    return err == ENOTTY || err == EINVAL;
}

SerialCode SetModemLines(int fd)
{
    const int dtr = TIOCM_DTR;
    const int rts = TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIS, &dtr) != 0 && !ModemLinesMissing(errno))
        return SerialCodeFromErrno(errno, SerialCode::DeviceFailed);
    if (::ioctl(fd, TIOCMBIC, &rts) != 0 && !ModemLinesMissing(errno))
        return SerialCodeFromErrno(errno, SerialCode::DeviceFailed);
    return SerialCode::Ok;
}

}  // namespace

SerialCode OpenSerialDevice(const std::string &path, const LineSettings &settings, SerialDevice &device)
{
    // A serial-core slot with no UART behind it (also what a pulled card leaves
    // under its old name) is no port: said before anything is opened.
    struct stat node = {};
    if (::stat(path.c_str(), &node) == 0 && S_ISCHR(node.st_mode)
        && KindOfCharDevice(node.st_rdev) == CharDeviceKind::EmptySlot)
        return SerialCode::NoSuchPort;
    // Opening a tty already moves its modem lines, so a held port is refused here.
    std::string lockPath;
    PortLockHolder holder;
    if (const SerialCode code = TakePortLock(path, lockPath, holder); code != SerialCode::Ok)
        return code;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        ReleasePortLock(lockPath);
        return SerialCodeFromErrno(err, SerialCode::DeviceFailed);
    }
    SerialDevice opened{fd, false, lockPath};
    bool exclusive = false;
    const auto fail = [&](SerialCode code) {
        if (exclusive)
            ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        ReleasePortLock(opened.lockPath);
        return code;
    };

    if (!::isatty(fd))
        return fail(SerialCodeFromErrno(ENOTTY, SerialCode::NotSerialLine));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(SerialCodeFromErrno(errno, SerialCode::PortInUse));
    if (::ioctl(fd, TIOCEXCL) != 0)
        return fail(SerialCodeFromErrno(errno, SerialCode::DeviceFailed));
    exclusive = true;

    int lines = 0;
    opened.isUart = ::ioctl(fd, TIOCMGET, &lines) == 0;
    // A real UART receives nothing while closed; what a pseudo-terminal gathered
    // meanwhile is stale in the same way. It is dropped before the line runs at
    // its settings, so that nothing sent once they are in force is lost.
    ::tcflush(fd, TCIFLUSH);
    if (const SerialCode code = ApplyLineSettings(opened, settings); code != SerialCode::Ok)
        return fail(code);
    if (const SerialCode code = SetModemLines(fd); code != SerialCode::Ok)
        return fail(code);
    device = opened;
    return SerialCode::Ok;
}

SerialCode ApplyLineSettings(const SerialDevice &device, const LineSettings &settings)
{
    if (!LineCanBeSet(settings))
        return SerialCode::SettingsRefused;
    termios before{};
    if (::tcgetattr(device.fd, &before) != 0)
        return SerialCodeFromErrno(errno, SerialCode::DeviceFailed);
    const termios wanted = RawLineTermios(before, settings);
    if (::tcsetattr(device.fd, TCSANOW, &wanted) != 0)
        return SerialCodeFromErrno(errno, SerialCode::SettingsRefused);
    // tcsetattr succeeds when any part of the change was made: only the read-back
    // tells whether the UART runs the settings. A pseudo-terminal always reads back
    // 8 data bits without parity, so it is not held to the format.
    termios readBack{};
    if (::tcgetattr(device.fd, &readBack) != 0)
        return SerialCodeFromErrno(errno, SerialCode::DeviceFailed);
    if (device.isUart && !LineTookSettings(settings, readBack)) {
        ::tcsetattr(device.fd, TCSANOW, &before);
        return SerialCode::SettingsRefused;
    }
    return SerialCode::Ok;
}

void CloseSerialDevice(SerialDevice &device)
{
    if (device.fd < 0)
        return;
    // The exclusive flag lives on the terminal, not the descriptor: another holder
    // of the device (a board's end kept open) would otherwise keep it locked.
    ::ioctl(device.fd, TIOCNXCL);
    ::close(device.fd);
    ReleasePortLock(device.lockPath);
    device = SerialDevice{};
}
