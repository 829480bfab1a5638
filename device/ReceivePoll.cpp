#include "device/ReceivePoll.h"

#include "serial/SerialPort.h"

#include <chrono>

namespace {

// Characters with codes 0 to 9 never reach the log through the poll.
bool PassesPollFilter(char c)
{
    return static_cast<unsigned char>(c) >= 10;
}

// One tick stops taking characters after this long; nothing is lost, the rest
// waits in the component's buffer for the next tick.
constexpr auto TickBudget = std::chrono::milliseconds(5);

} // namespace

std::string TakeReceived(SerialPort &port)
{
    std::string taken;
    int waiting = port.InBufferCount();
    if (waiting == 0)
        return taken;
    taken.reserve(64 * 1024);  // one allocation covers the usual tick
    std::string character;
    const auto deadline = std::chrono::steady_clock::now() + TickBudget;
    // Characters are taken one per read until none wait. The count is asked once
    // for every batch it announces: those characters are certain to be there.
    do {
        for (int i = 0; i < waiting; ++i) {
            if (port.Input(character) != SerialCodes::Ok || character.empty())
                return taken;
            if (PassesPollFilter(character[0]))
                taken.push_back(character[0]);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    } while ((waiting = port.InBufferCount()) != 0);
    return taken;
}
