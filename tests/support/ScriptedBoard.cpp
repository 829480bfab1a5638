#include "tests/support/ScriptedBoard.h"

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

void ScriptedBoard::Start()
{
    m_running = true;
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
    QByteArray pending;
    while (m_running) {
        pollfd p{m_peer.MasterFd(), POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0)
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
        while (pending.size() >= 8) {
            const QByteArray frame = pending.left(8);
            pending.remove(0, 8);
            const auto it = m_script.constFind(frame);
            if (it != m_script.constEnd())
                m_peer.Send(*it);
            if (!m_hangUpAfter.isEmpty() && frame == m_hangUpAfter) {
                m_peer.HangUp();
                return;
            }
        }
    }
}
