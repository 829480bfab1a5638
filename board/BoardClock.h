#pragma once

#include <chrono>

// The board's calendar clock. It runs on the steady clock from the moment it was
// last set, so a jump of the host's wall clock does not move it; it has no time
// zone of its own (the civil time is kept as if it were UTC).
class BoardClock {
public:
    using Instant = std::chrono::steady_clock::time_point;
    using CivilTime = std::chrono::sys_seconds;

    BoardClock(CivilTime start, Instant now);

    CivilTime At(Instant now) const;
    // Replaces the date and keeps the time of day running.
    void SetDate(std::chrono::year_month_day date, Instant now);
    // Replaces the time of day and keeps the date.
    void SetTimeOfDay(std::chrono::seconds sinceMidnight, Instant now);

private:
    void Restart(CivilTime value, Instant now);

    CivilTime m_base;
    Instant m_anchor;
};

// The host's local time now, as a civil time for BoardClock.
BoardClock::CivilTime HostLocalTime();
