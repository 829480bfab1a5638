#pragma once

// A listener on 127.0.0.1 that never accepts, its backlog filled by connections of
// its own: a connection to it neither succeeds nor is refused, it times out. Closes
// everything by itself.
class FullListener {
public:
    FullListener();
    ~FullListener();
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;

    // 0 when the backlog could not be filled.
    int Port() const { return m_full ? m_port : 0; }

private:
    int m_listen = -1;
    int m_port = 0;
    bool m_full = false;
    int m_fillers[16] = {};
    int m_fillerCount = 0;
};
