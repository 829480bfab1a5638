// The wire side of an RFC 2217 line: reading and decoding the server's stream and
// sending what the line has to say, each call bounded, none waiting on the server.
#include "serial/Rfc2217Backend.h"

#include "serial/LineWaits.h"
#include "serial/LineWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One read of the socket takes at most this much, and one Read of the line decodes
// at most this much framing in search of data, so that a flood of commands (NOPs,
// say) costs one bounded call and the event loop runs on between calls.
constexpr size_t RawChunk = 64 * 1024;
// Data that arrives while the line's settings are being set is held for the receive
// buffer up to this much; beyond it the server is not read until the line's reader
// has taken some, and the kernel holds the server back.
constexpr size_t PendingLimit = 1024 * 1024;
// Answers and requests a server leaves unread up to this much; beyond it the server
// is not read on, and once it has taken nothing for the write time-out the line ends.
constexpr size_t OutLimit = 64 * 1024;
// On the open line a request waits on the event loop this long at a time, and then
// looks whether its answer came: the receive side's watch reads the socket meanwhile.
constexpr auto RequestSlice = std::chrono::milliseconds(10);

}  // namespace

Rfc2217Backend::Rfc2217Backend(int fd) : m_fd(fd), m_raw(RawChunk, '\0')
{ }

Rfc2217Backend::~Rfc2217Backend()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

SerialCode Rfc2217Backend::GoneCode(SerialCode closed) const
{
    return ServerFault() ? SerialCodeFromErrno(m_goneErr, closed) : closed;
}

bool Rfc2217Backend::MayRead() const
{
    return m_out.size() < OutLimit && (!m_keepData || m_pending.size() < PendingLimit);
}

bool Rfc2217Backend::Pump(Clock::time_point deadline, const std::function<bool()> &done)
{
    while (!done()) {
        FlushOut();
        if (!m_serverGone && OutStalled())
            Fail(ETIME);
        if (m_serverGone)
            return false;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        const bool reading = MayRead();
        pollfd p{m_fd, short((reading ? POLLIN : 0) | (m_out.empty() ? 0 : POLLOUT)), 0};
        const auto until = std::min(deadline, Clock::now() + std::chrono::milliseconds(100));
        if (m_requestWaits && WaitOnOpenLine(until, p)) {
            if (m_requestWaits->Cut())
                return false;
        } else if (m_waits && m_waits->WaitForDescriptor(m_fd, p.events, until, p.revents)) {
            // Cut short (a stop, or a close asked for meanwhile): undecided.
            if (m_waits->Cut())
                return false;
        } else {
            const int r = ::poll(&p, 1, int(std::min<long long>(left, 100)));
            if (r < 0 && errno != EINTR)
                return false;
            if (r <= 0)
                p.revents = 0;
        }
        if (reading && (p.revents & (POLLIN | POLLHUP | POLLERR)))
            Receive();
    }
    return true;
}

// The open line's descriptor has the receive side's notifier for input already, and
// one descriptor takes one notifier a kind: the wait asks the loop for room only,
// and input is looked for once each slice ends. Whatever the receive side read
// meanwhile passed the decoder in Read, so an answer it brought counts too.
bool Rfc2217Backend::WaitOnOpenLine(Clock::time_point until, pollfd &p)
{
    short revents = 0;
    const short room = short(p.events & POLLOUT);
    if (!m_requestWaits->WaitForDescriptor(m_fd, room, std::min(until, Clock::now() + RequestSlice), revents))
        return false;
    if (m_requestWaits->Cut() || ::poll(&p, 1, 0) <= 0)
        p.revents = 0;
    return true;
}

bool Rfc2217Backend::CanWriteNow()
{
    // A server gone or stalled fails the write at once.
    if (m_serverGone || OutStalled())
        return true;
    if (!FlushOut())
        return m_serverGone;
    return LineBackend::CanWriteNow();
}

void Rfc2217Backend::Decode(std::string_view raw)
{
    m_decoder.Decode(raw, m_pending, [this](const TelnetCommand &command) { OnCommand(command); });
    if (!m_keepData)
        m_pending.clear();
    if (m_decoder.Malformed() && !m_serverGone)
        Fail(EPROTO);
}

