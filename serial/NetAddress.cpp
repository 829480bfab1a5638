#include "serial/NetAddress.h"

#include "serial/NetLineTimeouts.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::string_view SchemeEnd = "://";

using Clock = std::chrono::steady_clock;

// Waits for a non-blocking connect to finish; the errno of the attempt, 0 when made.
int FinishConnect(int fd, Clock::time_point deadline)
{
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return errno;
        if (r == 0)
            return ETIMEDOUT;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            return errno;
        return err;
    }
}

}  // namespace

std::string NetAddress::HostPort() const
{
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool LooksLikeNetAddress(std::string_view text)
{
    const size_t end = text.find(SchemeEnd);
    if (end == std::string_view::npos || end == 0)
        return false;
    for (const char c : text.substr(0, end))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

std::optional<NetAddress> ParseNetAddress(std::string_view text)
{
    if (!LooksLikeNetAddress(text))
        return std::nullopt;
    const size_t schemeEnd = text.find(SchemeEnd);
    const std::string_view scheme = text.substr(0, schemeEnd);
    NetAddress address;
    if (scheme == "rfc2217")
        address.kind = NetLineKind::Rfc2217;
    else if (scheme == "tcp")
        address.kind = NetLineKind::RawTcp;
    else
        return std::nullopt;
    std::string_view rest = text.substr(schemeEnd + SchemeEnd.size());
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view host = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find_first_of("[]:") != std::string_view::npos)
        return std::nullopt;
    if (host.empty() || host.find_first_of(" \t/@") != std::string_view::npos)
        return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || number < 1
        || number > 65535)
        return std::nullopt;
    address.host = std::string(host);
    address.port = number;
    return address;
}

ConnectFailure ConnectToServer(const NetAddress &address, std::chrono::milliseconds timeout, int &fd)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(address.port);
    const int lookup = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
    if (lookup != 0)
        return lookup == EAI_SYSTEM ? ConnectFailure{errno, false} : ConnectFailure{0, true};
    ConnectFailure failure{ECONNREFUSED, false};
    for (const addrinfo *at = found; at; at = at->ai_next) {
        const int s
            = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
        if (s < 0) {
            failure.err = errno;
            continue;
        }
        int err = ::connect(s, at->ai_addr, at->ai_addrlen) == 0 ? 0 : errno;
        if (err == EINPROGRESS)
            err = FinishConnect(s, deadline);
        if (err == 0) {
            const int one = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::freeaddrinfo(found);
            fd = s;
            return {};
        }
        ::close(s);
        failure.err = err;
        if (err == ETIMEDOUT)
            break;
    }
    ::freeaddrinfo(found);
    return failure;
}

ConnectFailure ProbeServer(const NetAddress &address, std::chrono::milliseconds timeout)
{
    int fd = -1;
    const ConnectFailure failure = ConnectToServer(address, timeout, fd);
    if (!failure)
        ::close(fd);
    return failure;
}

SerialCode ConnectLine(const NetAddress &address, const LineSettings &settings, int &fd)
{
    if (!UartCanTake(settings))
        return SerialCode::SettingsRefused;
    if (const ConnectFailure failure = ConnectToServer(address, NetConnectTimeout, fd))
        return failure.unknownHost ? SerialCode::NoServer
                                   : SerialCodeFromErrno(failure.err, SerialCode::NoServer);
    return SerialCode::Ok;
}
