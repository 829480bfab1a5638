#include "serial/LineReceiver.h"

#include "serial/EventWait.h"
#include "serial/LineBackend.h"
#include "serial/SerialPort.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace {

constexpr size_t ReadChunk = 64 * 1024;
// While the own buffer holds bytes, the kernel is asked again at most this often,
// so that a poll taking one character at a time costs no system call per character;
// the clock itself is read only every so many calls. A pseudo-terminal holds well
// under a millisecond of a fast sender's bytes, so the kernel is asked again
// sooner than that.
constexpr auto RefillInterval = std::chrono::microseconds(250);
constexpr unsigned ClockEvery = 256;
// One refill reads at most this much, so that no single call (nor one wake-up of
// the event loop) takes long however fast the board sends.
constexpr size_t RefillLimit = 256 * 1024;
// Nor more reads than this: a network line's read may yield few data bytes for a
// chunk of framing, and a flood of that must not hold the thread either.
constexpr int ReadsPerRefill = 64;
// The line is watched only while the own buffer has room for a whole read; when it
// is fuller the kernel's buffer fills and the sender is held back.
constexpr size_t WatchRoom = ReadChunk;
// One refill that reads this much means the board is flooding: the line is then
// drained between polls too, not only when the program polls.
constexpr size_t BusyRefill = 4096;
// At most this many arrival marks are kept (one a millisecond at most); past it
// the bytes that come are counted as having come with the last one marked.
constexpr size_t ArrivalMarkLimit = 1 << 16;

std::int64_t NowMsSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

LineReceiver::LineReceiver() = default;

LineReceiver::~LineReceiver() = default;

void LineReceiver::Attach(LineBackend &line)
{
    if (!m_chunk)
        m_chunk = std::make_unique<char[]>(ReadChunk);
    m_line = &line;
    m_hungUp = false;
    m_fault = SerialCode::LineHungUp;
    m_announced = m_busy = false;
    m_received.Release();
    ForgetArrivals();
    m_lastRefill = {};
    m_kernelWasEmpty = false;
    if (!QCoreApplication::instance())
        return;
    m_notifier = std::make_unique<QSocketNotifier>(line.Fd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        DrainKernel(true);
        AfterWatchDrain();
    });
}

void LineReceiver::Detach()
{
    if (m_wait)
        m_wait->Quit();
    m_notifier.reset();
    m_line = nullptr;
    m_hungUp = false;
    m_received.Release();
    ForgetArrivals();
}

void LineReceiver::ForgetArrivals()
{
    m_arrivals.clear();
    m_receivedCount = m_takenCount = 0;
}

void LineReceiver::MarkArrival(size_t bytes)
{
    const std::int64_t ms = NowMsSinceEpoch();
    if ((m_arrivals.empty() || m_arrivals.back().ms != ms) && m_arrivals.size() < ArrivalMarkLimit)
        m_arrivals.push_back({m_receivedCount, ms});
    m_receivedCount += bytes;
}

// `taken` bytes have just been taken: their marks go to `arrivals` (offsets counted
// from the first of them), and the marks wholly behind them are dropped.
void LineReceiver::TakeArrivals(size_t taken, std::vector<ByteArrival> *arrivals)
{
    const std::uint64_t first = m_takenCount;
    m_takenCount += taken;
    if (arrivals) {
        arrivals->clear();
        if (taken > 0) {
            for (size_t i = 0; i < m_arrivals.size() && m_arrivals[i].at < m_takenCount; ++i) {
                const bool last = i + 1 == m_arrivals.size() || m_arrivals[i + 1].at > first;
                if (last)
                    arrivals->push_back(
                        {size_t(m_arrivals[i].at > first ? m_arrivals[i].at - first : 0), m_arrivals[i].ms});
            }
        }
    }
    while (m_arrivals.size() > 1 && m_arrivals[1].at <= m_takenCount)
        m_arrivals.pop_front();
}

// A hang-up is told like an arrival: the program polls, and finds it out through
// HungUp.
void LineReceiver::HangUpFound(bool fromEventLoop)
{
    m_hungUp = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    AnnounceArrival(fromEventLoop);
}

// The notifier rests while the own buffer is (nearly) full and wakes once it is
// taken; it rests too while the program, told of arrivals, polls a calm line,
// but never while the program waits on the event loop: it reads the line then.
void LineReceiver::UpdateWatch()
{
    if (m_notifier && !m_hungUp)
        m_notifier->setEnabled(m_received.Room() >= WatchRoom && (!m_announced || m_busy || m_wait));
}

// The program ends a burst once its take found nothing: the next arrival is
// announced again. Taking the last bytes does not end it, so a program that polls
// a steady stream is woken only by its own polls.
void LineReceiver::RearmArrivalNotice()
{
    if (!m_announced && !m_busy)
        return;
    m_announced = false;
    m_busy = false;
    UpdateWatch();
    // Bytes that came in meanwhile are not left without a notice.
    if (!m_received.Empty())
        AnnounceArrival(false);
}

// Bytes came into an empty buffer. A wake-up of the line's notifier is an event of
// its own and tells at once; a refill inside a call (a write waiting for room, a
// pause keeping the line flowing) tells once the event loop runs again, so the
// handler never runs inside a use of the component.
void LineReceiver::AnnounceArrival(bool fromEventLoop)
{
    // Within a burst the program is polling already.
    if (!m_arrivalHandler || m_announced)
        return;
    if (fromEventLoop) {
        Announce();
        return;
    }
    if (m_notifier) {
        QMetaObject::invokeMethod(
            m_notifier.get(),
            [this] {
                if ((!m_received.Empty() || m_hungUp) && m_arrivalHandler)
                    Announce();
            },
            Qt::QueuedConnection);
    }
}

