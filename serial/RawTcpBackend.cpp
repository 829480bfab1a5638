/*
 * Carries a line over a bare TCP socket: Open connects and hands over the backend, then reads and
 * writes go straight to the socket without waiting.
 */
#include "serial/RawTcpBackend.h"

#include "serial/NetLineTimeouts.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

SerialCode RawTcpBackend::Open(const NetAddress &address, const LineSettings &settings,
                               std::unique_ptr<LineBackend> &line, LineWaits *waits)
{
    int fd = -1;
    NetLineHold hold;
    if (const SerialCode code = ConnectLine(address, settings, fd, hold, waits); code != SerialCode::Ok)
        return code;
    auto *opened = new RawTcpBackend(fd);
    // The hold has to live as long as the connection; left in the local, it would end when Open
    // returns.
    opened->m_hold = std::move(hold);
    line.reset(opened);
    return SerialCode::Ok;
}

RawTcpBackend::~RawTcpBackend()
{
    // Members are destroyed after this body, so m_hold outlasts the socket.
    if (m_fd >= 0)
        ::close(m_fd);
}

ssize_t RawTcpBackend::Read(char *buffer, size_t size)
{
    // With nothing waiting this gives -1 and EAGAIN; 0 means the server closed its side.
    return ::recv(m_fd, buffer, size, MSG_DONTWAIT);
}

ssize_t RawTcpBackend::Write(const char *bytes, size_t size)
{
    // A server gone must be an error to return, never a signal that ends the program.
    return ::send(m_fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
}

SerialCode RawTcpBackend::Apply(const LineSettings &settings)
{
    return UartCanTake(settings) ? SerialCode::Ok : SerialCode::SettingsRefused;
}

std::chrono::microseconds RawTcpBackend::RoundTrip() const
{
    tcp_info info = {};
    socklen_t size = sizeof info;
    if (::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return {};
    // tcpi_rtt is already in microseconds.
    return std::chrono::microseconds(info.tcpi_rtt);
}
