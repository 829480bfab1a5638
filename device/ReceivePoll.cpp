#include "device/ReceivePoll.h"

#include "serial/SerialPort.h"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace {

// One take moves at most this much, so that the log gets a flood piece by piece.
constexpr size_t TakeChunk = 32 * 1024;
// One tick moves at most this much, and stops sooner once its time is up, so that
// a flood cannot hold the window; the rest waits in the component's buffer.
constexpr size_t TickBytes = 512 * 1024;
constexpr auto TickBudget = std::chrono::milliseconds(3);

bool PassesPollFilter(char c)
{
    return static_cast<unsigned char>(c) >= 10;
}

// Appends to `out` the characters of `bytes` that pass the poll's filter.
void AppendPassingPollFilter(std::string_view bytes, std::string &out)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        // Copy each run of passing characters in one piece.
        const char *stop = std::find_if_not(at, end, PassesPollFilter);
        out.append(at, size_t(stop - at));
        at = stop == end ? end : stop + 1;
    }
}

// Moves the arrivals of `bytes` to where their first bytes stand once the filter
// has dropped what it drops (`passed` bytes are left). An arrival whose bytes were
// all dropped goes; of two that meet, the later one's bytes come first.
void MoveArrivalsPastFilter(std::string_view bytes, size_t passed, std::vector<ByteArrival> &arrivals)
{
    size_t passing = 0;
    size_t i = 0;
    std::vector<ByteArrival> moved;
    for (ByteArrival arrival : arrivals) {
        for (; i < arrival.offset && i < bytes.size(); ++i)
            passing += PassesPollFilter(bytes[i]) ? 1 : 0;
        arrival.offset = passing;
        if (arrival.offset >= passed)
            break;
        if (!moved.empty() && moved.back().offset == arrival.offset)
            moved.back() = arrival;
        else
            moved.push_back(arrival);
    }
    arrivals = std::move(moved);
}

}  // namespace

PollTake TakeReceived(SerialPort &port, const std::function<void(std::string_view)> &deliver)
{
    return TakeReceivedWithArrivals(
        port, [&deliver](std::string_view piece, const std::vector<ByteArrival> &) { deliver(piece); });
}

PollTake TakeReceivedWithArrivals(SerialPort &port, const ArrivedPiece &deliver)
{
    const auto deadline = std::chrono::steady_clock::now() + TickBudget;
    std::string passed;
    std::vector<ByteArrival> arrivals;
    size_t moved = 0;
    while (true) {
        const std::string piece = port.Take(TakeChunk, arrivals);
        if (piece.empty())
            return moved == 0 ? PollTake::Nothing : PollTake::All;
        moved += piece.size();
        // Most pieces have nothing to drop and go out as they came.
        if (std::all_of(piece.begin(), piece.end(), PassesPollFilter)) {
            deliver(piece, arrivals);
        } else {
            passed.clear();
            AppendPassingPollFilter(piece, passed);
            MoveArrivalsPastFilter(piece, passed.size(), arrivals);
            if (!passed.empty())
                deliver(passed, arrivals);
        }
        // A short piece was all there was.
        if (piece.size() < TakeChunk)
            return PollTake::All;
        if (moved >= TickBytes || std::chrono::steady_clock::now() >= deadline)
            return PollTake::More;
    }
}

std::string TakeReceived(SerialPort &port)
{
    std::string taken;
    TakeReceived(port, [&taken](std::string_view passed) { taken.append(passed); });
    return taken;
}
