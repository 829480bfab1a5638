#pragma once

#include "serial/ReceiveBuffer.h"
#include "serial/SerialCodes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ByteArrival;

class EventWait;
class LineBackend;
class QSocketNotifier;

// The receive side of an open line: the component's own buffer, when the line is
// read into it, and the notice that bytes arrived (SerialPort.h states what the
// program sees of it). Between calls the line's notifier drains it, while the
// program has not been told of arrivals and while the line floods.
class LineReceiver {
public:
    LineReceiver();
    ~LineReceiver();
    LineReceiver(const LineReceiver &) = delete;
    LineReceiver &operator=(const LineReceiver &) = delete;

    // Starts on a freshly opened line: empty buffer, notice armed, the line watched
    // while an event loop exists. Detach stops watching and gives the buffer's
    // memory back. The line stays the caller's, and must outlive the attachment.
    void Attach(LineBackend &line);
    void Detach();

    size_t Waiting() const { return m_received.Size(); }
    // A full buffer reads nothing from the line.
    bool Full() const { return m_received.Room() == 0; }
    bool HungUp() const { return m_hungUp; }
    // Why the line ended once HungUp: LineHungUp when it went away, else the fault
    // that ended it (a network server that broke its protocol or reads nothing).
    SerialCode Fault() const { return m_fault; }
    // The line went away, whoever found it (a refill, a write): told like an
    // arrival, and from then on the line is not read again.
    void MarkHungUp() { MarkFailed(SerialCode::LineHungUp); }
    void MarkFailed(SerialCode fault)
    {
        m_fault = fault;
        HangUpFound(false);
    }

    // Reads the line as needed, then takes up to `max` characters; `arrivals`, when
    // given, gets when they came (SerialPort::Take).
    std::string Take(size_t max, std::vector<ByteArrival> *arrivals = nullptr);
    // Reads what the line holds now, as far as the buffer has room.
    void Refill() { DrainKernel(false); }
    // Waits until characters wait in the buffer or `timeout` has passed; true when
    // they wait.
    bool WaitForInput(std::chrono::milliseconds timeout);
    // Waits until `deadline` on the steady clock, reading what arrives into the
    // buffer meanwhile (as far as it has room), taking nothing.
    void WaitUntil(std::chrono::steady_clock::time_point deadline);
    // While cut, every wait returns at once (the program is stopping a sequence);
    // cutting also ends a wait in progress.
    void CutWaits(bool cut);
    bool WaitsCut() const { return m_waitsCut; }

    void SetArrivalHandler(std::function<void()> handler) { m_arrivalHandler = std::move(handler); }
    // Ends a burst: the next arrival is announced again.
    void RearmArrivalNotice();

private:
    using Clock = std::chrono::steady_clock;

    void HangUpFound(bool fromEventLoop);
    void UpdateWatch();
    void AnnounceArrival(bool fromEventLoop);
    void Announce();
    void DrainKernel(bool fromEventLoop);
    void RefillWhenShort();
    void RefillWhenDue(bool everyCall);
    // Both waits: on the event loop while one runs on this thread (the line's
    // notifier reads arrivals), else blocked in poll() on the descriptor.
    void Wait(Clock::time_point deadline, bool untilInput);
    bool WaitOnEventLoop(Clock::time_point deadline, bool untilInput);
    void WaitInPoll(Clock::time_point deadline, bool untilInput);
    // The notifier read the line: a wait for input, or a hang-up, ends the wait.
    void AfterWatchDrain();
    // The arrival marks: one for each millisecond in which reads brought bytes,
    // at the count of bytes received before them.
    void MarkArrival(size_t bytes);
    void TakeArrivals(size_t taken, std::vector<ByteArrival> *arrivals);
    void ForgetArrivals();

    LineBackend *m_line = nullptr;
    bool m_hungUp = false;
    SerialCode m_fault = SerialCode::LineHungUp;
    ReceiveBuffer m_received;
    Clock::time_point m_lastRefill = {};
    bool m_kernelWasEmpty = false;  // the last refill read all the kernel held
    unsigned m_callsSinceClock = 0;
    std::unique_ptr<char[]> m_chunk;
    // Drains the kernel whenever the line has input and the thread is idle.
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Told, from the event loop, when bytes arrive while the own buffer was empty.
    std::function<void()> m_arrivalHandler;
    // Once told, the program comes polling: until it re-arms the notice the
    // notifier rests, and the polls' own refills read the line, unless it floods.
    bool m_announced = false;
    bool m_busy = false;
    // The wait on the event loop in progress, if any, and whether input ends it.
    struct Arrival {
        std::uint64_t at;  // bytes received before it
        std::int64_t ms;
    };
    std::deque<Arrival> m_arrivals;
    std::uint64_t m_receivedCount = 0;
    std::uint64_t m_takenCount = 0;
    EventWait *m_wait = nullptr;
    bool m_waitUntilInput = false;
    bool m_waitsCut = false;
};
