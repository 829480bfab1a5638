#pragma once

#include "serial/SerialCodes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The serial-line component: a small synchronous layer over POSIX termios with the
// classic communications-control vocabulary. Text is bytes: one std::string char is
// one 8-bit character on the line, nothing added or removed.
//
// Initial configuration: CommPort 1, Settings "9600,n,8,1", InputLen 1, no flow
// control, DTR raised and RTS lowered while open, parity errors delivered as '?',
// NUL and 0xFF kept. The program polls; the one notice the component gives is that
// bytes arrived while none waited (SetArrivalHandler), so that an idle program need
// not wake up to find nothing.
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

    // Writes every byte in order; keeps draining input while it waits for room.
    SerialCode SetOutput(const std::string &bytes);

    // Removes and returns up to InputLen waiting characters (all when InputLen is 0);
    // "" when none wait.
    SerialCode Input(std::string &out);

    std::int16_t InputLen() const;
    SerialCode SetInputLen(std::int16_t count);

    // Received characters waiting; never fails, 0 while closed. Answered from the
    // component's own buffer (a few MiB at most: when it is full the line is not
    // read and the kernel holds the sender back), refilled from the kernel without
    // a system call per character.
    std::int16_t InBufferCount();

    // The baud rate of the Settings in force (for the pacing pause).
    int BaudRate() const;

    // True once the open device has hung up (adapter pulled, peer closed).
    bool HungUp() const;

    // Called from the event loop, never inside a use of the component, when bytes
    // arrive while its buffer was empty, and when the line hangs up. It only says
    // that; the bytes are still taken through Input, the hang-up read from HungUp.
    // After a notice the program is expected to poll until InBufferCount finds
    // nothing waiting; until then no further notice is given, and the program's own
    // polls read the line.
    void SetArrivalHandler(std::function<void()> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
