/*
 * Finds a serial device's I/O base in sysfs and reads the chip's registers one byte at a time
 * through /dev/port, where the file offset is the port number. Failed reads come back as -1, and
 * each access opens and closes its own descriptor.
 */
#include "UartRegisters.h"

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

constexpr int LcrOffset = 3;
constexpr int McrOffset = 4;
constexpr int LcrDivisorLatch = 0x80;

int IoBaseOf(const std::string &device)
{
    // "/dev/ttyS1" gives "ttyS1"; without a slash, rfind's npos plus 1 wraps to 0 and the whole
    // name is used.
    const std::string name = device.substr(device.rfind('/') + 1);
    std::ifstream port("/sys/class/tty/" + name + "/port");
    std::string text;
    if (!(port >> text))
        return 0;
    return int(std::stol(text, nullptr, 16));
}

}  // namespace

UartRegisters::UartRegisters(const std::string &device) : m_base(IoBaseOf(device))
{ }

int UartRegisters::Read(int offset) const
{
    const int fd = ::open("/dev/port", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    unsigned char value = 0;
    const bool ok = ::pread(fd, &value, 1, m_base + offset) == 1;
    ::close(fd);
    return ok ? value : -1;
}

bool UartRegisters::Write(int offset, int value) const
{
    const int fd = ::open("/dev/port", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const unsigned char byte = (unsigned char)value;
    const bool ok = ::pwrite(fd, &byte, 1, m_base + offset) == 1;
    ::close(fd);
    return ok;
}

int UartRegisters::LineControl() const
{
    return Read(LcrOffset);
}

int UartRegisters::ModemControl() const
{
    return Read(McrOffset);
}

int UartRegisters::Divisor() const
{
    const int lcr = Read(LcrOffset);
    // With the latch bit set, offsets 0 and 1 address the divisor's two bytes instead of data and
    // interrupt enable.
    if (lcr < 0 || !Write(LcrOffset, lcr | LcrDivisorLatch))
        return -1;
    const int low = Read(0);
    const int high = Read(1);
    // Restored before the results are checked, so a failed read does not leave the latch set.
    Write(LcrOffset, lcr);
    if (low < 0 || high < 0)
        return -1;
    // At 50 baud the divisor is 115200 / 50 = 2304, read as high 9 and low 0.
    return high << 8 | low;
}
