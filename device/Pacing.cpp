#include "device/Pacing.h"

#include "serial/SerialPort.h"

#include <algorithm>

namespace {

// The largest factor whose step count fits the 32-bit counter: 21474 x 100000.
constexpr std::int32_t LargestFactor = 21474;

constexpr std::int64_t BitsPerCharacter = 10;
constexpr std::int64_t CharactersPerUnit = 24;
constexpr std::chrono::milliseconds AnswerAllowance{20};
constexpr int DefaultBaud = 9600;
constexpr std::chrono::milliseconds IdleInterval{1};

__extension__ typedef __int128 Wide;

// What a line's round trip adds to a pause of `plain`: all of it, as far as the
// ceiling leaves room; nothing when the factor asks for no pause.
std::chrono::nanoseconds RoundTripShare(std::int32_t factor, std::chrono::nanoseconds plain,
                                        std::chrono::microseconds roundTrip)
{
    if (PacingBound(factor) <= 0)
        return {};
    const std::chrono::nanoseconds room = std::chrono::nanoseconds(PauseCeiling) - plain;
    return std::clamp<std::chrono::nanoseconds>(roundTrip, std::chrono::nanoseconds::zero(), room);
}

}  // namespace

std::int64_t PacingBound(std::int32_t factor)
{
    // A factor above 21474 would overflow the 32-bit step count: it counts as 21474,
    // the longest pause the counter allows; any factor of 0 or less, including those
    // below -21474, gives no pause.
    if (factor <= 0)
        return 0;
    if (factor > LargestFactor)
        factor = LargestFactor;
    return std::int64_t(factor) * PacingStepsPerUnit;
}

std::int64_t PauseSteps(std::int32_t factor, std::chrono::nanoseconds unit)
{
    const std::int64_t bound = PacingBound(factor);
    if (unit.count() <= 0)
        return bound;
    const Wide ceiling
        = Wide(std::chrono::nanoseconds(PauseCeiling).count()) * PacingStepsPerUnit / unit.count();
    return Wide(bound) > ceiling ? std::int64_t(ceiling) : bound;
}

PauseLength PauseLengthFor(std::int32_t factor, int baud)
{
    const std::chrono::nanoseconds unit = PacingUnit(baud);
    const std::int64_t steps = PauseSteps(factor, unit);
    const auto length
        = std::chrono::nanoseconds(std::int64_t(Wide(steps) * unit.count() / PacingStepsPerUnit));
    return {length, steps < PacingBound(factor)};
}

PauseLength PauseLengthFor(const SerialPort &port, std::int32_t factor)
{
    const PauseLength plain = PauseLengthFor(factor, port.BaudRate());
    const std::chrono::microseconds roundTrip = port.RoundTrip();
    const std::chrono::nanoseconds share = RoundTripShare(factor, plain.length, roundTrip);
    return {plain.length + share, plain.capped || (factor > 0 && share < roundTrip)};
}

std::chrono::nanoseconds PacingUnit(int baud)
{
    if (baud <= 0)
        baud = DefaultBaud;
    const std::int64_t lineNanoseconds
        = CharactersPerUnit * BitsPerCharacter * std::int64_t(1'000'000'000) / baud;
    return std::chrono::nanoseconds(lineNanoseconds) + AnswerAllowance;
}

std::chrono::milliseconds ReplyGap(int baud)
{
    if (baud <= 0)
        baud = DefaultBaud;
    constexpr std::int64_t GapCharacters = 3;
    const auto line = std::chrono::ceil<std::chrono::milliseconds>(
        std::chrono::nanoseconds(GapCharacters * BitsPerCharacter * std::int64_t(1'000'000'000) / baud));
    return std::max(line, std::chrono::milliseconds(ReplyGapFloor));
}

std::chrono::milliseconds ReplyGap(const SerialPort &port)
{
    const auto roundTrip = std::min<std::chrono::milliseconds>(
        std::chrono::ceil<std::chrono::milliseconds>(port.RoundTrip()), PauseCeiling);
    return std::max(ReplyGap(port.BaudRate()), roundTrip);
}

std::int64_t CountPacingSteps(std::int64_t bound, std::chrono::nanoseconds unit, void (*onIdle)(void *),
                              void *context)
{
    if (bound <= 0)
        return 0;
    const Wide unitNs = unit.count() > 0 ? Wide(unit.count()) : Wide(0);
    const auto start = std::chrono::steady_clock::now();
    auto lastIdle = start;

    // Step i ends once the clock reaches start + i * unit / 100000. Each look at the
    // clock moves the counter on to the last step that has ended, so the pause keeps
    // its length even where reading the clock takes longer than one step.
    std::int64_t counter = 0;
    while (counter < bound) {
        const auto now = std::chrono::steady_clock::now();
        const Wide elapsed = Wide((now - start).count());
        std::int64_t reached = bound;
        if (unitNs > 0) {
            // The largest i with i * unit / 100000 <= elapsed (whole nanoseconds).
            const Wide steps = ((elapsed + 1) * PacingStepsPerUnit - 1) / unitNs;
            if (steps < Wide(bound))
                reached = std::int64_t(steps);
        }
        if (reached > counter) {
            counter = reached;
            continue;
        }
        if (onIdle && now - lastIdle >= IdleInterval) {
            onIdle(context);
            lastIdle = now;
        }
    }
    return counter;
}

std::int64_t PacingDelay(SerialPort &port, std::int32_t factor)
{
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds unit = PacingUnit(port.BaudRate());
    const std::int64_t steps = PauseSteps(factor, unit);
    if (steps <= 0)
        return 0;
    port.WaitUntil(start + PauseLengthFor(port, factor).length);
    if (!port.Stopping())
        return steps;
    // Stopped early: the steps that had ended by then.
    const Wide elapsed = Wide((std::chrono::steady_clock::now() - start).count());
    return std::int64_t(std::min<Wide>(Wide(steps), elapsed * PacingStepsPerUnit / Wide(unit.count())));
}
