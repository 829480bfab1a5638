/*
 * Holds one conversation at a time with the host over a port the caller owns: open it, greet until
 * the host answers, then exchange blocks as often as needed. Each exchange writes a tagged request
 * and gathers the answer through Receive, which polls against a deadline, so a silent line yields
 * short data instead of a hang. SayFarewell alone opens a port of its own, so the line must be
 * free by then.
 */
#include "GuestLink.h"

#include "tests/serial/uart_vm/FarEndProtocol.h"

#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::string EnvironmentOr(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

std::string LineDevice()
{
    return EnvironmentOr("UART_VM_LINE", "/dev/ttyS1");
}

std::string CardDevice()
{
    return EnvironmentOr("UART_VM_CARD", "");
}

SerialCode OpenWith(SerialPort &port, int commPort, const std::string &settings)
{
    if (const SerialCode code = port.SetCommPort(std::int16_t(commPort)); code != SerialCode::Ok)
        return code;
    if (const SerialCode code = port.SetSettings(settings); code != SerialCode::Ok)
        return code;
    return port.SetPortOpen(true);
}

std::string Receive(SerialPort &port, size_t count, std::chrono::milliseconds timeout, bool oneAtATime)
{
    std::string received;
    std::string piece;
    port.SetInputLen(1);
    const auto end = std::chrono::steady_clock::now() + timeout;
    // `count` ends the loop but does not cap the result: taking everything waiting can overshoot
    // it, and a timeout returns fewer bytes, so callers check the size.
    while (received.size() < count && std::chrono::steady_clock::now() < end) {
        if (oneAtATime)
            port.Input(piece);
        else
            piece = port.Take(SerialPort::AllWaiting);
        if (piece.empty())
            std::this_thread::sleep_for(5ms);
        received += piece;
    }
    return received;
}

bool Greet(SerialPort &port)
{
    // Sixty tries of up to 500 ms each give the host about 30 seconds to come up.
    for (int attempt = 0; attempt < 60; ++attempt) {
        port.SetOutput("\n" + FarEnd::Hello);
        if (Receive(port, FarEnd::HelloReply.size(), 500ms, false).find(FarEnd::HelloReply)
            != std::string::npos)
            return true;
    }
    return false;
}

BlockExchange ExchangeBlock(SerialPort &port, const std::string &id, bool oneAtATime)
{
    BlockExchange result;
    const std::string values = FarEnd::AllByteValues();
    result.writeCode = port.SetOutput("\n" + FarEnd::BlockTag + id + "\n" + values);
    const std::string exact = FarEnd::Verdict(id, true);
    const std::string reply = Receive(port, exact.size() + values.size(), 5000ms, oneAtATime);
    result.received = reply.size();
    result.hostGotExact = reply.compare(0, exact.size(), exact) == 0;
    // The size is compared first because compare() throws when its start lies past the end of a
    // short reply.
    result.backExact = reply.size() == exact.size() + values.size()
                       && reply.compare(exact.size(), values.size(), values) == 0;
    return result;
}

void SayFarewell()
{
    SerialPort port;
    if (OpenWith(port, LinePort, "9600,N,8,1") != SerialCode::Ok)
        return;
    port.SetOutput("\n" + FarEnd::Farewell);
    Receive(port, FarEnd::Farewell.size(), 20000ms, false);
}
