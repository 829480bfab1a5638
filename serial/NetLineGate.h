#pragma once

#include <string>

// Keeps this program's own probes off a server while one of its network lines holds
// it. A server that hands its line to the newest client (ser2net's kickolduser) would
// otherwise drop the session for a probe that only asks whether it answers. Keyed by
// NetAddress::HostPort().

// Held by a network line from just before its connection is made until it closes.
// Taking it stops the probes of the same server that are under way and waits for
// them to end (briefly: they look for the stop between short waits), so that no
// probe's connection reaches the server after the line's own.
class NetLineHold {
public:
    NetLineHold() = default;
    explicit NetLineHold(std::string hostPort);
    ~NetLineHold();
    NetLineHold(NetLineHold &&other) noexcept;
    NetLineHold &operator=(NetLineHold &&other) noexcept;
    NetLineHold(const NetLineHold &) = delete;
    NetLineHold &operator=(const NetLineHold &) = delete;

private:
    void Release();
    std::string m_key;
};

// Taken by a probe for its whole connection attempt: not granted while a line holds
// the server, and stopped as soon as one takes it.
class NetProbePass {
public:
    explicit NetProbePass(std::string hostPort);
    ~NetProbePass();
    NetProbePass(const NetProbePass &) = delete;
    NetProbePass &operator=(const NetProbePass &) = delete;

    bool Granted() const { return m_granted; }
    // True once a line of this program holds the server.
    bool Stopped() const;

private:
    std::string m_key;
    bool m_granted = false;
};

// Whether a line of this program holds the server now.
bool NetLineHeld(const std::string &hostPort);
