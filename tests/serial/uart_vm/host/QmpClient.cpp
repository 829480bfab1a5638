/*
 * Talks to QEMU in lines of JSON over a Unix socket, and recognises replies and events by quoted
 * words instead of parsing them. Connect has to succeed before a command is sent. A command waits
 * for its reply in AwaitReply, but the deletion event can come before or after that reply, so
 * AwaitReply and TakeInput share m_pending and both pass events to NoteEvent, which sets
 * m_deleted.
 */
#include "QmpClient.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

QmpClient::~QmpClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool QmpClient::Connect(const std::string &socketPath, int timeoutMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating null must fit too, so a path exactly as long as sun_path is refused.
    if (socketPath.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // QEMU may not have made its socket yet, so a failed attempt is repeated every 100 ms with a
    // new socket.
    while (m_fd < 0 && std::chrono::steady_clock::now() < end) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            m_fd = fd;
            break;
        }
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (m_fd < 0)
        return false;
    // The greeting, then capabilities negotiation.
    return AwaitReply(timeoutMs) && Send(R"({"execute":"qmp_capabilities"})") && AwaitReply(timeoutMs);
}

bool QmpClient::DeleteDevice(const std::string &id, int timeoutMs)
{
    // Set before sending, because the event may already be read while AwaitReply waits for the
    // reply.
    m_deleting = id;
    m_deleted = false;
    return Send(R"({"execute":"device_del","arguments":{"id":")" + id + R"("}})") && AwaitReply(timeoutMs);
}

bool QmpClient::Send(const std::string &json)
{
    const std::string line = json + "\n";
    m_transcript += "-> " + line;
    return m_fd >= 0 && ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size());
}

bool QmpClient::TakeInput()
{
    char buffer[4096];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
        m_pending.append(buffer, size_t(n));
    // Runs even when nothing was received, since AwaitReply can leave whole lines in m_pending
    // behind the reply it returned on.
    ScanEvents();
    return m_deleted;
}

void QmpClient::ScanEvents()
{
    for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
        const std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        NoteEvent(line);
    }
}

void QmpClient::NoteEvent(const std::string &line)
{
    m_transcript += line + "\n";
    // The quotes are part of the search, so a wait for "card" is not met by an event for "card2".
    if (!m_deleting.empty() && line.find("\"DEVICE_DELETED\"") != std::string::npos
        && line.find("\"" + m_deleting + "\"") != std::string::npos)
        m_deleted = true;
}

bool QmpClient::AwaitReply(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        for (size_t at; (at = m_pending.find('\n')) != std::string::npos;) {
            const std::string line = m_pending.substr(0, at);
            m_transcript += line + "\n";
            // The greeting has neither "return" nor "error". Accepting "QMP" lets Connect wait for
            // it with this same method.
            if (line.find("\"QMP\"") != std::string::npos || line.find("\"return\"") != std::string::npos) {
                m_pending.erase(0, at + 1);
                return true;
            }
            if (line.find("\"error\"") != std::string::npos) {
                m_pending.erase(0, at + 1);
                return false;
            }
            // NoteEvent adds the line to the transcript itself, so the copy added above is taken
            // back first.
            m_transcript.resize(m_transcript.size() - line.size() - 1);
            NoteEvent(line);
            m_pending.erase(0, at + 1);
        }
        pollfd readable{m_fd, POLLIN, 0};
        if (::poll(&readable, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // Zero means that QEMU closed the connection, so no reply can follow.
            if (n <= 0)
                return false;
            m_pending.append(buffer, size_t(n));
        }
    }
    return false;
}
