#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class SerialPort;
struct ByteArrival;

// Everything the receive poll moves into the log this tick, already filtered:
// characters with codes 0 to 9 are dropped, every other one is kept in order.
// Takes what waits in bulk, the same bytes as one character a read would give, and
// stops after a bounded amount of work; what is left waits for the next tick.
std::string TakeReceived(SerialPort &port);

// What one tick's take found.
enum class PollTake {
    Nothing,  // nothing waited, in the component or on the line (or it is closed)
    All,  // it took all there was
    More,  // it stopped at the tick's bound with more still waiting
};

// The same, handed over piece by piece as it is taken: the component reads the
// line again between pieces, so a fast sender is not held back while the
// program works through what came before.
PollTake TakeReceived(SerialPort &port, const std::function<void(std::string_view)> &deliver);

// The same, with when each piece's bytes arrived (SerialPort::Take), the offsets
// counted in the piece as delivered, after the filter.
using ArrivedPiece = std::function<void(std::string_view, const std::vector<ByteArrival> &)>;
PollTake TakeReceivedWithArrivals(SerialPort &port, const ArrivedPiece &deliver);
