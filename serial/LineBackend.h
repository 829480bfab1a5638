#pragma once

#include "serial/LineSettings.h"
#include "serial/ModemLines.h"
#include "serial/SerialCodes.h"

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>

class LineWaits;

// What carries an open line: a termios device, or a network serial server (RFC 2217
// or raw TCP). The component above reads and writes through this and waits on Fd()
// for input and room, and never learns which kind it has.
class LineBackend {
public:
    virtual ~LineBackend() = default;

    // The descriptor to wait on: readable when input may be there, writable when
    // there is room. Non-blocking.
    virtual int Fd() const = 0;

    // As ::read: the line's data bytes (framing removed), -1 with errno (EAGAIN when
    // nothing waits), 0 when the other end is gone.
    virtual ssize_t Read(char *buffer, size_t size) = 0;

    // As ::write: how many of the data bytes were taken, -1 with errno (EAGAIN when
    // there is no room).
    virtual ssize_t Write(const char *bytes, size_t size) = 0;

    // Runs the line at `settings`; SettingsRefused, with the settings before left in
    // force, when the line does not take them.
    virtual SerialCode Apply(const LineSettings &settings) = 0;

    // How long a request takes to come back over the line's carrier: zero for a
    // local device, the measured round trip for a network server. The pause after a
    // frame waits this much more, since every answer crosses it.
    virtual std::chrono::microseconds RoundTrip() const { return {}; }

    // The modem lines. A line that carries none (a pseudo-terminal, raw TCP) gives
    // NoModemLines for each; ModemLinesAvailable says so without asking the line.
    virtual SerialCode ModemLinesAvailable() const { return SerialCode::NoModemLines; }
    virtual SerialCode SetModemLine(ModemLine line, bool up);
    // Holds the line in the break condition (TX low) until called with false.
    virtual SerialCode SetBreak(bool on);
    virtual SerialCode ReadModemStatus(ModemStatus &status);

    // True when a write would not wait for room now: the descriptor is writable, or
    // has failed so that the write fails at once. A network line also needs nothing
    // of an earlier write waiting to go first.
    virtual bool CanWriteNow();
    // How the open line's requests (a modem line, a change of settings) wait for the
    // answer of a network server: on the event loop where `waits` lets them, else
    // blocked. A line whose requests are answered at once ignores it.
    virtual void SetRequestWaits(LineWaits *) { }
};

// Opens what `target` names (a device path, or an address such as
// "rfc2217://HOST:PORT", see NetAddress.h) at `settings`, DTR raised and RTS lowered.
// On failure `line` stays empty and nothing is left open. A network line's waits run
// on the event loop where `waits` lets them (see LineWaits.h).
SerialCode OpenLineBackend(const std::string &target, const LineSettings &settings,
                           std::unique_ptr<LineBackend> &line, LineWaits *waits = nullptr);
