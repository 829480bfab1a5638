/*
 * Plays the board on a thread of its own: bytes read from the pty are recorded, cut into 8-byte
 * frames and looked up in a script, whose answers go out at once or when a delay has run out. The
 * script tables are read by that thread without a lock, so they must be complete before Start. The
 * record of received bytes is shared while the thread runs and is guarded by the mutex.
 */
#include "tests/support/ScriptedBoard.h"

#include <algorithm>
#include <map>

#include <poll.h>
#include <unistd.h>

ScriptedBoard::ScriptedBoard(PtyPeer &peer) : m_peer(peer)
{ }

ScriptedBoard::~ScriptedBoard()
{
    Stop();
}

void ScriptedBoard::Reply(const QByteArray &frame, const QByteArray &answer)
{
    m_script.insert(frame, answer);
}

void ScriptedBoard::ReplyLate(const QByteArray &frame, const QByteArray &early, const QByteArray &late,
                              std::chrono::milliseconds after)
{
    m_script.insert(frame, early);
    m_late.insert(frame, {late, after});
}

void ScriptedBoard::Start()
{
    m_running = true;
    // Assigning over a thread not yet joined ends the program, so a second Start needs a Stop
    // before it, even after a hang-up.
    m_thread = std::thread([this] { Run(); });
}

void ScriptedBoard::Stop()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray ScriptedBoard::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void ScriptedBoard::Run()
{
    using Clock = std::chrono::steady_clock;
    QByteArray pending;
    // Late parts still to go, in the order they fall due.
    std::multimap<Clock::time_point, QByteArray> due;
    while (m_running) {
        while (!due.empty() && due.begin()->first <= Clock::now()) {
            m_peer.Send(due.begin()->second);
            due.erase(due.begin());
        }
        int timeout = 5;
        if (!due.empty()) {
            // Rounded up: with 0.4 ms left, a 0 would make poll return at once and the loop spin
            // until the part is due. The 5 ms cap bounds how long poll can hold up Stop.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(due.begin()->first - Clock::now());
            timeout = int(std::clamp<std::int64_t>(left.count(), 0, timeout));
        }
        pollfd p{m_peer.MasterFd(), POLLIN, 0};
        if (::poll(&p, 1, timeout) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(m_peer.MasterFd(), buffer, sizeof buffer);
        if (n <= 0)
            continue;
        {
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, n);
        }
        pending.append(buffer, n);
        // A read may end inside a frame: of 11 bytes, 8 are answered now and 3 wait for the next
        // read.
        while (pending.size() >= 8) {
            const QByteArray frame = pending.left(8);
            pending.remove(0, 8);
            const auto it = m_script.constFind(frame);
            if (it != m_script.constEnd() && !it->isEmpty())
                m_peer.Send(*it);
            if (const auto late = m_late.constFind(frame); late != m_late.constEnd())
                due.emplace(Clock::now() + late->after, late->bytes);
            // Frames still pending and late parts not yet due are dropped here.
            if (!m_hangUpAfter.isEmpty() && frame == m_hangUpAfter) {
                m_peer.HangUp();
                return;
            }
        }
    }
}

void ScriptKnownSettings(ScriptedBoard &board)
{
    board.Reply("C0050000", "1;");
    board.Reply("C0051000", "0;");
    board.Reply("C0052000", "1;");
    board.Reply("C0053000", "0;");
    board.Reply("C0100000", "07;");
    board.Reply("C0101000", "45;");
    board.Reply("C0102000", "1;");
    board.Reply("d0000000", "21/12/24;.");
    board.Reply("t0000000", "08:30:15;.");
}
