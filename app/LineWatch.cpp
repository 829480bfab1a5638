#include "app/LineWatch.h"

#include "serial/PortProbe.h"
#include "serial/SerialPort.h"

namespace {

// About once a second: cheap enough to run for ever, soon enough for an operator.
constexpr int CheckIntervalMs = 1000;

// The device the port reaches exists again, or its server answers. Looked at,
// never opened, nothing sent to the board.
bool DeviceIsThere(int port)
{
    return PortDeviceIsThere(port);
}

}  // namespace

LineWatch::LineWatch(SerialPort &line, QObject *parent) : QObject(parent), m_line(line)
{
    m_timer.setInterval(CheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &LineWatch::Check);
}

void LineWatch::WatchOpenLine()
{
    m_state = State::Watching;
    m_timer.start();
}

void LineWatch::WaitForDevice()
{
    m_state = State::Waiting;
    m_timer.start();
}

void LineWatch::Stop()
{
    m_state = State::Idle;
    m_timer.stop();
}

void LineWatch::Check()
{
    switch (m_state) {
        case State::Watching:
            if (!m_line.PortOpen())
                Stop();
            else if (m_line.HungUp())
                emit LineLost();
            break;
        case State::Waiting:
            if (DeviceIsThere(m_line.CommPort()))
                emit DeviceBack();
            break;
        case State::Idle: m_timer.stop(); break;
    }
}
