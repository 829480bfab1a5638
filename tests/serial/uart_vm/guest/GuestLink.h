#pragma once

#include "serial/SerialPort.h"

#include <chrono>
#include <string>

// The guest's side of the conversation with the host's end of a line, through
// the component's public interface only.

// Port numbers as the guest's port map links them (see guest-init.sh).
inline constexpr int LinePort = 1;  // the 16550 at 0x2F8
inline constexpr int CardPort = 2;  // the PCI serial card that is pulled
inline constexpr int MissingPort = 3;

// The devices behind them, given by /init so that register reads do not depend on
// the component's own port map.
std::string LineDevice();
std::string CardDevice();

// CommPort, Settings, then PortOpen true; the first code that is not Ok.
SerialCode OpenWith(SerialPort &port, int commPort, const std::string &settings);

// Takes what arrives until `count` bytes came or `timeout` passed. One at a time
// reads Input with InputLen 1, one character a read; otherwise each take is of
// everything waiting, as the console's receive poll takes.
std::string Receive(SerialPort &port, size_t count, std::chrono::milliseconds timeout, bool oneAtATime);

// Greets the host until it answers; false when it never does.
bool Greet(SerialPort &port);

struct BlockExchange {
    SerialCode writeCode = SerialCode::Ok;
    bool hostGotExact = false;  // the host's verdict on the 256 values it received
    bool backExact = false;  // the 256 values the host sent, as the component gave them
    size_t received = 0;
};

// Sends all 256 byte values under the tag `id`, then takes the host's verdict and
// the 256 values it sends back.
BlockExchange ExchangeBlock(SerialPort &port, const std::string &id, bool oneAtATime);

// Tells the host the checks are over and waits (bounded) until it has nothing
// more to wait for.
void SayFarewell();
