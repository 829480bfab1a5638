#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// A network serial server that breaks the rules, on a free port of 127.0.0.1, run
// by a thread of the test: it takes connections one after the other and treats each
// as its mode says. It answers the telnet options and the line settings as a good
// server would (when its mode lets it), so that a line can be opened, and misbehaves
// in the phase the mode names: while the line opens, or once it is open (after it
// confirmed the settings).
class HostileServer {
public:
    enum class Mode {
        EndlessSubnegotiation,  // IAC SB COM-PORT and then never IAC SE
        NopFlood,  // IAC NOP without end
        WillFloodUnread,  // IAC WILL for every option without end, reading nothing
        DataFlood,  // data bytes (no 0xFF) without end, or DataFloodBytes while opening
        SplitIac,  // SplitIacData with its IAC sequences cut across TCP segments
    };
    enum class Phase { WhileOpening, OnceOpen };

    HostileServer(Mode mode, Phase phase);
    ~HostileServer();
    HostileServer(const HostileServer &) = delete;
    HostileServer &operator=(const HostileServer &) = delete;

    bool IsListening() const { return m_listen >= 0; }
    int Port() const { return m_port; }
    // "rfc2217://127.0.0.1:PORT".
    QString Address() const;
    // Connections taken so far, and the lines among them that were opened (their
    // settings confirmed and their modem lines set).
    int Connections() const { return m_connections; }
    int LinesOpened() const { return m_linesOpened; }

    // What DataFlood sends before each answer while the line opens.
    static constexpr qsizetype DataFloodBytes = 32 * 1024 * 1024;
    // What DataFlood sends once the settings are confirmed, for the test to find first.
    static QByteArray AfterOpenMarker() { return QByteArrayLiteral("after the open"); }
    // The data bytes SplitIac sends, and what the line must read of them.
    static QByteArray SplitIacData();

private:
    void Run();
    void Serve(int fd);

    Mode m_mode;
    Phase m_phase;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_linesOpened{0};
    std::thread m_thread;
};
