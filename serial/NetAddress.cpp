/*
 * Reads network line addresses, connects sockets to the servers they name and remembers why the
 * last open of each server failed. ConnectLine and ProbeServer both go through ConnectToServer,
 * which resolves the name and tries the addresses found in turn under one deadline. An open takes
 * a hold on the server and notes its failure; a probe needs a pass, gives up when that is stopped
 * and notes nothing. Holds, passes and noted failures go by the HostPort text, so both kinds of
 * address for one host and port share them.
 */
#include "serial/NetAddress.h"

#include "serial/LineWaits.h"
#include "serial/NetLineTimeouts.h"
#include "serial/NetResolve.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::string_view SchemeEnd = "://";

using Clock = std::chrono::steady_clock;

// How long one wait for a connection lasts before `stop` is asked again.
constexpr int StopCheckMs = 50;

// Waits for a non-blocking connect to finish; the errno of the attempt, 0 when made.
// On the event loop where `waits` lets it run there.
int FinishConnect(int fd, Clock::time_point deadline, const std::function<bool()> &stop, LineWaits *waits)
{
    // Each wait that ends without an answer comes back to the top, where the stop and the deadline
    // decide.
    for (;;) {
        if (stop && stop())
            return ECANCELED;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Less than a whole millisecond left is cut to 0 and counts as timed out, so the poll
        // below never gets a zero or negative time.
        if (left <= 0)
            return ETIMEDOUT;
        short revents = 0;
        if (waits && waits->WaitForDescriptor(fd, POLLOUT, deadline, revents)) {
            // The loop's wait ended at the deadline or by a cut, not by the socket.
            if (revents == 0)
                continue;
        } else {
            pollfd p{fd, POLLOUT, 0};
            // With a `stop` to ask, the poll is cut into slices of at most 50 ms; without one it
            // lasts all the time left.
            const int r = ::poll(&p, 1, int(stop ? std::min<long long>(left, StopCheckMs) : left));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return errno;
            if (r == 0)
                continue;
        }
        // Readiness says only that the attempt has ended; SO_ERROR tells whether it succeeded.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            return errno;
        return err;
    }
}

// The text inside "scheme://": everything after it, without one closing slash.
std::string_view AfterScheme(std::string_view text)
{
    // The text must contain "://"; SplitAddress makes sure of it before calling.
    std::string_view rest = text.substr(text.find(SchemeEnd) + SchemeEnd.size());
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    return rest;
}

AddressFault SplitAddress(std::string_view text, NetAddress &address)
{
    if (!LooksLikeNetAddress(text))
        return AddressFault::NotAnAddress;
    const std::string_view scheme = text.substr(0, text.find(SchemeEnd));
    if (scheme == "rfc2217")
        address.kind = NetLineKind::Rfc2217;
    else if (scheme == "tcp")
        address.kind = NetLineKind::RawTcp;
    else
        return AddressFault::UnknownForm;
    const std::string_view rest = AfterScheme(text);
    std::string_view host;
    std::string_view port;
    if (!rest.empty() && rest.front() == '[') {
        // An IPv6 host in brackets; the port follows the closing one.
        const size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return AddressFault::Malformed;
        host = rest.substr(1, close - 1);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return AddressFault::Malformed;
        // "[::1]" with nothing after it leaves the port empty, which is told below as
        // NoPortNumber.
        port = after.empty() ? after : after.substr(1);
    } else {
        const size_t colon = rest.find(':');
        if (colon != std::string_view::npos && rest.find(':', colon + 1) != std::string_view::npos)
            return AddressFault::Malformed;  // an IPv6 host needs its brackets
        host = rest.substr(0, colon);
        port = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    // A colon is not refused here, since a bracketed host contains them.
    if (host.empty() || host.find_first_of(" \t/@[]") != std::string_view::npos)
        return AddressFault::Malformed;
    if (port.empty())
        return AddressFault::NoPortNumber;
    int number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // Too large a number for an int sets `error`, and a negative one falls below 1.
    if (error != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535)
        return AddressFault::Malformed;
    address.host = std::string(host);
    address.port = number;
    return AddressFault::None;
}

// The mutex guards the map, which is keyed by HostPort.
struct OpenFailures {
    std::mutex mutex;
    std::map<std::string, NetOpenFailure> byServer;
};

OpenFailures &TheOpenFailures()
{
    // Built at the first call; the language makes that initialization safe between threads.
    static OpenFailures failures;
    return failures;
}

}  // namespace

