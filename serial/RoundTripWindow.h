#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>

// The round trip a network line reports from the answers it timed: the largest of
// the last few, so that one quick answer after slow ones does not shorten the pause
// at once, while a server that has calmed down is back at its own pace a few
// answers later.
class RoundTripWindow {
public:
    void Add(std::chrono::microseconds sample)
    {
        m_samples[m_next] = sample;
        m_next = (m_next + 1) % m_samples.size();
    }

    std::chrono::microseconds Value() const { return *std::max_element(m_samples.begin(), m_samples.end()); }

    static constexpr std::size_t Kept = 4;

private:
    std::array<std::chrono::microseconds, Kept> m_samples{};
    std::size_t m_next = 0;
};
