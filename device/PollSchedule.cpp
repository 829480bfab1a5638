#include "device/PollSchedule.h"

#include "serial/SerialPort.h"

#include <QTimer>

void SchedulePoll(QTimer &timer, SerialPort &port, std::function<bool()> poll)
{
    const int interval = timer.interval();
    port.SetArrivalHandler([&timer] {
        if (!timer.isActive())
            timer.start();
    });
    // A tick that finds nothing ends the burst (the component watches the line
    // again) and stops the timer; while a stream goes on, the ticks alone wake the
    // program, never each arrival as well. While a tick leaves bytes waiting for
    // want of time, as in a flood, the next one comes as soon as the event loop
    // has run once (painting, input), so the log keeps up with the line rather
    // than with the interval.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&timer, &port, interval, poll = std::move(poll)] {
        if (port.InBufferCount() == 0 && !port.HungUp()) {
            timer.stop();
            timer.setInterval(interval);
            return;
        }
        // Asking the component again here would end the burst: only the next
        // tick, an interval on, may find the line quiet.
        timer.setInterval(poll() ? 0 : interval);
    });
}
