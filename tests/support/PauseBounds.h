#pragma once

#include <QString>

#include <chrono>

// How long `run` took on the steady clock.
template <typename Run> std::chrono::nanoseconds Timed(Run run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::steady_clock::now() - start;
}

// How far past its rule a pause may run before it is far too long: more than a
// loaded machine adds (a sanitizer build beside a full parallel suite), less than
// a pause at the wrong unit or past its ceiling would.
inline constexpr std::chrono::milliseconds PauseSlack{250};

// Empty when a pause that took `took` kept its rule: at least `rule`, at most
// `rule` + PauseSlack. Otherwise it says which bound was missed.
inline QString PauseMissesItsRule(std::chrono::nanoseconds took, std::chrono::nanoseconds rule)
{
    const auto ms = [](std::chrono::nanoseconds span) {
        return QString::number(std::chrono::duration<double, std::milli>(span).count(), 'f', 3);
    };
    if (took < rule)
        return QStringLiteral("%1 ms, shorter than the rule's %2 ms").arg(ms(took), ms(rule));
    if (took > rule + PauseSlack)
        return QStringLiteral("%1 ms, far longer than the rule's %2 ms").arg(ms(took), ms(rule));
    return {};
}
