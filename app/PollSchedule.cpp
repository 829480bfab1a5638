/*
 * Starts the timer when input arrives and polls at each timeout until the port's input buffer is
 * empty, then stops it.
 */
#include "app/PollSchedule.h"

#include "serial/SerialPort.h"

#include <QTimer>

void SchedulePoll(QTimer &timer, SerialPort &port, std::function<void()> poll)
{
    port.SetArrivalHandler([&timer] {
        if (!timer.isActive())
            timer.start();
    });
    QObject::connect(&timer, &QTimer::timeout, &timer, [&timer, &port, poll = std::move(poll)] {
        poll();
        if (port.InBufferCount() == 0)
            timer.stop();
    });
}
