#pragma once

// The board's side of the whole-program benchmarks: writes a stream to the master
// end of a pseudo-terminal from a thread of its own, as fast as the line takes it
// or paced at a byte rate in 60-byte lines, counting what the line has taken.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class PtyFlood {
public:
    // Sends `text`; bytesPerSecond 0 means as fast as the line takes it, otherwise
    // one write per `piece` bytes when it falls due.
    PtyFlood(int masterFd, const std::string &text, std::int64_t bytesPerSecond = 0, size_t piece = 64 * 1024)
        : m_thread(&PtyFlood::Run, this, masterFd, std::cref(text), bytesPerSecond, piece)
    { }
    ~PtyFlood()
    {
        m_stop = true;
        m_thread.join();
    }
    PtyFlood(const PtyFlood &) = delete;
    PtyFlood &operator=(const PtyFlood &) = delete;

    std::int64_t Sent() const { return m_sent; }
    bool Finished() const { return m_finished; }
    // When the last byte was taken by the line, since the start of the flood.
    double Seconds() const { return m_seconds; }
    void Stop() { m_stop = true; }

private:
    void Run(int fd, const std::string &text, std::int64_t rate, size_t piece)
    {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const auto size = std::int64_t(text.size());
        while (m_sent < size && !m_stop) {
            std::int64_t allowed = size;
            if (rate > 0) {
                const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
                allowed = std::min<std::int64_t>(size, std::int64_t(elapsed * double(rate))
                                                           / std::int64_t(piece) * std::int64_t(piece));
                if (allowed <= m_sent) {
                    const double dueAt = double(m_sent + std::int64_t(piece)) / double(rate);
                    const auto wait = std::chrono::duration<double>(dueAt - elapsed);
                    std::this_thread::sleep_for(std::min(wait, std::chrono::duration<double>(0.05)));
                    continue;
                }
            }
            const size_t want = size_t(std::min<std::int64_t>(allowed - m_sent, std::int64_t(piece)));
            const ssize_t n = ::write(fd, text.data() + m_sent, want);
            if (n > 0) {
                m_sent += n;
                continue;
            }
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 20);
        }
        m_seconds = std::chrono::duration<double>(Clock::now() - start).count();
        m_finished = m_sent == size;
    }

    std::atomic<std::int64_t> m_sent{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<double> m_seconds{0};
    std::thread m_thread;
};
