#include "board/BoardLoop.h"

#include "board/BoardProtocol.h"
#include "board/LinePacer.h"
#include "board/MessageFramer.h"
#include "board/PtyEndpoint.h"
#include "board/ReplyFaults.h"
#include "board/StreamPattern.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <poll.h>

using namespace std::chrono;
using Clock = steady_clock;

namespace {

// Bytes are written in slices at least this far apart, so a fast line does not
// wake the board for every character.
constexpr auto SliceInterval = milliseconds(1);

std::optional<Clock::time_point> Earliest(std::optional<Clock::time_point> a,
                                          std::optional<Clock::time_point> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

// Waits for input on the line or the stop pipe, for output room when `wantOutput`,
// or until `wakeAt`. Returns false when the board is to stop.
bool Wait(int lineFd, int stopFd, bool wantOutput, std::optional<Clock::time_point> wakeAt)
{
    pollfd fds[2] = {{lineFd, short(POLLIN | (wantOutput ? POLLOUT : 0)), 0}, {stopFd, POLLIN, 0}};
    timespec timeout{};
    timespec *timeoutPointer = nullptr;
    if (wakeAt) {
        const auto left = std::max(Clock::duration::zero(), *wakeAt - Clock::now());
        const auto ns = duration_cast<nanoseconds>(left).count();
        timeout.tv_sec = time_t(ns / 1'000'000'000);
        timeout.tv_nsec = long(ns % 1'000'000'000);
        timeoutPointer = &timeout;
    }
    if (::ppoll(fds, 2, timeoutPointer, nullptr) < 0 && errno != EINTR)
        return false;
    return (fds[1].revents & (POLLIN | POLLHUP)) == 0;
}

class Board {
public:
    Board(PtyEndpoint &pty, const BoardOptions &options, BoardState &state)
        : m_pty(pty),
          m_options(options),
          m_state(state),
          m_stream(options.streamRate, options.streamBytes)
    { }

    int Run(int stopFd)
    {
        for (;;) {
            if (!ReadLine() || !AnswerMessages() || !WriteDue())
                return 1;
            if (!Wait(m_pty.Fd(), stopFd, m_blocked, NextWake()))
                return 0;
        }
    }

private:
    bool Streaming() const { return m_options.streamRate >= 0; }

    bool ReadLine()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = m_pty.ReadSome(buffer, sizeof buffer);
            if (n < 0) {
                std::fprintf(stderr, "vantrelo-board: Could not read the line (%s)\n", std::strerror(errno));
                return false;
            }
            if (n == 0)
                return true;
            m_framer.Feed(buffer, std::size_t(n), Clock::now());
        }
    }

    bool AnswerMessages()
    {
        const int baud = m_pty.BaudRate();
        auto message = m_framer.Take(Clock::now(), MessageSilence(baud));
        if (!message)
            return true;
        if (Streaming()) {
            // The stream starts with the first message and replaces the answers.
            if (!m_stream.Started())
                m_stream.Start(Clock::now());
            return true;
        }
        if (m_options.silent)
            return true;
        const auto start = std::max(Clock::now(), m_framer.LastByteAt() + milliseconds(m_options.latencyMs)
                                                      + milliseconds(m_options.lateMs));
        // The baud rate is read again for every answer: the console may have changed it.
        const int answerBaud = m_options.pace ? m_pty.BaudRate() : 0;
        // A late piece only waits in the pacer's queue, so the loop goes on reading,
        // and the answers queued behind it leave after it, in order.
        for (FrameAnswer &answer : BoardAnswers(m_state, *message, Clock::now())) {
            auto pieces = FaultedReply(m_options.faults, answer.frame, std::move(answer.reply));
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (i == 0)
                    m_pacer.Queue(std::move(pieces[i].bytes), start + pieces[i].pause, answerBaud);
                else
                    m_pacer.Queue(std::move(pieces[i].bytes), start, answerBaud, pieces[i].pause);
            }
        }
        return true;
    }

    bool WriteDue()
    {
        m_blocked = false;
        const auto now = Clock::now();
        for (std::string_view due = m_pacer.Due(now); !due.empty(); due = m_pacer.Due(now)) {
            const ssize_t n = m_pty.WriteSome(due.data(), due.size());
            if (n < 0)
                return WriteFailed();
            m_pacer.Taken(std::size_t(n));
            if (std::size_t(n) < due.size()) {
                m_blocked = true;
                return true;
            }
        }
        for (std::int64_t due = m_stream.Due(now); due > 0; due = m_stream.Due(now)) {
            // Text made for a write the line took only in part is kept for the next.
            if (m_streamPending.empty())
                m_streamPending
                    = StreamText(m_stream.Sent(), std::min<std::int64_t>(due, 65536), m_options.streamLine);
            const std::size_t want = std::min<std::size_t>(m_streamPending.size(), std::size_t(due));
            const ssize_t n = m_pty.WriteSome(m_streamPending.data(), want);
            if (n < 0)
                return WriteFailed();
            m_stream.Taken(n);
            m_streamPending.erase(0, std::size_t(n));
            if (std::size_t(n) < want) {
                m_blocked = true;
                return true;
            }
        }
        return true;
    }

    bool WriteFailed()
    {
        std::fprintf(stderr, "vantrelo-board: Could not write to the line (%s)\n", std::strerror(errno));
        return false;
    }

    std::optional<Clock::time_point> NextWake() const
    {
        const auto messageEnd = m_framer.EndsAt(MessageSilence(m_pty.BaudRate()));
        if (m_blocked)
            return messageEnd;  // the output waits for room on the line, which wakes the poll
        auto wake = Earliest(m_pacer.NextDueAt(), m_stream.NextDueAt());
        if (wake)
            wake = std::max(*wake, Clock::now() + SliceInterval);
        return Earliest(wake, messageEnd);
    }

    PtyEndpoint &m_pty;
    const BoardOptions &m_options;
    BoardState &m_state;
    MessageFramer m_framer;
    LinePacer m_pacer;
    StreamSchedule m_stream;
    std::string m_streamPending;
    bool m_blocked = false;
};

}  // namespace

int RunBoard(PtyEndpoint &pty, const BoardOptions &options, BoardState &state, int stopFd)
{
    return Board(pty, options, state).Run(stopFd);
}