void LineReceiver::Announce()
{
    m_announced = true;
    UpdateWatch();
    m_arrivalHandler();
}

// Moves what the kernel holds into the own buffer, at most RefillLimit and never
// more than the buffer has room for. After a hang-up it does nothing at all, so a
// poll on a dead line makes no system calls.
void LineReceiver::DrainKernel(bool fromEventLoop)
{
    if (!m_line || m_hungUp)
        return;
    m_lastRefill = Clock::now();
    m_callsSinceClock = 0;
    m_kernelWasEmpty = false;
    const bool wasEmpty = m_received.Empty();
    size_t taken = 0;
    // The backend gives back at most as many bytes as there is room for.
    size_t budget = std::min(RefillLimit, m_received.Room());
    for (int reads = 0; budget > 0 && reads < ReadsPerRefill; ++reads) {
        const ssize_t n = m_line->Read(m_chunk.get(), std::min(ReadChunk, budget));
        if (n > 0) {
            MarkArrival(size_t(n));
            m_received.Back(size_t(n)).append(m_chunk.get(), size_t(n));
            taken += size_t(n);
            budget -= std::min(budget, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            m_kernelWasEmpty = true;
            break;
        }
        // 0 (the other end is gone) or an error: either way the line is dead, told
        // as a hang-up unless a network server ended it by a fault of its own.
        const SerialCode fault
            = n == 0 ? SerialCode::LineHungUp : SerialCodeFromErrno(errno, SerialCode::LineHungUp);
        m_fault = fault == SerialCode::ServerMalformed || fault == SerialCode::WriteTimedOut
                      ? fault
                      : SerialCode::LineHungUp;
        HangUpFound(fromEventLoop);
        break;
    }
    // Judged afresh by each refill: one large take (after a long paint, say) must
    // not leave the notifier waking on every arrival of a steady stream.
    m_busy = taken >= BusyRefill;
    UpdateWatch();
    if (wasEmpty && !m_received.Empty())
        AnnounceArrival(fromEventLoop);
}

// For a buffer that holds fewer bytes than wanted: the kernel is asked, but not
// again within the interval after it was found empty, so that takes in quick
// succession on a quiet line cost one system call.
void LineReceiver::RefillWhenShort()
{
    if (!m_kernelWasEmpty || Clock::now() - m_lastRefill >= RefillInterval)
        DrainKernel(false);
}

// For a buffer that holds enough: a take of many characters looks at the clock
// every time, so that a poll working through a full buffer keeps the line flowing;
// one of a single character looks only every so often.
void LineReceiver::RefillWhenDue(bool everyCall)
{
    if (!everyCall && ++m_callsSinceClock < ClockEvery)
        return;
    m_callsSinceClock = 0;
    if (Clock::now() - m_lastRefill >= RefillInterval)
        DrainKernel(false);
}

std::string LineReceiver::Take(size_t max, std::vector<ByteArrival> *arrivals)
{
    std::string taken;
    if (arrivals)
        arrivals->clear();
    if (!m_line)
        return taken;
    if (m_received.Size() < max)
        RefillWhenShort();
    else
        RefillWhenDue(max > 1);
    const bool wasFull = m_received.Room() < WatchRoom;
    m_received.TakeInto(taken, max);
    TakeArrivals(taken.size(), arrivals);
    if (wasFull)
        UpdateWatch();
    return taken;
}

bool LineReceiver::WaitForInput(std::chrono::milliseconds timeout)
{
    if (!m_line)
        return false;
    // A stopping program takes what is there and waits for nothing more.
    if (m_waitsCut)
        return !m_received.Empty();
    if (m_received.Empty())
        DrainKernel(false);
    Wait(Clock::now() + timeout, true);
    return m_line && !m_received.Empty();
}

void LineReceiver::WaitUntil(Clock::time_point deadline)
{
    if (m_line && !m_waitsCut)
        Wait(deadline, false);
}

void LineReceiver::CutWaits(bool cut)
{
    m_waitsCut = cut;
    if (cut && m_wait)
        m_wait->Quit();
}

void LineReceiver::Wait(Clock::time_point deadline, bool untilInput)
{
    if (m_notifier && EventWait::Usable(m_notifier.get()) && WaitOnEventLoop(deadline, untilInput))
        return;
    WaitInPoll(deadline, untilInput);
}

// The notifier reads what arrives (DrainKernel from the event loop) and ends the
// wait for input; a precise timer ends it at the deadline. False when the loop
// could not run (the program is quitting): the rest is waited in poll().
bool LineReceiver::WaitOnEventLoop(Clock::time_point deadline, bool untilInput)
{
    if (m_wait || (untilInput && !m_received.Empty()) || m_hungUp)
        return !m_wait;
    EventWait wait;
    m_wait = &wait;
    m_waitUntilInput = untilInput;
    UpdateWatch();
    const bool ran = wait.Run(deadline);
    m_wait = nullptr;
    UpdateWatch();
    return ran || !m_line || m_waitsCut;
}

void LineReceiver::AfterWatchDrain()
{
    if (m_wait && (m_hungUp || (m_waitUntilInput && !m_received.Empty())))
        m_wait->Quit();
}

void LineReceiver::WaitInPoll(Clock::time_point deadline, bool untilInput)
{
    // A readable descriptor may carry only line framing (telnet commands of a
    // network server): then the wait goes on until data or the deadline. A full
    // buffer reads nothing, so the descriptor is then not watched at all.
    while (m_line && !m_waitsCut && !m_hungUp && !(untilInput && !m_received.Empty())) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        const bool room = m_received.Room() > 0;
        pollfd p{m_line->Fd(), POLLIN, 0};
        const int ready = ::poll(room ? &p : nullptr, room ? 1 : 0, int(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && room)
            DrainKernel(false);
    }
}
