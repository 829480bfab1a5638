/*
 * Runs a telnet serial server on loopback from one background thread, which takes connections in
 * turn and serves each until the client goes or the destructor raises the stop flag. Serve chooses
 * the course: where mode and phase call for an opened line, Negotiate answers the client through
 * Answers until the line counts as open, and the misbehaviour follows. Flooding builds the block
 * of bytes that Flood then repeats without a break. Socket waits are short polls, so a raised flag
 * is noticed soon, and flag and counters are atomics because they cross between that thread and
 * the test's.
 */
#include "tests/support/HostileServer.h"

#include "serial/TelnetCodec.h"

#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr unsigned char Nop = 241;
// Added to a command's code to make the code of its confirmation: command 1 is answered as 101.
constexpr unsigned char ComPortReply = 100;
constexpr unsigned char SetControl = 5;
// The longest one poll waits before its loop looks at the stop flag again; it also bounds how long
// the destructor's join waits on an idle connection.
constexpr int WaitMs = 50;
constexpr size_t Chunk = 64 * 1024;

char Byte(unsigned char c)
{
    return char(c);
}

// Sends all of `bytes` unless the test stops the server or the client goes.
bool SendAll(int fd, std::string_view bytes, const std::atomic<bool> &stop)
{
    while (!bytes.empty()) {
        if (stop)
            return false;
        pollfd p{fd, POLLOUT, 0};
        // A timeout and a failed poll both lead back to the stop check, so a client that reads
        // nothing cannot hold the thread after a stop.
        if (::poll(&p, 1, WaitMs) <= 0)
            continue;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the whole test process. MSG_DONTWAIT keeps a large send
        // from blocking past the stop flag.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        // A send may take only part of the bytes; the rest goes in the next round.
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// Sends `chunk` again and again until the test stops the server or the client goes;
// with `readToo` it reads (and drops) what the client sends meanwhile.
void Flood(int fd, const std::string &chunk, bool readToo, const std::atomic<bool> &stop)
{
    // Where in the chunk the next send starts. It outlives partial sends, so the client sees one
    // unbroken cycle and no sequence is cut short or restarted.
    size_t at = 0;
    std::string sink(Chunk, '\0');
    while (!stop) {
        pollfd p{fd, short(POLLOUT | (readToo ? POLLIN : 0)), 0};
        if (::poll(&p, 1, WaitMs) <= 0)
            continue;
        // Zero means the client closed its side. Other receive results are ignored here, since a
        // broken connection also makes the send below fail.
        if (readToo && (p.revents & POLLIN) && ::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT) == 0)
            return;
        if (!(p.revents & POLLOUT))
            continue;
        const ssize_t n = ::send(fd, chunk.data() + at, chunk.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return;
        // Wraps at the chunk's end: with 65536 bytes, at 65000 and 536 sent, the next send starts
        // at 0. The chunk must not be empty, or this divides by zero.
        at = (at + size_t(n)) % chunk.size();
    }
}

// Reads and drops what the client sends until it closes or the test stops.
void Idle(int fd, const std::atomic<bool> &stop)
{
    std::string sink(Chunk, '\0');
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, WaitMs) <= 0)
            continue;
        const ssize_t n = ::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

// A good server's answers to what the client asks: the options it offers or asks
// for, each once, and the COM-PORT commands, each confirmed with the value asked.
struct Answers {
    // The first index is 1 for the client's WILL and 0 for its DO, so the two directions of one
    // option are answered independently.
    bool answered[2][256] = {};
    int settingsConfirmed = 0;
    int controls = 0;
    // The line is open once its settings are confirmed and it has set its modem
    // lines: what comes after that is the open line's.
    bool LineOpen() const { return settingsConfirmed >= 4 && controls >= 3; }

    void Add(const TelnetCommand &command, std::string &out)
    {
        const unsigned char option = command.option;
        const bool wanted = option == Telnet::Binary || option == Telnet::SuppressGoAhead
                            || option == Telnet::ComPortOption;
        if (command.verb == Telnet::Will || command.verb == Telnet::Do) {
            const bool will = command.verb == Telnet::Will;
            // Answering a repeated request again could keep both sides confirming each other
            // without end.
            if (answered[will][option])
                return;
            answered[will][option] = true;
            // An offered option is accepted when wanted: WILL Binary gets DO, an unknown one DONT.
            // A requested one gets WILL, except COM-PORT, which the client may use but this side
            // does not perform: DO COM-PORT gets WONT. The client's WONT and DONT get no answer.
            const unsigned char verb
                = will ? (wanted ? Telnet::Do : Telnet::Dont)
                       : (wanted && option != Telnet::ComPortOption ? Telnet::Will : Telnet::Wont);
            out += {Byte(Telnet::Iac), Byte(verb), Byte(option)};
        } else if (command.verb == Telnet::Sb && option == Telnet::ComPortOption
                   && !command.payload.empty()) {
            const auto code = static_cast<unsigned char>(command.payload[0]);
            // The confirmation echoes the value asked: command 1 with four value bytes becomes 101
            // with the same four bytes.
            std::string reply(1, Byte(code + ComPortReply));
            reply += command.payload.substr(1);
            out += TelnetSubnegotiation(Telnet::ComPortOption, reply);
            // Replies are counted, not distinct settings: the same setting sent four times also
            // reaches the count LineOpen asks for.
            if (code >= 1 && code <= 4)
                ++settingsConfirmed;
            if (code == SetControl)
                ++controls;
        }
    }
};

// Serves the opening until the line is open; false when the
// client went or the test stopped. `beforeAnswer` runs before each batch of answers.
template <typename Before> bool Negotiate(int fd, const std::atomic<bool> &stop, Before beforeAnswer)
{
    TelnetDecoder decoder;
    Answers answers;
    std::string raw(Chunk, '\0');
    std::string data;
    // Checked only after the answers went out, so the last confirmation has been handed to the
    // socket before the line counts as open.
    while (!answers.LineOpen()) {
        if (stop)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, WaitMs) <= 0)
            continue;
        const ssize_t n = ::recv(fd, raw.data(), raw.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        std::string out;
        // One read may hold several commands; their answers gather in `out` and leave as one
        // batch. Plain data the client sends meanwhile is not looked at.
        decoder.Decode(std::string_view(raw.data(), size_t(n)), data,
                       [&](const TelnetCommand &command) { answers.Add(command, out); });
        decoder.SetBinary(true);
        if (out.empty())
            continue;
        // A false from the hook ends the opening just as a failed send does, so the caller closes
        // the connection.
        if (!beforeAnswer() || !SendAll(fd, out, stop))
            return false;
    }
    return true;
}

