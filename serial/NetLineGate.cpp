/*
 * Counts holds and probes per server under one mutex. A new hold raises its count first, which
 * refuses further probes and makes Stopped() true for the running ones, then waits on probeEnded
 * until the server's probe count is back to 0 or the time is up.
 */
#include "serial/NetLineGate.h"

#include "serial/NetLineTimeouts.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable probeEnded;
    std::map<std::string, int> holds;
    std::map<std::string, int> probes;
};

Gate &TheGate()
{
    static Gate gate;
    return gate;
}

int CountOf(const std::map<std::string, int> &counts, const std::string &key)
{
    const auto at = counts.find(key);
    return at == counts.end() ? 0 : at->second;
}

void Decrement(std::map<std::string, int> &counts, const std::string &key)
{
    const auto at = counts.find(key);
    if (at != counts.end() && --at->second <= 0)
        counts.erase(at);
}

}  // namespace

NetLineHold::NetLineHold(std::string hostPort) : m_key(std::move(hostPort))
{
    Gate &gate = TheGate();
    // A unique_lock, because the wait has to free the mutex: a probe needs it in Stopped() and
    // again to take its count down.
    std::unique_lock lock(gate.mutex);
    ++gate.holds[m_key];
    // A probe stops within one of its short waits; the bound only keeps a stuck one
    // from holding the open for ever.
    gate.probeEnded.wait_for(lock, NetConnectTimeout, [&] { return CountOf(gate.probes, m_key) == 0; });
}

NetLineHold::~NetLineHold()
{
    Release();
}

NetLineHold::NetLineHold(NetLineHold &&other) noexcept : m_key(std::move(other.m_key))
{
    // An empty key means there is nothing to release. A moved-from string need not be empty, and a
    // leftover key would be released twice.
    other.m_key.clear();
}

NetLineHold &NetLineHold::operator=(NetLineHold &&other) noexcept
{
    if (this != &other) {
        Release();
        m_key = std::move(other.m_key);
        other.m_key.clear();
    }
    return *this;
}

void NetLineHold::Release()
{
    if (m_key.empty())
        return;
    Gate &gate = TheGate();
    const std::lock_guard lock(gate.mutex);
    Decrement(gate.holds, m_key);
    m_key.clear();
}

NetProbePass::NetProbePass(std::string hostPort) : m_key(std::move(hostPort))
{
    Gate &gate = TheGate();
    const std::lock_guard lock(gate.mutex);
    // Checked and counted under one lock, so a hold either finds this probe and waits for it, or
    // came first and refuses it.
    m_granted = CountOf(gate.holds, m_key) == 0;
    if (m_granted)
        ++gate.probes[m_key];
}

NetProbePass::~NetProbePass()
{
    if (!m_granted)
        return;
    Gate &gate = TheGate();
    {
        const std::lock_guard lock(gate.mutex);
        Decrement(gate.probes, m_key);
    }
    // Holds on different servers share this condition, so all are woken and each checks its own
    // key.
    gate.probeEnded.notify_all();
}

bool NetProbePass::Stopped() const
{
    return NetLineHeld(m_key);
}

bool NetLineHeld(const std::string &hostPort)
{
    Gate &gate = TheGate();
    const std::lock_guard lock(gate.mutex);
    return CountOf(gate.holds, hostPort) > 0;
}
