#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

// A timer on the interface thread, ticking every 20 ms from its construction: the
// longest it went without a tick tells whether anything held the thread. `onTick`,
// when given, runs at each tick with the tick's number (from 1), as input the
// operator gives or a timer that fires while something waits.
class Heartbeat {
public:
    explicit Heartbeat(std::function<void(int tick)> onTick = {}) : m_onTick(std::move(onTick))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart());
            ++m_ticks;
            if (m_onTick)
                m_onTick(m_ticks);
        });
        m_sinceTick.start();
        m_timer.start();
    }

    // Ends the ticking; the time since the last tick counts as a gap too.
    void Stop()
    {
        if (!m_timer.isActive())
            return;
        m_timer.stop();
        m_longest = std::max(m_longest, m_sinceTick.elapsed());
    }

    std::chrono::milliseconds LongestGap() const
    {
        return std::chrono::milliseconds(m_timer.isActive() ? std::max(m_longest, m_sinceTick.elapsed())
                                                            : m_longest);
    }
    int Ticks() const { return m_ticks; }

private:
    std::function<void(int tick)> m_onTick;
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
    int m_ticks = 0;
};