// Repeats whole pieces until the block holds at least Chunk bytes. It may end up longer: a
// 768-byte piece fits 86 times, giving 66048 bytes. Whole pieces matter because Flood joins the
// block's end to its start. An empty piece would never finish.
std::string Repeated(std::string_view piece)
{
    std::string chunk;
    while (chunk.size() < Chunk)
        chunk += piece;
    return chunk;
}

std::string Flooding(HostileServer::Mode mode)
{
    using Mode = HostileServer::Mode;
    switch (mode) {
        case Mode::EndlessSubnegotiation: return Repeated("S");
        case Mode::NopFlood: return Repeated(std::string{Byte(Telnet::Iac), Byte(Nop)});
        case Mode::WillFloodUnread: {
            std::string chunk;
            // Three bytes for each of 256 options make a 768-byte piece.
            for (int option = 0; option < 256; ++option)
                chunk += {Byte(Telnet::Iac), Byte(Telnet::Will), Byte(option)};
            return Repeated(chunk);
        }
        case Mode::DataFlood: return Repeated("D");
        // This mode sends fixed pieces from Serve and never reaches Flood, so its block stays
        // empty.
        case Mode::SplitIac: break;
    }
    return {};
}

}  // namespace

// Port 0 lets the kernel choose a free port, which getsockname then reads back. If a step fails,
// no thread starts, the port stays 0 and IsListening is false. The thread starts last because Run
// reads m_listen at once; clients can already connect before it does, waiting in the backlog.
HostileServer::HostileServer(Mode mode, Phase phase) : m_mode(mode), m_phase(phase)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(s, 4) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (s >= 0)
            ::close(s);
        return;
    }
    m_listen = s;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

HostileServer::~HostileServer()
{
    // The order matters: the thread must have ended before the listening socket closes, or it
    // could poll a descriptor number already reused elsewhere. Destroying a thread that is still
    // joinable would end the program.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

QString HostileServer::Address() const
{
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_port);
}

