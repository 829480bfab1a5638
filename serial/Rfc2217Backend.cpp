#include "serial/Rfc2217Backend.h"

#include "serial/LineWriter.h"
#include "serial/NetLineTimeouts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Client commands of the COM-PORT option; the server answers each with the code plus 100.
constexpr unsigned char SetBaudRate = 1;
constexpr unsigned char SetDataSize = 2;
constexpr unsigned char SetParity = 3;
constexpr unsigned char SetStopSize = 4;
constexpr unsigned char SetControl = 5;
constexpr unsigned char ServerReply = 100;

constexpr unsigned char NoFlowControl = 1;
constexpr unsigned char DtrOn = 8;
constexpr unsigned char RtsOff = 12;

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
// A rate the server runs within this much of the one asked counts as taken, as for
// a UART whose divisor gives no exact rate.
constexpr long BaudTolerancePercent = 3;

unsigned ParityCode(char parity)
{
    switch (parity) {
        case 'O': return 2;
        case 'E': return 3;
        case 'M': return 4;
        case 'S': return 5;
        default: return 1;
    }
}

unsigned StopSizeCode(int stopTenths)
{
    return stopTenths == 20 ? 2 : stopTenths == 15 ? 3 : 1;
}

std::string ComPortCommand(unsigned char command, std::string_view value)
{
    // Built in place: gcc 12 misreads the concatenation of two temporaries as an
    // overlapping copy (-Wrestrict) in an optimised build.
    std::string payload(1, char(command));
    payload.append(value);
    return TelnetSubnegotiation(Telnet::ComPortOption, payload);
}

std::string OneByte(unsigned value)
{
    return std::string(1, char(value));
}

std::string FourBytes(unsigned value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

bool WantOurs(unsigned char option)
{
    return option == Telnet::Binary || option == Telnet::ComPortOption || option == Telnet::SuppressGoAhead;
}

// The server's echo would bring our own bytes back as if the board sent them.
bool WantTheirs(unsigned char option)
{
    return option == Telnet::Binary || option == Telnet::SuppressGoAhead;
}

}  // namespace

Rfc2217Backend::Rfc2217Backend(int fd) : m_fd(fd), m_raw(RawChunk, '\0')
{ }

Rfc2217Backend::~Rfc2217Backend()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

SerialCode Rfc2217Backend::Open(const NetAddress &address, const LineSettings &settings,
                                std::unique_ptr<LineBackend> &line)
{
    int fd = -1;
    NetLineHold hold;
    if (const SerialCode code = ConnectLine(address, settings, fd, hold); code != SerialCode::Ok)
        return code;
    std::unique_ptr<Rfc2217Backend> opened(new Rfc2217Backend(fd));
    opened->m_hold = std::move(hold);
    // As a local line drops what waited in the kernel before the open, what the
    // board sends during the opening is not handed on: it is dropped as it comes.
    opened->m_keepData = false;
    if (const SerialCode code = opened->Negotiate(); code != SerialCode::Ok) {
        // A server's own fault is told by its code; the rest by what the open found.
        if (!opened->ServerFault())
            NoteNetOpenFailure(address, {opened->m_serverGone       ? NetOpenFault::TurnedAway
                                         : opened->m_comPortRefused ? NetOpenFault::NoComPortOption
                                                                    : NetOpenFault::NoTelnetAnswer,
                                         {}});
        return code;
    }
    // A server that drops the connection while it is being opened serves someone
    // else, whenever in the opening it says so.
    if (const SerialCode code = opened->SetAndConfirm(settings); code != SerialCode::Ok) {
        if (code == SerialCode::LineHungUp)
            NoteNetOpenFailure(address, {NetOpenFault::TurnedAway, {}});
        return code == SerialCode::LineHungUp ? SerialCode::PortInUse : code;
    }
    opened->SendControl(ComPortCommand(SetControl, OneByte(NoFlowControl))
                        + ComPortCommand(SetControl, OneByte(DtrOn))
                        + ComPortCommand(SetControl, OneByte(RtsOff)));
    std::string().swap(opened->m_pending);
    opened->m_keepData = true;
    line = std::move(opened);
    return SerialCode::Ok;
}

SerialCode Rfc2217Backend::Negotiate()
{
    m_willAsked[Telnet::ComPortOption] = true;
    m_willAsked[Telnet::Binary] = true;
    m_doAsked[Telnet::Binary] = true;
    const Clock::time_point asked = Clock::now();
    SendControl(std::string{char(Telnet::Iac), char(Telnet::Will), char(Telnet::ComPortOption),
                            char(Telnet::Iac), char(Telnet::Will), char(Telnet::Binary), char(Telnet::Iac),
                            char(Telnet::Do), char(Telnet::Binary)});
    const bool decided = Pump(Clock::now() + NetAnswerTimeout,
                              [this] { return m_ours[Telnet::ComPortOption] || m_comPortRefused; });
    if (m_serverGone)
        return GoneCode(SerialCode::PortInUse);
    if (!decided || m_comPortRefused)
        return SerialCode::SettingsRefused;
    TimeAnswer(asked);
    return SerialCode::Ok;
}