bool Rfc2217Backend::Receive()
{
    const ssize_t n = ::recv(m_fd, m_raw.data(), m_raw.size(), MSG_DONTWAIT);
    if (n > 0) {
        Decode(std::string_view(m_raw.data(), size_t(n)));
        return !m_serverGone;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    m_serverGone = true;
    m_goneErr = n == 0 ? 0 : errno;
    return false;
}

void Rfc2217Backend::Fail(int err)
{
    m_serverGone = true;
    m_goneErr = err;
}

bool Rfc2217Backend::OutStalled()
{
    return !m_out.empty() && Clock::now() - m_outSince >= LineWriteTimeout;
}

ssize_t Rfc2217Backend::Read(char *buffer, size_t size)
{
    FlushOut();
    if (!m_serverGone && OutStalled())
        Fail(ETIME);
    size_t rawLeft = RawChunk;
    for (;;) {
        if (!m_pending.empty()) {
            const size_t n = std::min(size, m_pending.size());
            std::memcpy(buffer, m_pending.data(), n);
            m_pending.erase(0, n);
            return ssize_t(n);
        }
        if (m_serverGone) {
            errno = m_goneErr;
            return m_goneErr ? -1 : 0;
        }
        // A piece of commands only yields no data: ask again, up to a bound of
        // framing per call, so that a flood of commands returns to the caller.
        if (rawLeft == 0 || !MayRead()) {
            errno = EAGAIN;
            return -1;
        }
        const ssize_t n = ::recv(m_fd, m_raw.data(), std::min({size, m_raw.size(), rawLeft}), MSG_DONTWAIT);
        if (n <= 0)
            return n;
        rawLeft -= size_t(n);
        Decode(std::string_view(m_raw.data(), size_t(n)));
    }
}

ssize_t Rfc2217Backend::Write(const char *bytes, size_t size)
{
    if (!m_serverGone && OutStalled())
        Fail(ETIME);
    if (m_serverGone) {
        errno = m_goneErr ? m_goneErr : EPIPE;
        return -1;
    }
    if (!FlushOut()) {
        errno = m_serverGone ? (m_goneErr ? m_goneErr : EPIPE) : EAGAIN;
        return -1;
    }
    const bool binary = m_ours[Telnet::Binary];
    const std::string_view data(bytes, std::min<size_t>(size, RawChunk / 2));
    // Encoded into storage kept between writes: a write that finds no room is tried
    // again and again while it waits.
    std::string &wire = m_wire;
    TelnetEncodeInto(data, binary, wire);
    const ssize_t sent = ::send(m_fd, wire.data(), wire.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0)
        return -1;
    // Count the data bytes that went whole; one whose escape was cut in two has its
    // second half sent before anything else.
    size_t taken = 0;
    size_t onWire = 0;
    while (taken < data.size()) {
        const size_t width = TelnetEncodedSize(data, taken, binary);
        if (onWire + width > size_t(sent)) {
            if (onWire < size_t(sent)) {
                SendControl(std::string_view(wire).substr(size_t(sent), onWire + width - size_t(sent)));
                ++taken;
            }
            break;
        }
        onWire += width;
        ++taken;
    }
    return ssize_t(taken);
}

void Rfc2217Backend::SendNegotiation(unsigned char verb, unsigned char option)
{
    SendControl(std::string{char(Telnet::Iac), char(verb), char(option)});
}

// Never waits: what the socket does not take now waits in m_out, and goes with the
// next read, write or wait of the line; a server that takes none of it for the write
// time-out ends the line.
void Rfc2217Backend::SendControl(std::string_view bytes)
{
    if (m_serverGone)
        return;
    if (m_out.empty())
        m_outSince = Clock::now();
    m_out += bytes;
    FlushOut();
}

bool Rfc2217Backend::FlushOut()
{
    while (!m_out.empty() && !m_serverGone) {
        const ssize_t n = ::send(m_fd, m_out.data(), m_out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            m_out.erase(0, size_t(n));
            m_outSince = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            Fail(errno);
        return false;
    }
    return m_out.empty();
}
