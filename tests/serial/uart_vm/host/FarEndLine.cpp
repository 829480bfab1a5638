/*
 * Plays the far end of one serial line: bytes read from the pty collect in m_pending, and requests
 * are cut from its front and answered on the same descriptor. TakeInput drains the descriptor,
 * then runs AnswerOne until no complete request is left, so a request split over several reads
 * waits there for its rest. A farewell only sets a flag, and AnswerFarewellWhenReady sends the
 * reply once the gate allows it. The owner therefore has to keep calling that method even when no
 * input comes.
 */
#include "FarEndLine.h"

#include "tests/serial/uart_vm/FarEndProtocol.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr size_t BlockSize = 256;

bool StartsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// True while `text` could still grow into `message`.
bool CouldBecome(const std::string &text, const std::string &message)
{
    return text.size() < message.size() && message.compare(0, text.size(), text) == 0;
}

}  // namespace

FarEndLine::FarEndLine(std::string label, const std::string &path) : m_label(std::move(label))
{
    // O_NONBLOCK lets the read loop in TakeInput end once the pty is empty, and O_NOCTTY keeps the
    // pty from becoming the host's controlling terminal.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    termios raw{};
    if (::tcgetattr(m_fd, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(m_fd, TCSANOW, &raw);
    }
}

FarEndLine::~FarEndLine()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FarEndLine::TakeInput()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_pending.append(buffer, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    while (!m_pending.empty() && AnswerOne()) { }
}

bool FarEndLine::AnswerOne()
{
    const size_t at = m_pending.find('@');
    if (at == std::string::npos) {
        m_pending.clear();
        return false;
    }
    m_pending.erase(0, at);
    if (StartsWith(m_pending, FarEnd::Hello)) {
        m_pending.erase(0, FarEnd::Hello.size());
        Send(FarEnd::HelloReply);
        return true;
    }
    if (StartsWith(m_pending, FarEnd::KeepRequest)) {
        m_pending.erase(0, FarEnd::KeepRequest.size());
        Send(FarEnd::KeepReply);
        return true;
    }
    if (StartsWith(m_pending, FarEnd::Farewell)) {
        m_pending.erase(0, FarEnd::Farewell.size());
        m_farewellPending = true;
        AnswerFarewellWhenReady();
        return true;
    }
    if (StartsWith(m_pending, FarEnd::BlockTag)) {
        const size_t end = m_pending.find('\n');
        // The block is counted, not searched for an end, because its 256 values include '\n' and
        // '@'. With the newline at index 9, 10 + 256 = 266 bytes must be there.
        if (end == std::string::npos || m_pending.size() < end + 1 + BlockSize)
            return false;
        const std::string id = m_pending.substr(FarEnd::BlockTag.size(), end - FarEnd::BlockTag.size());
        const std::string values = FarEnd::AllByteValues();
        const bool exact = m_pending.compare(end + 1, BlockSize, values) == 0;
        m_pending.erase(0, end + 1 + BlockSize);
        ++m_blocks;
        if (!exact)
            std::printf("HOST %s: block %s arrived changed\n", m_label.c_str(), id.c_str());
        Send(FarEnd::Verdict(id, exact) + values);
        return true;
    }
    for (const std::string *message :
         {&FarEnd::Hello, &FarEnd::KeepRequest, &FarEnd::Farewell, &FarEnd::BlockTag}) {
        if (CouldBecome(m_pending, *message))
            return false;
    }
    // This '@' starts no known message. Dropping just that byte keeps a real request right behind
    // it.
    m_pending.erase(0, 1);
    return true;
}

void FarEndLine::AnswerFarewellWhenReady()
{
    // A gate that was not set counts as open.
    if (m_farewellPending && (!m_farewellReady || m_farewellReady())) {
        m_farewellPending = false;
        Send(FarEnd::Farewell);
    }
}

void FarEndLine::Send(const std::string &bytes)
{
    size_t done = 0;
    int stalls = 0;
    // Stalls add up over the whole message and are not reset by progress, so the waiting is
    // bounded by about 100 x 50 ms = 5 s.
    while (done < bytes.size() && stalls < 100) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        pollfd room{m_fd, POLLOUT, 0};
        ::poll(&room, 1, 50);
        ++stalls;
    }
    if (done < bytes.size())
        std::printf("HOST %s: could not send %zu bytes to the guest\n", m_label.c_str(), bytes.size() - done);
}
