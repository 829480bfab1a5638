#pragma once

#include <string>

// The registers of a 16550 read straight from its I/O ports through /dev/port,
// so that what the chip runs is seen without asking the tty layer or the
// component. Only used while the line is idle: reading the divisor sets the
// divisor latch bit for a moment.
class UartRegisters {
public:
    // `device` such as "/dev/ttyS1"; its I/O base comes from sysfs.
    explicit UartRegisters(const std::string &device);

    bool Valid() const { return m_base > 0; }
    int Base() const { return m_base; }

    int LineControl() const;  // LCR
    int ModemControl() const;  // MCR
    int Divisor() const;  // DLL/DLM, read with the latch bit set for a moment

private:
    int Read(int offset) const;
    bool Write(int offset, int value) const;

    int m_base = 0;
};

// MCR bits.
inline constexpr int McrDtr = 0x01;
inline constexpr int McrRts = 0x02;
// The emulated chip's clock divided by 16: the rate of divisor 1.
inline constexpr int UartBaseRate = 115200;
