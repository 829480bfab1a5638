#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class SerialPort;

// Watches the serial line for the window. While the line is open it notices a
// hang-up (adapter pulled, peer gone); after one, it looks about once a second
// whether the port's device is there again, without opening it or any other
// device. It owns no widget and reports through signals; the window decides
// what a loss and a return mean.
class LineWatch : public QObject {
    Q_OBJECT
public:
    explicit LineWatch(SerialPort &line, QObject *parent = nullptr);

    // The line has just been opened: watch it for a hang-up.
    void WatchOpenLine();
    // The line was lost: wait for its device to come back.
    void WaitForDevice();
    // The operator closed the line or changed the port: nothing to watch.
    void Stop();

    bool IsWaiting() const { return m_state == State::Waiting; }

signals:
    void LineLost();
    void DeviceBack();

private:
    void Check();

    enum class State { Idle, Watching, Waiting };
    SerialPort &m_line;
    State m_state = State::Idle;
    QTimer m_timer;
};
