// DTR, RTS, the break and the four status lines as the 16550 has them, through
// the component's modem-line calls.
#include "GuestLink.h"
#include "GuestReport.h"
#include "GuestSuites.h"
#include "UartRegisters.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int LcrBreak = 0x40;
// The kernel's modem-control bits beyond glibc's: the UART's two spare outputs and
// its loopback (asm-generic/termios.h).
constexpr int TiocmOut2 = 0x4000;
constexpr int TiocmLoop = 0x8000;

std::string Status(const ModemStatus &status)
{
    return std::string("CTS ") + (status.cts ? "up" : "down") + ", DSR " + (status.dsr ? "up" : "down")
           + ", DCD " + (status.dcd ? "up" : "down") + ", RI " + (status.ri ? "up" : "down");
}

// The chip's loopback: its outputs come back as its inputs (RTS to CTS, DTR to DSR,
// OUT1 to RI, OUT2 to DCD), so the status follows lines the guest drives itself.
// Set through a second descriptor of root's, past the component's exclusive hold.
bool SetLoopback(bool on, int outputs)
{
    const int fd = ::open(LineDevice().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int bits = TiocmLoop | outputs;
    const bool ok = ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

void RunModemControlChecks()
{
    const UartRegisters uart(LineDevice());
    SerialPort port;
    const SerialCode opened = OpenWith(port, LinePort, "9600,N,8,1");
    Check("modem.available", opened == SerialCode::Ok && port.ModemLinesAvailable() == SerialCode::Ok,
          "open=" + Num(opened) + " available=" + Num(port.ModemLinesAvailable()));

    const SerialCode dtrDown = port.SetDTREnable(false);
    const SerialCode rtsUp = port.SetRTSEnable(true);
    const int swapped = uart.ModemControl();
    Check("modem.dtr-down-rts-up",
          dtrDown == SerialCode::Ok && rtsUp == SerialCode::Ok && swapped >= 0
              && (swapped & (McrDtr | McrRts)) == McrRts,
          "DTR=" + Num(dtrDown) + " RTS=" + Num(rtsUp) + " MCR " + Hex(swapped) + " (want RTS alone)");
    const SerialCode dtrUp = port.SetDTREnable(true);
    const SerialCode rtsDown = port.SetRTSEnable(false);
    const int back = uart.ModemControl();
    Check("modem.dtr-up-rts-down",
          dtrUp == SerialCode::Ok && rtsDown == SerialCode::Ok && (back & (McrDtr | McrRts)) == McrDtr,
          "DTR=" + Num(dtrUp) + " RTS=" + Num(rtsDown) + " MCR " + Hex(back) + " (want DTR alone)");

    const int lcrBefore = uart.LineControl();
    const SerialCode breakOn = port.SetBreak(true);
    const int lcrDuring = uart.LineControl();
    const SerialCode breakOff = port.SetBreak(false);
    const int lcrAfter = uart.LineControl();
    Check("modem.break",
          breakOn == SerialCode::Ok && breakOff == SerialCode::Ok && lcrDuring >= 0 && (lcrDuring & LcrBreak)
              && !(lcrAfter & LcrBreak) && (lcrAfter & ~LcrBreak) == (lcrBefore & ~LcrBreak),
          "on=" + Num(breakOn) + " off=" + Num(breakOff) + " LCR before " + Hex(lcrBefore) + ", during "
              + Hex(lcrDuring) + ", after " + Hex(lcrAfter) + " (want bit 6 during only)");
    const BlockExchange block = ExchangeBlock(port, "MB", true);
    Check("modem.works-after-break",
          block.writeCode == SerialCode::Ok && block.hostGotExact && block.backExact,
          "bytes both ways after the break: "
              + std::string(block.hostGotExact && block.backExact ? "exact" : "WRONG"));

    // In loopback DSR follows DTR and CTS follows RTS; RI and DCD follow OUT1 and OUT2.
    ModemStatus withDtr;
    ModemStatus withRts;
    const bool looped = SetLoopback(true, TiocmOut2);
    // The second descriptor's open may raise the lines: they are set again after it.
    port.SetDTREnable(true);
    port.SetRTSEnable(false);
    const SerialCode readDtr = port.ReadModemStatus(withDtr);
    port.SetDTREnable(false);
    port.SetRTSEnable(true);
    const SerialCode readRts = port.ReadModemStatus(withRts);
    const bool unlooped = SetLoopback(false, TiocmOut2);
    port.SetDTREnable(true);
    port.SetRTSEnable(false);
    Check("modem.status-follows-lines",
          looped && unlooped && readDtr == SerialCode::Ok && readRts == SerialCode::Ok
              && withDtr == ModemStatus{false, true, true, false}
              && withRts == ModemStatus{true, false, true, false},
          "loopback=" + Num(looped) + " with DTR and OUT2: " + Status(withDtr)
              + "; with RTS and OUT2: " + Status(withRts));
    port.SetPortOpen(false);
    ModemStatus closed;
    Check("modem.status-closed", port.ReadModemStatus(closed) == SerialCode::PortNotOpen,
          "read while closed=" + Num(port.ReadModemStatus(closed)));
}
