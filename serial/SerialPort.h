#pragma once

#include "serial/ModemLines.h"
#include "serial/SerialCodes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// When received bytes reached the component: the bytes from `offset` (counted in
// the text a take returned) on, up to the next arrival's offset, came in one read
// of the line at `msSinceEpoch` (the system clock, in milliseconds).
struct ByteArrival {
    std::size_t offset = 0;
    std::int64_t msSinceEpoch = 0;

    friend bool operator==(const ByteArrival &, const ByteArrival &) = default;
};

// The serial-line component: a small synchronous layer with the classic
// communications-control vocabulary over a line backend (a termios device, or a
// network serial server through RFC 2217 or raw TCP). Text is bytes: one
// std::string char is one 8-bit character on the line, nothing added or removed.
//
// Initial configuration: CommPort 1, Settings "9600,n,8,1", InputLen 1, no flow
// control, DTR raised and RTS lowered while open, parity errors delivered as '?',
// NUL and 0xFF kept. The program polls; the one notice the component gives is that
// bytes arrived while none waited (SetArrivalHandler), so that an idle program need
// not wake up to find nothing.
//
// Received bytes wait in the component's own buffer (a few MiB at most: when it is
// full the line is not read and the kernel holds the sender back). The line is read
// into it by Take, Input and Refill, by a write that waits for room, and between
// calls by the line's watch in the event loop; asking how many wait reads nothing.
class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // Port number, 1 = first port; see PortMap for which device a number reaches.
    std::int16_t CommPort() const;
    SerialCode SetCommPort(std::int16_t port);

    // A device to open instead of the one the port map gives for CommPort; empty
    // (the initial value) uses the port map. Takes effect at the next open.
    const std::string &DevicePath() const;
    SerialCode SetDevicePath(const std::string &path);

    // "baud,parity,data,stop", parity letter in either case. Parsed when written;
    // a text that does not parse is refused and the settings in force stay.
    const std::string &Settings() const;
    SerialCode SetSettings(const std::string &settings);

    // Reading never fails. Writing true opens with the CommPort and Settings in
    // force (8005 when already open, 8015 when the line cannot take the settings);
    // writing false closes (8012 when already closed).
    bool PortOpen() const;
    SerialCode SetPortOpen(bool open);
    // Opens `path` (a node or a network address) for the CommPort in force, past the
    // port map and DevicePath: for a lost line whose device is back under another
    // name. Fails as writing PortOpen true does; NoSuchPort for an empty path.
    SerialCode OpenAt(const std::string &path);

    // Writes every byte in order. While the line has no room it reads input into
    // the receive buffer as long as the buffer has room, so that a board that echoes
    // and waits to be read cannot stall the line; a line that takes no byte for
    // 2 s fails the write with 8023.
    SerialCode SetOutput(const std::string &bytes);
    // True when SetOutput would not wait for room now: the line has room (a network
    // line: nothing of an earlier write or request still waits for the server), or
    // the write would fail at once (closed, hung up, another use waiting). A program
    // that must never block asks first; a write it then makes still waits for a
    // remainder the line did not take at once.
    bool CanWriteNow();

    // While allowed (initially not), an open's waits (a host name's look-up, the
    // connection, a network server's answers) and a write's wait for room run on
    // the event loop where the calling thread runs one, as WaitForInput's do, with
    // the same bounds and outcomes, and so do a modem-line request's and a break's
    // wait for a network server's confirmation; stopping ends them early (a write
    // then fails with 8023, a request with NotConfirmed, an open as the step it was
    // in). For a program that holds its own
    // input meanwhile: while such a wait runs, what a timer asks of the line is
    // refused or does nothing (a second open 8005; a write, a modem-line or settings
    // change 8021; takes give ""; waits return at once), and a close is done as the
    // open, write or request returns (it then fails with 8018), so nothing is used from
    // under the waiting code. Elsewhere those waits block, bounded as above.
    void SetWaitsOnEventLoop(bool allowed);

    // Removes and returns up to `max` waiting characters (all with AllWaiting); ""
    // when none wait or the port is closed. The line is read first when fewer than
    // `max` wait, and otherwise now and then, so that taking one character at a time
    // costs no system call per character.
    std::string Take(std::size_t max);
    // The same, with when the taken bytes arrived: `arrivals` gets at least one
    // entry for a take that returns bytes, the first at offset 0. Arrivals within
    // one millisecond count as one.
    std::string Take(std::size_t max, std::vector<ByteArrival> &arrivals);
    static constexpr std::size_t AllWaiting = std::numeric_limits<std::size_t>::max();

    // Reads what the line holds into the buffer, taking nothing: for a program that
    // waits without taking (a pause) and keeps the line flowing meanwhile.
    void Refill();

    // Waits (no spinning) until characters wait in the receive buffer or `timeout`
    // has passed, reading what arrives into the buffer and taking nothing. True
    // when characters wait, at once when some already did; false on timeout, while
    // closed and once the line has hung up with nothing waiting.
    // Where the calling thread runs the component's event loop (that of a
    // QCoreApplication), the loop runs while it waits: timers fire, windows
    // repaint, and the line's watch reads arrivals; elsewhere it blocks in poll().
    bool WaitForInput(std::chrono::milliseconds timeout);

    // Waits the same way until `deadline` on the steady clock, never returning
    // sooner (unless stopping), and reads arrivals into the buffer meanwhile. While
    // closed there is no line to read: it only waits.
    void WaitUntil(std::chrono::steady_clock::time_point deadline);

    // While stopping, every wait returns at once and a program's sequence sends no
    // further frame; setting it ends a wait in progress. For a program that stops
    // a sequence between two frames.
    void SetStopping(bool stopping);
    bool Stopping() const;

    // Take(InputLen), all waiting when InputLen is 0; 8018 and "" while closed.
    SerialCode Input(std::string &out);

    std::int16_t InputLen() const;
    SerialCode SetInputLen(std::int16_t count);

    // Received characters waiting in the buffer (at most 32767); never fails, 0 while
    // closed. It only reports: nothing is read, nothing re-armed.
    std::int16_t InBufferCount() const;

    // The baud rate of the Settings in force (for the pacing pause).
    int BaudRate() const;

    // How long a request takes to come back over the line's carrier: zero for a
    // local device and while closed; for a network line the round trip measured on
    // it (RFC 2217: the server's answers to the line's requests, the largest of the
    // last few; raw TCP: the kernel's measure of the connection). Read when asked.
    std::chrono::microseconds RoundTrip() const;

    // The modem lines of the open line. Opening raises DTR and lowers RTS; these
    // change them until the line closes. All give PortNotOpen while closed and
    // NoModemLines on a line that has none (a pseudo-terminal, raw TCP); a network
    // server that does not confirm a request gives NotConfirmed.
    SerialCode ModemLinesAvailable() const;
    SerialCode SetDTREnable(bool up);
    SerialCode SetRTSEnable(bool up);
    // Holds the line in the break condition until called with false: the caller
    // times the break (it is not held here, so that the caller's thread runs on).
    SerialCode SetBreak(bool on);
    // CTS, DSR, DCD and RI as the line has them now.
    SerialCode ReadModemStatus(ModemStatus &status);

    // True once the open device has hung up (adapter pulled, peer closed), or a
    // network server ended the line by a fault of its own.
    bool HungUp() const;
    // Why, once HungUp: LineHungUp when the device or server went away; 8025 when a
    // network server broke its protocol; 8023 when it read nothing of what the line
    // had to send for the write time-out. Ok while not hung up or closed. Later
    // uses of the open line fail with it too.
    SerialCode LineFault() const;

    // Called from the event loop (of a QCoreApplication; without one no notice is
    // given), never inside a use of the component, when bytes arrive while its
    // buffer was empty, and when the line hangs up. It only says that; the bytes are
    // still taken through Take or Input, the hang-up read from HungUp.
    // A notice starts a burst: no further notice is given until the program calls
    // RearmArrivalNotice, and meanwhile the line is read by the program's own takes
    // (and between them too while the line floods). So a program that polls a
    // steady stream is woken by its own polls only.
    void SetArrivalHandler(std::function<void()> handler);

    // Ends a burst: for a program whose take found nothing and that stops polling.
    // The next arrival is told again; bytes already waiting are told at the next
    // turn of the event loop, so none wait without a notice.
    void RearmArrivalNotice();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
