#pragma once

#include <QObject>
#include <QTimer>

class SerialPort;

// Waits for the device of a line that was lost to come back: about once a second
// it looks whether the port's device is there again, without opening it or any
// other device. (A hang-up itself is told by the component, as an arrival
// that the receive poll finds out.) It owns no widget and reports through a signal.
class LineWatch : public QObject {
    Q_OBJECT
public:
    explicit LineWatch(SerialPort &line, QObject *parent = nullptr);

    // The line was lost: wait for its device to come back.
    void WaitForDevice();
    // The line was opened, or the operator closed it or changed the port.
    void Stop();

    bool IsWaiting() const { return m_timer.isActive(); }

signals:
    void DeviceBack();

private:
    SerialPort &m_line;
    QTimer m_timer;
};
