#pragma once

#include <chrono>

class EventWait;

// The waits of an open (the name's look-up, the connection, a network server's
// answers) and of a write waiting for room, where the owner allows them to run on
// the event loop: while a program's sequence runs, its input held meanwhile. Then,
// where the calling thread runs the loop (EventWait::Usable), they wait on it with
// their bounds unchanged and end early once cut (a stop, or a close asked for
// meanwhile); elsewhere they block as always.
class LineWaits {
public:
    using Clock = std::chrono::steady_clock;

    void Allow(bool allowed) { m_allowed = allowed; }
    bool OnLoop() const;
    // Cutting ends the wait in progress; every wait after it returns at once.
    void SetCut(bool cut);
    bool Cut() const { return m_cut; }
    // True while one of these waits runs the loop: a use of the line from a timer
    // or a notice meanwhile must not touch what the waiting code holds.
    bool Waiting() const { return m_wait != nullptr; }

    // Runs the loop until `fd` is ready for `events` (poll's POLLIN and POLLOUT),
    // `deadline` or a cut; `revents` as poll() finds them then. False when the loop
    // could not run (the program is quitting, or one of these waits already runs):
    // the caller then waits its own way.
    bool WaitForDescriptor(int fd, short events, Clock::time_point deadline, short &revents);
    // The same without a descriptor: until `deadline` or a cut.
    bool WaitUntil(Clock::time_point deadline);

private:
    bool m_allowed = false;
    bool m_cut = false;
    EventWait *m_wait = nullptr;
};
