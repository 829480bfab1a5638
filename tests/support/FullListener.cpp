#include "tests/support/FullListener.h"

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FullListener::FullListener()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listen, 0) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // Connections that complete sit in the queue no one accepts; the first that does
    // not complete shows the queue full (its SYN is dropped, as every later one's).
    while (m_fillerCount < int(sizeof m_fillers / sizeof m_fillers[0])) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0)
            return;
        m_fillers[m_fillerCount++] = s;
        if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            continue;
        if (errno != EINPROGRESS)
            return;
        pollfd p{s, POLLOUT, 0};
        if (::poll(&p, 1, 500) == 0) {
            m_full = true;
            return;
        }
    }
}

FullListener::~FullListener()
{
    for (int i = 0; i < m_fillerCount; ++i)
        ::close(m_fillers[i]);
    if (m_listen >= 0)
        ::close(m_listen);
}
