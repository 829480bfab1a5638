#include "serial/TermiosLine.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::array<std::pair<int, speed_t>, 30> SpeedTable{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

// A UART that misses the asked rate by more than this is not running the line.
constexpr int SpeedTolerancePercent = 3;

tcflag_t SizeBits(int dataBits)
{
    switch (dataBits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

tcflag_t ParityBits(char parity)
{
    switch (parity) {
        case 'E': return PARENB;
        case 'O': return PARENB | PARODD;
        case 'M': return PARENB | PARODD | CMSPAR;
        case 'S': return PARENB | CMSPAR;
        default: return 0;
    }
}

// 1.5 stop bits are what a UART sends for CSTOPB with 5 data bits.
tcflag_t StopBits(int stopTenths)
{
    return stopTenths == 10 ? 0 : CSTOPB;
}

}  // namespace

std::optional<speed_t> SpeedForBaud(int baud)
{
    for (const auto &[rate, speed] : SpeedTable) {
        if (rate == baud)
            return speed;
    }
    return std::nullopt;
}

std::optional<int> BaudForSpeed(speed_t speed)
{
    for (const auto &[rate, constant] : SpeedTable) {
        if (constant == speed)
            return rate;
    }
    return std::nullopt;
}

bool LineCanBeSet(const LineSettings &settings)
{
    return UartCanTake(settings) && SpeedForBaud(settings.baud).has_value();
}

bool LineMarksReceivedBytes(const LineSettings &settings)
{
    return ParityBits(settings.parity) != 0;
}

termios RawLineTermios(const termios &base, const LineSettings &settings)
{
    termios t = base;
    // Input: no translation, no software flow control, breaks ignored. With parity,
    // INPCK with PARMRK makes the kernel mark bad bytes as 0xFF 0x00 X and double a
    // real 0xFF. Without it there is nothing to check, and leaving both off lets the
    // kernel pass received bytes through whole instead of one at a time.
    t.c_iflag &= ~tcflag_t(BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IMAXBEL
                           | IUCLC | INPCK | PARMRK);
    t.c_iflag |= IGNBRK;
    if (LineMarksReceivedBytes(settings))
        t.c_iflag |= INPCK | PARMRK;
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | SizeBits(settings.dataBits) | ParityBits(settings.parity)
                 | StopBits(settings.stopTenths);
    // VMIN 1 with a non-blocking descriptor: an empty line reads EAGAIN, so a read
    // of 0 bytes can only mean a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const speed_t speed = SpeedForBaud(settings.baud).value_or(B9600);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return t;
}

bool LineTookSettings(const LineSettings &settings, const termios &readBack)
{
    const std::optional<int> baud = BaudForSpeed(cfgetospeed(&readBack));
    if (!baud || std::abs(long(*baud) - settings.baud) * 100 > long(settings.baud) * SpeedTolerancePercent)
        return false;
    if ((readBack.c_cflag & CSIZE) != SizeBits(settings.dataBits))
        return false;
    if ((readBack.c_cflag & CSTOPB) != StopBits(settings.stopTenths))
        return false;
    const tcflag_t parity = ParityBits(settings.parity);
    const tcflag_t parityMask = parity ? tcflag_t(PARENB | PARODD | CMSPAR) : tcflag_t(PARENB);
    return (readBack.c_cflag & parityMask) == parity;
}
