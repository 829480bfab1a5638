#pragma once

#include <chrono>
#include <cstdint>

class SerialPort;

// Steps per unit of the pacing factor.
inline constexpr std::int64_t PacingStepsPerUnit = 100000;

// The number of empty steps a pause counts for a factor: factor x 100000, none for
// 0 or less.
std::int64_t PacingBound(std::int32_t factor);

// How long one unit (100000 steps) lasts at a baud rate: the time 24 characters of
// 10 bits take on the line, plus 20 ms for the board's answer and adapter latency.
std::chrono::nanoseconds PacingUnit(int baud);

// No pause lasts longer than this, whatever the factor: a factor typed by mistake
// or read from a damaged settings file must not freeze the window for minutes.
inline constexpr std::chrono::seconds PauseCeiling{5};

// The steps one pause counts at a unit: the factor's bound, capped so that the
// pause lasts at most PauseCeiling.
std::int64_t PauseSteps(std::int32_t factor, std::chrono::nanoseconds unit);

// How long one pause lasts for a factor at a baud rate, and whether the ceiling
// cut it short.
struct PauseLength {
    std::chrono::nanoseconds length;
    bool capped;
};
PauseLength PauseLengthFor(std::int32_t factor, int baud);

// How long one pause lasts on `port`'s line: the factor's length at the line's baud
// rate, plus the line's round trip (SerialPort::RoundTrip, zero on a local device)
// as far as PauseCeiling leaves room. A factor of 0 or less still gives no pause.
PauseLength PauseLengthFor(const SerialPort &port, std::int32_t factor);

// A reply that has begun ends once the line has been quiet this long: three
// character times at the baud rate, never less than ReplyGapFloor. USB serial
// adapters hand on what they received in bursts up to 16 ms apart (the common
// latency timer), and a loaded machine schedules a pseudo-terminal's or a network
// server's writer that late too: a shorter gap would cut a reply in two.
inline constexpr std::chrono::milliseconds ReplyGapFloor{20};
std::chrono::milliseconds ReplyGap(int baud);

// The gap on `port`'s line: ReplyGap at its baud rate and, on a network line, at
// least its round trip (at most PauseCeiling), so that a reply the server hands on
// in two pieces is taken whole.
std::chrono::milliseconds ReplyGap(const SerialPort &port);

// Counts `bound` steps, each lasting unit / 100000 on the steady clock. Calls
// `onIdle` now and then while it waits (used to keep the port's receive buffer
// drained). Returns the number of steps counted.
std::int64_t CountPacingSteps(std::int64_t bound, std::chrono::nanoseconds unit, void (*onIdle)(void *),
                              void *context);

// The pause after a frame: lasts the factor's steps (PauseSteps) at the unit of
// the port's baud rate, then the line's round trip, so in all
// PauseLengthFor(port, factor) on the steady clock. It waits, never spins: on the
// event loop where the calling thread runs one (SerialPort::WaitUntil), else
// blocked on the line, reading what arrives into the receive buffer. Returns the
// number of steps the pause lasted: all of PauseSteps, fewer when the port was
// stopping and the pause ended early.
std::int64_t PacingDelay(SerialPort &port, std::int32_t factor);
