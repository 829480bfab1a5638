#pragma once

#include "serial/SerialPort.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/Ser2net.h"

#include <QMetaType>

#include <chrono>
#include <functional>
#include <optional>

// What carries the board's line: its device, or ser2net on loopback in front of it,
// reached by RFC 2217 or as raw bytes over TCP.
enum class Carrier { Device, Rfc2217, RawTcp };
Q_DECLARE_METATYPE(Carrier)

// A serial component whose port 1 reaches a pseudo-terminal playing the board,
// through `carrier`. The port is left closed.
struct BoardLine {
    PortLinks links;
    PtyPeer board;
    std::optional<Ser2net> server;
    SerialPort port;

    explicit BoardLine(Carrier carrier);
    // False (with the server's log in `why`) when the server did not start.
    bool IsReady(QString &why) const;

    // Runs `run` with the server stopped (SIGSTOP to its own PID) until `stall` has
    // passed, so that what `run` asks of it is answered that much late.
    void WhileServerStalls(std::chrono::milliseconds stall, const std::function<void()> &run);
};
