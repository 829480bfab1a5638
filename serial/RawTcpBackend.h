#pragma once

#include "serial/LineBackend.h"
#include "serial/NetAddress.h"

// A line shared as raw bytes over TCP: every byte crosses as it is. The server's
// port runs what the server was set to; line settings are taken as the operator's
// statement of that and change nothing on the wire.
class RawTcpBackend final : public LineBackend {
public:
    static SerialCode Open(const NetAddress &address, const LineSettings &settings,
                           std::unique_ptr<LineBackend> &line, LineWaits *waits = nullptr);
    ~RawTcpBackend() override;

    int Fd() const override { return m_fd; }
    ssize_t Read(char *buffer, size_t size) override;
    ssize_t Write(const char *bytes, size_t size) override;
    SerialCode Apply(const LineSettings &settings) override;
    // The kernel's smoothed round trip of the connection, read when asked. Raw bytes
    // give no request the server answers, so the server program's own latency is
    // not in it: what the board sends back cannot be told from an answer.
    std::chrono::microseconds RoundTrip() const override;

private:
    explicit RawTcpBackend(int fd) : m_fd(fd) { }
    int m_fd = -1;
    NetLineHold m_hold;  // keeps this program's probes off the server while open
};
