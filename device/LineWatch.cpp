#include "device/LineWatch.h"

#include "serial/PortProbe.h"
#include "serial/SerialPort.h"

namespace {

// About once a second: cheap enough to run for ever, soon enough for an operator.
constexpr int CheckIntervalMs = 1000;

}  // namespace

LineWatch::LineWatch(SerialPort &line, QObject *parent) : QObject(parent), m_line(line)
{
    m_timer.setInterval(CheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Looked at, never opened (a network server is only asked whether it answers).
        if (PortDeviceIsThere(m_line.CommPort()))
            emit DeviceBack();
    });
}

void LineWatch::WaitForDevice()
{
    m_timer.start();
}

void LineWatch::Stop()
{
    m_timer.stop();
}
