#include "serial/PortLook.h"

#include <QThreadPool>

#include <utility>

namespace {

// Carries one answer from the pool thread. It belongs to the asking thread and is
// deleted there once its queued signal went out, so the pool thread never touches
// the PortLook, which may be gone by then.
class PortLookRelay : public QObject {
    Q_OBJECT
signals:
    void Answered(const PortProbe &probe);
};

}  // namespace

PortLook::PortLook(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<PortProbe>();
}

void PortLook::Start(int portNumber)
{
    if (m_running) {
        m_next = portNumber;
        return;
    }
    Run(portNumber);
}

void PortLook::Run(int portNumber)
{
    m_running = true;
    auto *relay = new PortLookRelay;
    connect(relay, &PortLookRelay::Answered, this, [this](const PortProbe &probe) {
        m_running = false;
        emit Answered(probe);
        if (const int next = std::exchange(m_next, 0))
            Run(next);
    });
    connect(relay, &PortLookRelay::Answered, relay, &QObject::deleteLater);
    QThreadPool::globalInstance()->start([relay, portNumber] {
        // Queued: the relay and the PortLook live in the asking thread.
        emit relay->Answered(ProbePort(portNumber));
    });
}

#include "PortLook.moc"
