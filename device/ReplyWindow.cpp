#include "device/ReplyWindow.h"

#include "device/Pacing.h"
#include "serial/SerialPort.h"

#include <algorithm>

namespace {

// After a reply that never came: a board that answers a second after its pause
// is far off its setting.
constexpr std::chrono::milliseconds OutOfStepQuiet{1000};

std::chrono::milliseconds Ms(std::chrono::nanoseconds span)
{
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(span, std::chrono::nanoseconds(0)));
}

}  // namespace

ReplyWindow::ReplyWindow(SerialPort &port, std::int32_t factor) : m_port(port), m_factor(factor)
{ }

void ReplyWindow::BeforeFrame()
{
    (void)m_port.Take(SerialPort::AllWaiting);
    m_sentAt = Clock::now();
}

std::string ReplyWindow::Take()
{
    const auto start = Clock::now();
    const auto pause = PauseLengthFor(m_port, m_factor).length;
    const auto gap = ReplyGap(m_port);
    std::string reply = m_port.Take(SerialPort::AllWaiting);
    if (reply.empty()) {
        // One more pause, or as long as the board has been seen to take.
        const auto until
            = std::min(std::max(start + pause, m_sentAt + m_lateness + pause), start + PauseCeiling);
        if (!m_port.WaitForInput(Ms(until - Clock::now()))) {
            // A line found quiet once stays so until the board answers again: a
            // board that says nothing at all costs no more than the waits above.
            if (!m_quiet)
                m_quiet = AwaitQuiet(OutOfStepQuiet);
            return reply;
        }
        reply = m_port.Take(SerialPort::AllWaiting);
    }
    m_quiet = false;
    const auto cutOff = Clock::now() + PauseCeiling;
    while (Clock::now() < cutOff && m_port.WaitForInput(gap))
        reply += m_port.Take(SerialPort::AllWaiting);
    return reply;
}

void ReplyWindow::Unusable()
{
    // The reply came, so the board answers: its own late reply, if this was
    // another's, follows within the time a step waits.
    (void)AwaitQuiet(std::chrono::milliseconds(0));
}

bool ReplyWindow::AwaitQuiet(std::chrono::milliseconds atLeast)
{
    // Quiet for as long as the step waited, and `atLeast`: a reply later than the
    // quiet spell would land in the next step.
    const auto pause = PauseLengthFor(m_port, m_factor).length;
    const auto quiet = std::max({Ms(2 * pause), ReplyGap(m_port), atLeast});
    const auto cutOff = Clock::now() + PauseCeiling;
    bool quietThroughout = true;
    while (Clock::now() < cutOff && m_port.WaitForInput(std::min(quiet, Ms(cutOff - Clock::now())))) {
        m_lateness = std::max(m_lateness, Clock::now() - m_sentAt);
        quietThroughout = false;
        (void)m_port.Take(SerialPort::AllWaiting);
    }
    return quietThroughout;
}
