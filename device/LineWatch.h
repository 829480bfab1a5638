#pragma once

#include "serial/PortIdentity.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>

// Waits for the device of a line that was lost to come back: about once a second
// it looks whether that device is there again (the same comN entry's target, the
// same adapter by its serial number, or a network server answering), without opening
// it or any other device. (A hang-up itself is told by the component, as an arrival
// that the receive poll finds out.) A network server is asked on a thread of its
// own, so that the event loop never waits for it. It owns no widget and reports
// through signals.
class LineWatch : public QObject {
    Q_OBJECT
public:
    explicit LineWatch(QObject *parent = nullptr);
    ~LineWatch() override;

    // The line opened on `identity` was lost: wait for that device to come back.
    void WaitForDevice(const PortIdentity &identity);
    // The line was opened, or the operator closed it or changed the port.
    void Stop();

    bool IsWaiting() const { return m_timer.isActive(); }
    // What is waited for; its `by` is Nothing while the watch does not run.
    const PortIdentity &Awaited() const { return m_awaited; }

signals:
    // The device is back at `device` (a node or a network address): open that.
    void DeviceBack(const QString &device);
    // Each look, whatever it found.
    void Looked();

private:
    struct Mailbox;
    void Look();
    void AskServer(const QString &address);
    void ServerAnswered(std::uint64_t ask, const QString &address, bool answers);

    QTimer m_timer;
    PortIdentity m_awaited;
    // The server question in flight: its number (a later one or Stop makes an
    // answer stale) and when it was asked.
    std::shared_ptr<Mailbox> m_mailbox;
    std::uint64_t m_ask = 0;
    bool m_asking = false;
    std::chrono::steady_clock::time_point m_askedAt;
};
