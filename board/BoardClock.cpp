/*
 * Derives the civil time from a base plus the whole seconds elapsed since an anchor; both setters
 * read the running time before they replace that pair.
 */
#include "board/BoardClock.h"

#include <ctime>

using namespace std::chrono;

BoardClock::BoardClock(CivilTime start, Instant now) : m_base(start), m_anchor(now)
{ }

BoardClock::CivilTime BoardClock::At(Instant now) const
{
    // The cast drops the fraction: 1.9 s after the anchor adds 1 s. Reading leaves the anchor
    // alone, so no rounding builds up.
    return m_base + duration_cast<seconds>(now - m_anchor);
}

void BoardClock::SetDate(year_month_day date, Instant now)
{
    const CivilTime current = At(now);
    const seconds timeOfDay = current - floor<days>(current);
    Restart(sys_days(date) + timeOfDay, now);
}

void BoardClock::SetTimeOfDay(seconds sinceMidnight, Instant now)
{
    Restart(floor<days>(At(now)) + sinceMidnight, now);
}

void BoardClock::Restart(CivilTime value, Instant now)
{
    // Base and anchor move together, otherwise time already elapsed would be added again.
    m_base = value;
    m_anchor = now;
}

BoardClock::CivilTime HostLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0.
    const year_month_day date{year(local.tm_year + 1900), month(unsigned(local.tm_mon + 1)),
                              day(unsigned(local.tm_mday))};
    return sys_days(date) + hours(local.tm_hour) + minutes(local.tm_min) + seconds(local.tm_sec);
}
