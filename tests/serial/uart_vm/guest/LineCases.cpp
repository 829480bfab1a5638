/*
 * Opens the line with many settings and judges the outcome by the chip's registers, read past the
 * component, and by blocks of bytes exchanged with the host. Settings that must be refused have to
 * leave a closed port closed with its lines down, or an open port running its old line. Each case
 * opens the same device with its own port and closes it before the next, because the device has
 * one holder at a time. Registers are read only between exchanges, since reading the divisor
 * briefly switches the chip's data registers.
 */
#include "ExpectedLine.h"
#include "GuestLink.h"
#include "GuestReport.h"
#include "GuestSuites.h"
#include "UartRegisters.h"

#include <vector>

namespace {

// Every rate the component offers that a 16550 on the standard clock can make.
const std::vector<int> ChipRates
    = {50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Each parity (both letter cases), each word length, each stop-bit choice, and a
// few where they all differ from the defaults at once.
const std::vector<std::string> FormatCases = {
    "9600,E,8,1",   "9600,O,8,1",   "9600,M,8,1",   "9600,S,8,1", "9600,N,8,1", "9600,e,7,1",
    "9600,o,7,1",   "9600,m,7,1",   "9600,s,7,1",   "9600,n,7,1", "9600,N,6,1", "9600,N,5,1",
    "9600,N,5,1.5", "9600,E,5,1.5", "9600,S,5,1.5", "9600,N,6,2", "9600,N,7,2", "9600,N,8,2",
    "9600,O,7,2",   "110,S,6,2",    "115200,M,8,2", "50,O,5,1.5",
};

// Reads the registers afresh, so the text shows the chip at this moment and not the very values
// ChipRuns judged.
std::string RegisterEvidence(const UartRegisters &uart, const ExpectedLine &want)
{
    return "LCR=" + Hex(uart.LineControl()) + " (want " + Hex(want.LineControl()) + " under mask "
           + Hex(want.LineControlMask()) + ") divisor=" + Num(uart.Divisor()) + " (want "
           + Num(want.Divisor()) + ")";
}

bool ChipRuns(const UartRegisters &uart, const ExpectedLine &want)
{
    const int lcr = uart.LineControl();
    // A failed read is -1, which has every bit set and would survive any mask, so it is ruled out
    // first. Bits outside the mask are ignored.
    return lcr >= 0 && (lcr & want.LineControlMask()) == want.LineControl()
           && uart.Divisor() == want.Divisor();
}

void LineCase(const std::string &settings, int index)
{
    const ExpectedLine want = ExpectedLine::FromText(settings);
    const UartRegisters uart(LineDevice());
    SerialPort port;
    const SerialCode opened = OpenWith(port, LinePort, settings);
    Check("line.in-force[" + settings + "]", opened == SerialCode::Ok && ChipRuns(uart, want),
          "open=" + Num(opened) + " " + RegisterEvidence(uart, want));
    // ExchangeBlock does not stop on a failed write and would keep polling for up to five seconds,
    // so a failed open ends the case with one check instead of two.
    if (opened != SerialCode::Ok)
        return;
    // Alternate the two ways of taking input, so both meet the kernel's parity marking.
    const bool oneAtATime = index % 2 == 0;
    const BlockExchange block = ExchangeBlock(port, "L" + Num(index), oneAtATime);
    Check("line.bytes[" + settings + "]",
          block.writeCode == SerialCode::Ok && block.hostGotExact && block.backExact,
          "write=" + Num(block.writeCode) + " host-received=" + (block.hostGotExact ? "exact" : "WRONG")
              + " received-back=" + Num(long(block.received)) + (block.backExact ? " exact" : " WRONG")
              + (oneAtATime ? " (one at a time)" : " (all waiting)"));
    // The next case opens the same line, so this one must let go of it.
    port.SetPortOpen(false);
}

void RefusedAtOpen(const std::string &settings)
{
    const UartRegisters uart(LineDevice());
    SerialPort port;
    const SerialCode opened = OpenWith(port, LinePort, settings);
    const int mcr = uart.ModemControl();
    // If the register read fails, mcr is -1 with both line bits set, so the check fails and does
    // not mistake an unreadable chip for lowered lines.
    Check("refuse.at-open[" + settings + "]",
          opened == SerialCode::SettingsRefused && !port.PortOpen() && (mcr & (McrDtr | McrRts)) == 0,
          "open=" + Num(opened) + " (want 8015) PortOpen=" + Num(port.PortOpen()) + " MCR after=" + Hex(mcr)
              + " (DTR and RTS must be down)");
    if (port.PortOpen())
        port.SetPortOpen(false);
}

// A refused change on an open line leaves the line running what it ran.
void RefusedWhileOpen()
{
    const std::string held = "19200,E,7,1";
    const ExpectedLine want = ExpectedLine::FromText(held);
    const UartRegisters uart(LineDevice());
    SerialPort port;
    const SerialCode opened = OpenWith(port, LinePort, held);
    // All the bad settings are tried on one open port without resetting it between them. If one
    // were accepted, Settings and the registers would no longer match the held line, and the
    // checks after it would fail too.
    for (const std::string bad :
         {"230400,N,8,1", "921600,N,8,1", "14400,N,8,1", "9600,N,4,1", "9600,N,7,1.5", "9600,N,5,2"}) {
        const SerialCode code = port.SetSettings(bad);
        Check("refuse.while-open[" + bad + "]",
              opened == SerialCode::Ok && code == SerialCode::SettingsRefused && port.PortOpen()
                  && port.Settings() == held && ChipRuns(uart, want),
              "open=" + Num(opened) + " SetSettings=" + Num(code)
                  + " (want 8015) still open=" + Num(port.PortOpen()) + " Settings=" + port.Settings() + " "
                  + RegisterEvidence(uart, want));
    }
    // Differs from the held settings in rate, parity, word length and stop bits, so a part of the
    // change that did not reach the chip can show up.
    const std::string next = "2400,S,6,2";
    const SerialCode changed = port.SetSettings(next);
    const ExpectedLine nextWant = ExpectedLine::FromText(next);
    const BlockExchange block = ExchangeBlock(port, "W", true);
    // The registers are read here, after the block has gone both ways, so they also show that the
    // traffic left the new settings in place.
    Check("line.changed-while-open[" + held + "->" + next + "]",
          changed == SerialCode::Ok && ChipRuns(uart, nextWant) && block.hostGotExact && block.backExact,
          "SetSettings=" + Num(changed) + " " + RegisterEvidence(uart, nextWant) + " bytes both ways "
              + (block.hostGotExact && block.backExact ? "exact" : "WRONG"));
    port.SetPortOpen(false);
}

}  // namespace

void RunLineSettingsChecks()
{
    // The index runs on through both loops, 0 to 16 for the rates and 17 to 38 for the formats.
    // That keeps the block tags distinct and alternates the receive mode: index 0 reads one byte
    // at a time, index 1 takes all waiting. Adding a rate shifts the mode of every format.
    int index = 0;
    for (const int rate : ChipRates)
        LineCase(Num(rate) + ",N,8,1", index++);
    for (const std::string &settings : FormatCases)
        LineCase(settings, index++);
}

void RunRefusalChecks()
{
    // Rates the chip cannot make (beyond its clock, or no divisor near them),
    // and formats no 16550 sends.
    for (const std::string settings :
         {"230400,N,8,1", "460800,N,8,1", "921600,N,8,1", "4000000,N,8,1", "14400,N,8,1", "28800,N,8,1",
          "56000,N,8,1", "128000,N,8,1", "9600,N,4,1", "9600,E,4,2", "9600,N,6,1.5", "9600,N,7,1.5",
          "9600,N,8,1.5", "9600,N,5,2", "9600,M,5,2"})
        RefusedAtOpen(settings);
    // The refusals leave nothing behind: the port opens right after.
    SerialPort port;
    const SerialCode opened = OpenWith(port, LinePort, "9600,N,8,1");
    Check("refuse.port-free-after", opened == SerialCode::Ok, "open after the refusals=" + Num(opened));
    // RefusedWhileOpen opens this line through its own port, so waiting for the end of the scope
    // would be too late.
    port.SetPortOpen(false);
    RefusedWhileOpen();
}
