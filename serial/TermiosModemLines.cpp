// The modem lines of a termios device, through the kernel's modem-control ioctls.
#include "serial/TermiosBackend.h"

#include <cerrno>
#include <sys/ioctl.h>

SerialCode TermiosBackend::ModemLinesAvailable() const
{
    return m_device.isUart ? SerialCode::Ok : SerialCode::NoModemLines;
}

SerialCode TermiosBackend::SetModemLine(ModemLine line, bool up)
{
    const int bits = line == ModemLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    if (::ioctl(m_device.fd, up ? TIOCMBIS : TIOCMBIC, &bits) != 0)
        return ModemLineCodeFromErrno(errno);
    return SerialCode::Ok;
}

SerialCode TermiosBackend::SetBreak(bool on)
{
    // A pseudo-terminal takes both and does nothing: it has no wire to hold low.
    if (::ioctl(m_device.fd, on ? TIOCSBRK : TIOCCBRK) != 0)
        return ModemLineCodeFromErrno(errno);
    return SerialCode::Ok;
}

SerialCode TermiosBackend::ReadModemStatus(ModemStatus &status)
{
    status = {};
    int bits = 0;
    if (::ioctl(m_device.fd, TIOCMGET, &bits) != 0)
        return ModemLineCodeFromErrno(errno);
    status.cts = (bits & TIOCM_CTS) != 0;
    status.dsr = (bits & TIOCM_DSR) != 0;
    status.dcd = (bits & TIOCM_CAR) != 0;
    status.ri = (bits & TIOCM_RNG) != 0;
    return SerialCode::Ok;
}
