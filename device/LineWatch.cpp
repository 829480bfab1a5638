#include "device/LineWatch.h"

#include "serial/NetAddress.h"
#include "serial/NetLineTimeouts.h"

#include <mutex>
#include <thread>

namespace {

// About once a second: cheap enough to run for ever, soon enough for an operator.
constexpr int CheckIntervalMs = 1000;
// A server question not answered by then (a host name that takes long to look up)
// is given up, and the next look asks again.
constexpr std::chrono::seconds ServerQuestionBound{3};

}  // namespace

// Where a server question's thread leaves its answer: the watch, until it goes.
struct LineWatch::Mailbox {
    std::mutex mutex;
    LineWatch *watch = nullptr;
};

LineWatch::LineWatch(QObject *parent) : QObject(parent), m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->watch = this;
    m_timer.setInterval(CheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &LineWatch::Look);
}

LineWatch::~LineWatch()
{
    // An answer still on its way then finds no one; one already posted goes with
    // this object's events.
    const std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->watch = nullptr;
}

void LineWatch::WaitForDevice(const PortIdentity &identity)
{
    m_awaited = identity;
    m_timer.start();
}

void LineWatch::Stop()
{
    m_timer.stop();
    m_awaited = {};
    ++m_ask;
    m_asking = false;
}

void LineWatch::Look()
{
    // Looked at, never opened.
    const QString found = LookForDevice(m_awaited);
    if (!found.isEmpty()) {
        if (LooksLikeNetAddress(found.toStdString()))
            AskServer(found);
        else
            emit DeviceBack(found);
    }
    emit Looked();
}

void LineWatch::AskServer(const QString &address)
{
    if (m_asking && std::chrono::steady_clock::now() - m_askedAt < ServerQuestionBound)
        return;
    const std::optional<NetAddress> server = ParseNetAddress(address.toStdString());
    if (!server)
        return;
    const std::uint64_t ask = ++m_ask;
    m_asking = true;
    m_askedAt = std::chrono::steady_clock::now();
    // Only asked whether it answers: a connection made and closed, nothing sent.
    std::thread([mailbox = m_mailbox, target = *server, address, ask] {
        const bool answers = !ProbeServer(target, NetProbeTimeout);
        const std::lock_guard lock(mailbox->mutex);
        if (LineWatch *watch = mailbox->watch)
            QMetaObject::invokeMethod(
                watch, [watch, ask, address, answers] { watch->ServerAnswered(ask, address, answers); },
                Qt::QueuedConnection);
    }).detach();
}

void LineWatch::ServerAnswered(std::uint64_t ask, const QString &address, bool answers)
{
    if (ask != m_ask || !IsWaiting())
        return;
    m_asking = false;
    // The entry may have been pointed elsewhere while the server was asked.
    if (answers && LookForDevice(m_awaited) == address)
        emit DeviceBack(address);
}
