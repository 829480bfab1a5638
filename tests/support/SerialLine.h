#pragma once

#include "serial/SerialPort.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"

#include <QByteArray>

#include <string>

// A serial component whose port 1 is linked to a pseudo-terminal; the peer plays
// the board.
struct SerialLine {
    PortLinks links;
    PtyPeer peer;
    SerialPort port;

    SerialLine() { links.Link(1, peer.DevicePath()); }
};

inline std::string StdBytes(const QByteArray &bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// `size` bytes holding every byte value in many neighbourhoods, led by the
// sequences the kernel uses to mark received bytes (0xFF 0xFF, 0xFF 0x00 X).
QByteArray AllByteValues(qsizetype size);

// How many characters wait once the component has read the line: for tests that
// wait (QTRY_COMPARE) for bytes to reach it while nothing takes them.
inline std::int16_t WaitingAfterRefill(SerialPort &port)
{
    port.Refill();
    return port.InBufferCount();
}

// Reads Input of `port` until `count` bytes came or `timeoutMs` passed.
QByteArray CollectInput(SerialPort &port, qsizetype count, int timeoutMs = 20000);
