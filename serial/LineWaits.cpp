#include "serial/LineWaits.h"

#include "serial/EventWait.h"

#include <QSocketNotifier>

#include <memory>
#include <poll.h>

bool LineWaits::OnLoop() const
{
    return m_allowed && EventWait::Usable(nullptr);
}

void LineWaits::SetCut(bool cut)
{
    m_cut = cut;
    if (cut && m_wait)
        m_wait->Quit();
}

bool LineWaits::WaitForDescriptor(int fd, short events, Clock::time_point deadline, short &revents)
{
    revents = 0;
    if (m_wait || !OnLoop())
        return false;
    if (m_cut)
        return true;
    EventWait wait;
    // A notifier of its own for each kind of readiness asked for. Input is asked for
    // only where nothing else watches the descriptor (an open: the line's receive
    // watch is not attached yet), since one descriptor takes one notifier a kind.
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    if (events & POLLIN) {
        readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(readable.get(), &QSocketNotifier::activated, [&wait] { wait.Quit(); });
    }
    if (events & POLLOUT) {
        writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        QObject::connect(writable.get(), &QSocketNotifier::activated, [&wait] { wait.Quit(); });
    }
    m_wait = &wait;
    const bool ran = wait.Run(deadline);
    m_wait = nullptr;
    if (!ran && !m_cut)
        return false;
    // What the descriptor holds now, as a poll that found it would have told it.
    pollfd p{fd, events, 0};
    if (!m_cut && ::poll(&p, 1, 0) > 0)
        revents = p.revents;
    return true;
}

bool LineWaits::WaitUntil(Clock::time_point deadline)
{
    if (m_wait || !OnLoop())
        return false;
    if (m_cut)
        return true;
    EventWait wait;
    m_wait = &wait;
    const bool ran = wait.Run(deadline);
    m_wait = nullptr;
    return ran || m_cut;
}
