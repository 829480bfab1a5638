#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class SerialPort;

// Takes the board's replies to a run of queries on one line, each reply in its own
// query's step. After a query's pause the step reads what waits, and goes on while
// the board is still sending, until the line has been quiet for a gap. A reply not
// begun by the end of the pause is waited for up to one more pause. When none
// comes, the line must stay quiet for a second (or two pauses, if longer) before
// the next query (once, until the board answers again), and a reply that turns up
// then is dropped: it belongs to no step, and the board is known to answer that
// late for the rest of the run. The ceiling bounds every wait.
class ReplyWindow {
public:
    ReplyWindow(SerialPort &port, std::int32_t factor);

    // Just before a query's frame: what still waits is late from an earlier step
    // and is dropped. The frame then counts as sent.
    void BeforeFrame();
    // After the query's pause: the reply, empty when none came.
    std::string Take();
    // The reply taken was not of its query's form: it may be another exchange's,
    // so the line is given two pauses to fall quiet before the next query.
    void Unusable();

private:
    using Clock = std::chrono::steady_clock;
    // Waits until the line has been quiet for two pauses and `atLeast`, dropping
    // what comes and learning from it how late the board is; true when nothing came.
    bool AwaitQuiet(std::chrono::milliseconds atLeast);

    SerialPort &m_port;
    std::int32_t m_factor;
    Clock::time_point m_sentAt;
    // How long after its frame the board has been seen to begin a reply, once it
    // answered later than a step waits.
    Clock::duration m_lateness{};
    // The line stayed quiet through the last long wait for it, and nothing came since.
    bool m_quiet = false;
};
