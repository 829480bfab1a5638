#include "device/PollSchedule.h"

#include "serial/SerialPort.h"

#include <QTimer>

void SchedulePoll(QTimer &timer, SerialPort &port, std::function<PollTake()> poll)
{
    const int interval = timer.interval();
    port.SetArrivalHandler([&timer] {
        if (!timer.isActive())
            timer.start();
    });
    // A tick that finds nothing ends the burst (the component watches the line
    // again) and stops the timer; one that takes the last bytes does not, so while
    // a stream goes on the ticks alone wake the program, never each arrival as
    // well: only the next tick, an interval on, may find the line quiet. While a
    // tick leaves bytes waiting for want of time, as in a flood, the next one comes
    // as soon as the event loop has run once (painting, input), so the log keeps
    // up with the line rather than with the interval.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&timer, &port, interval, poll = std::move(poll)] {
        const PollTake took = poll();
        if (took == PollTake::Nothing && !port.HungUp()) {
            port.RearmArrivalNotice();
            timer.stop();
            timer.setInterval(interval);
            return;
        }
        timer.setInterval(took == PollTake::More ? 0 : interval);
    });
}