QByteArray HostileServer::SplitIacData()
{
    // Five bytes: A, 0xFF, B, C, D. The literal is split because B, C and D are hex digits and
    // would otherwise be read as part of the escape.
    return QByteArrayLiteral("A\xFF"
                             "BCD");
}

void HostileServer::Run()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, WaitMs) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Each piece goes in a segment of its own.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Counted before serving, so a test sees a connection while it is still being mistreated.
        ++m_connections;
        Serve(fd);
        ::close(fd);
    }
}

void HostileServer::Serve(int fd)
{
    const std::string flood = Flooding(m_mode);
    // Leaving the client's bytes unread lets them fill the socket buffers, so a client that
    // answers each WILL finally finds its own sends stuck.
    const bool readsMeanwhile = m_mode != Mode::WillFloodUnread;
    if (m_mode == Mode::DataFlood && m_phase == Phase::WhileOpening) {
        // Before the option's answer and before the settings' confirmation.
        int floods = 0;
        const auto floodFirst = [&] {
            // Only the first two batches of answers are held back by a flood; later ones go out
            // directly.
            if (floods >= 2)
                return true;
            ++floods;
            // 32 MiB in blocks of 64 KiB makes 512 sends before the answer follows.
            for (qsizetype sent = 0; sent < DataFloodBytes; sent += qsizetype(flood.size()))
                if (!SendAll(fd, flood, m_stop))
                    return false;
            return true;
        };
        if (!Negotiate(fd, m_stop, floodFirst))
            return;
        // Raised before the marker is sent, so a test that has read the marker finds the line
        // already counted.
        ++m_linesOpened;
        if (SendAll(fd, AfterOpenMarker().toStdString(), m_stop))
            Idle(fd, m_stop);
        return;
    }
    const auto nothingFirst = [] { return true; };
    // SplitIac opens the line first whatever its phase. The other modes that get here while
    // opening skip the negotiation: their first bytes are already the misbehaviour, and the line
    // is never counted as opened.
    if (m_mode == Mode::SplitIac || m_phase == Phase::OnceOpen) {
        if (!Negotiate(fd, m_stop, nothingFirst))
            return;
        ++m_linesOpened;
    }
    switch (m_mode) {
        case Mode::EndlessSubnegotiation:
            // Starts a subnegotiation that the flood then prolongs: its block holds only the
            // letter S, so no IAC ever comes to end it.
            if (SendAll(fd, std::string{Byte(Telnet::Iac), Byte(Telnet::Sb), Byte(Telnet::ComPortOption)},
                        m_stop))
                Flood(fd, flood, readsMeanwhile, m_stop);
            break;
        case Mode::DataFlood:
            // Reached only once the line is open, as the opening phase returned above; the marker
            // thus precedes the endless data.
            if (SendAll(fd, AfterOpenMarker().toStdString(), m_stop))
                Flood(fd, flood, readsMeanwhile, m_stop);
            break;
        case Mode::NopFlood:
        case Mode::WillFloodUnread: Flood(fd, flood, readsMeanwhile, m_stop); break;
        case Mode::SplitIac: {
            // A doubled 0xFF, a WILL ECHO (to be refused) and a subnegotiation, each
            // cut between segments.
            const std::string pieces[] = {"A\xFF",
                                          "\xFF"
                                          "B",
                                          "\xFF",
                                          "\xFB",
                                          "\x01"
                                          "C\xFF",
                                          "\xFA",
                                          ",",
                                          "\x6A"
                                          "0\xFF",
                                          "\xF0"
                                          "D"};
            // Joined, the pieces read: A, IAC IAC, B, IAC WILL 1, C, IAC SB with its option and
            // two bytes, IAC SE, D. The data left over is A, 0xFF, B, C, D, the same as
            // SplitIacData.
            for (const std::string &piece : pieces) {
                if (!SendAll(fd, piece, m_stop))
                    return;
                // With Nagle's delay turned off in Run, this pause gives the client time to read
                // each piece alone; without it, several could arrive in one read.
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            // Keeps the connection up so that the client can read the last piece and send its
            // refusal; returning would make Run close the socket.
            Idle(fd, m_stop);
            break;
        }
    }
}
