#pragma once

#include <chrono>

class QObject;

// Waits on the calling thread's event loop rather than blocking it: while it
// waits, timers fire, descriptors are watched and windows repaint. It is used
// where a QCoreApplication exists and the calling thread is the one `context`
// lives on (the application's own when `context` is null); elsewhere Usable is
// false and the caller blocks on its descriptor instead.
class EventWait {
public:
    using Clock = std::chrono::steady_clock;

    static bool Usable(const QObject *context);

    // Runs the event loop until `deadline` has passed on the steady clock (never
    // sooner: a timer that fires early is started again for the rest) or until
    // Quit. False when the loop could not run to either end, because the program
    // is quitting and its loops end at once: the caller then waits its own way.
    bool Run(Clock::time_point deadline);
    // Ends Run at the next turn of the loop; from inside the loop only.
    void Quit();
    bool Quitting() const { return m_quit; }

private:
    struct Loop;
    Loop *m_loop = nullptr;
    bool m_quit = false;
};