void Rfc2217Backend::SendSettings(const LineSettings &settings)
{
    SendControl(ComPortCommand(SetBaudRate, FourBytes(unsigned(settings.baud)))
                + ComPortCommand(SetDataSize, OneByte(unsigned(settings.dataBits)))
                + ComPortCommand(SetParity, OneByte(ParityCode(settings.parity)))
                + ComPortCommand(SetStopSize, OneByte(StopSizeCode(settings.stopTenths))));
}

SerialCode Rfc2217Backend::SetAndConfirm(const LineSettings &settings)
{
    m_confirmed = {};
    const Clock::time_point asked = Clock::now();
    SendSettings(settings);
    const auto allAnswered = [this] {
        return m_confirmed[SetBaudRate] && m_confirmed[SetDataSize] && m_confirmed[SetParity]
               && m_confirmed[SetStopSize];
    };
    Pump(Clock::now() + NetAnswerTimeout, allAnswered);
    if (m_serverGone)
        return GoneCode(SerialCode::LineHungUp);
    if (!allAnswered())
        return SerialCode::SettingsRefused;
    TimeAnswer(asked);
    const long baud = long(*m_confirmed[SetBaudRate]);
    const bool taken = std::abs(baud - settings.baud) * 100 <= long(settings.baud) * BaudTolerancePercent
                       && *m_confirmed[SetDataSize] == unsigned(settings.dataBits)
                       && *m_confirmed[SetParity] == ParityCode(settings.parity)
                       && *m_confirmed[SetStopSize] == StopSizeCode(settings.stopTenths);
    if (!taken)
        return SerialCode::SettingsRefused;
    m_inForce = settings;
    return SerialCode::Ok;
}

SerialCode Rfc2217Backend::Apply(const LineSettings &settings)
{
    if (!UartCanTake(settings))
        return SerialCode::SettingsRefused;
    const SerialCode code = SetAndConfirm(settings);
    if (code == SerialCode::SettingsRefused)
        SendSettings(m_inForce);  // the line is put back as it was, as a UART's would be
    return code;
}

void Rfc2217Backend::TimeAnswer(Clock::time_point asked)
{
    m_roundTrip.Add(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked));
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
        const int r = ::poll(&p, 1, int(std::min<long long>(left, 100)));
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && reading && (p.revents & (POLLIN | POLLHUP | POLLERR)))
            Receive();
    }
    return true;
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
    const std::string wire = TelnetEncode(data, binary);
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

void Rfc2217Backend::OnCommand(const TelnetCommand &command)
{
    const unsigned char option = command.option;
    switch (command.verb) {
        case Telnet::Do:
            if (WantOurs(option)) {
                if (!m_ours[option] && !m_willAsked[option])
                    SendNegotiation(Telnet::Will, option);
                m_ours[option] = true;
                m_willAsked[option] = false;
            } else if (!m_refusedOurs[option]) {
                // Refused once: a server that asks again in the same state is not answered.
                SendNegotiation(Telnet::Wont, option);
                m_refusedOurs[option] = true;
            }
            break;
        case Telnet::Dont:
            if (m_ours[option])
                SendNegotiation(Telnet::Wont, option);
            m_ours[option] = false;
            m_willAsked[option] = false;
            m_refusedOurs[option] = false;
            if (option == Telnet::ComPortOption)
                m_comPortRefused = true;
            break;
        case Telnet::Will:
            if (WantTheirs(option)) {
                if (!m_theirs[option] && !m_doAsked[option])
                    SendNegotiation(Telnet::Do, option);
                m_theirs[option] = true;
                m_doAsked[option] = false;
            } else if (!m_refusedTheirs[option]) {
                SendNegotiation(Telnet::Dont, option);
                m_refusedTheirs[option] = true;
            }
            break;
        case Telnet::Wont:
            if (m_theirs[option])
                SendNegotiation(Telnet::Dont, option);
            m_theirs[option] = false;
            m_doAsked[option] = false;
            m_refusedTheirs[option] = false;
            break;
        case Telnet::Sb:
            if (option == Telnet::ComPortOption && !command.payload.empty()) {
                const auto code = static_cast<unsigned char>(command.payload[0]);
                const std::string_view value = std::string_view(command.payload).substr(1);
                if (code > ServerReply + 0 && code <= ServerReply + SetStopSize && !value.empty()) {
                    unsigned number = 0;
                    for (const char c : value)
                        number = (number << 8) | static_cast<unsigned char>(c);
                    m_confirmed[code - ServerReply] = number;
                }
                // Line and modem state notices and flow control requests ask nothing of us.
            }
            break;
        default: break;
    }
    m_decoder.SetBinary(m_theirs[Telnet::Binary]);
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