std::string NetAddress::HostPort() const
{
    // The brackets that parsing removed are put back, so that the port can be told from the host:
    // "[::1]:4000".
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

AddressFault CheckNetAddress(std::string_view text)
{
    NetAddress address;
    return SplitAddress(text, address);
}

std::optional<NetAddress> ParseNetAddress(std::string_view text)
{
    NetAddress address;
    if (SplitAddress(text, address) != AddressFault::None)
        return std::nullopt;
    return address;
}

ConnectFailure ConnectToServer(const NetAddress &address, std::chrono::milliseconds timeout, NameAsk ask,
                               int &fd, const std::function<bool()> &stop, LineWaits *waits)
{
    // One deadline covers the look-up and all the addresses: a second address gets only the time
    // the first left over.
    const Clock::time_point deadline = Clock::now() + timeout;
    AddressList found;
    if (const NameFailure name = ResolveServer(address, deadline, ask, found, stop, waits);
        name != NameFailure::None) {
        // A stopped look-up is told as a cancel, not as a fault of the name.
        if (stop && stop())
            return {ECANCELED, NameFailure::None, false};
        return {0, name, false};
    }
    // Stands if the list holds no address; otherwise the last address tried sets the error.
    ConnectFailure failure{ECONNREFUSED, NameFailure::None, false};
    for (const addrinfo *at = found.get(); at; at = at->ai_next) {
        if (stop && stop())
            return {ECANCELED, NameFailure::None, false};
        const int s
            = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
        // No socket for this address, perhaps for lack of its family, does not rule out the next
        // one.
        if (s < 0) {
            failure.err = errno;
            continue;
        }
        // A non-blocking connect normally answers EINPROGRESS and is finished by waiting, but it
        // may succeed at once.
        int err = ::connect(s, at->ai_addr, at->ai_addrlen) == 0 ? 0 : errno;
        if (err == EINPROGRESS)
            err = FinishConnect(s, deadline, stop, waits);
        if (err == 0) {
            const int one = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // The caller owns the socket from here on; on failure `fd` is left as it was.
            fd = s;
            KeepServerAddresses(address);
            return {};
        }
        ::close(s);
        failure.err = err;
        // A spent deadline leaves no time for another address, and a stop must not go on to one.
        if (err == ETIMEDOUT || err == ECANCELED)
            break;
    }
    return failure;
}

ConnectFailure ProbeServer(const NetAddress &address, std::chrono::milliseconds timeout)
{
    // The pass lives until the return, so it covers the whole connection and the stop below can
    // ask it.
    const NetProbePass pass(address.HostPort());
    if (!pass.Granted())
        return {0, NameFailure::None, true};
    int fd = -1;
    ConnectFailure failure
        = ConnectToServer(address, timeout, NameAsk::Probe, fd, [&pass] { return pass.Stopped(); });
    // No failure means that `fd` is connected and is ours to close.
    if (!failure)
        ::close(fd);
    // The cancel comes from the pass being stopped, so it is told as a held server, not as a
    // connection error.
    if (failure.err == ECANCELED)
        failure = {0, NameFailure::None, true};
    return failure;
}

SerialCode ConnectLine(const NetAddress &address, const LineSettings &settings, int &fd, NetLineHold &hold,
                       LineWaits *waits)
{
    if (!UartCanTake(settings))
        return SerialCode::SettingsRefused;
    // Taken before connecting, so that it covers the attempt too. It goes into the caller's object
    // and is not released here, even when the connection fails.
    hold = NetLineHold(address.HostPort());
    // Clears the earlier failure first, so an open that connects or is cut leaves none noted.
    NoteNetOpenFailure(address, {});
    std::function<bool()> cut;
    if (waits)
        cut = [waits] { return waits->Cut(); };
    if (const ConnectFailure failure
        = ConnectToServer(address, NetConnectTimeout, NameAsk::Open, fd, cut, waits)) {
        // An open cut short says nothing of the server.
        if (failure.err == ECANCELED)
            return SerialCode::NoServer;
        NoteNetOpenFailure(address, {NetOpenFault::Connect, failure});
        // A name failure comes with err 0, so there is no errno to translate.
        return failure.name != NameFailure::None ? SerialCode::NoServer
                                                 : SerialCodeFromErrno(failure.err, SerialCode::NoServer);
    }
    return SerialCode::Ok;
}

void NoteNetOpenFailure(const NetAddress &address, const NetOpenFailure &failure)
{
    OpenFailures &failures = TheOpenFailures();
    const std::lock_guard lock(failures.mutex);
    // A fault of None removes the entry, so a server without one reads back as no failure.
    if (failure.fault == NetOpenFault::None)
        failures.byServer.erase(address.HostPort());
    else
        failures.byServer[address.HostPort()] = failure;
}

NetOpenFailure NetOpenFailureOf(const NetAddress &address)
{
    OpenFailures &failures = TheOpenFailures();
    // The entry is copied out under the lock, so a later note cannot change what the caller got.
    const std::lock_guard lock(failures.mutex);
    const auto at = failures.byServer.find(address.HostPort());
    return at == failures.byServer.end() ? NetOpenFailure{} : at->second;
}
