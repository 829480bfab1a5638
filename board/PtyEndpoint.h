#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// The board's end of a pseudo-terminal. The console opens the other end (the
// device path) as its serial line.
class PtyEndpoint {
public:
    PtyEndpoint() = default;
    ~PtyEndpoint();
    PtyEndpoint(const PtyEndpoint &) = delete;
    PtyEndpoint &operator=(const PtyEndpoint &) = delete;

    // Opens a new pseudo-terminal with its console end raw at 9600 baud. On failure
    // returns false with a "Could not ..." text in `error`.
    bool Open(std::string &error);

    const std::string &DevicePath() const { return m_devicePath; }
    int Fd() const { return m_master; }
    // The baud rate the console has set on its end (0 when it is not a known rate).
    int BaudRate() const;

    // Non-blocking: the bytes read or written, 0 when none could be, -1 on error.
    ssize_t ReadSome(char *buffer, std::size_t size);
    ssize_t WriteSome(const char *bytes, std::size_t size);

private:
    int m_master = -1;
    // Kept open for the board's whole life: without it the board's end reads EIO
    // (a hang-up) each time the console closes the line between connections.
    int m_keptConsoleEnd = -1;
    std::string m_devicePath;
};

// The number a termios speed constant stands for (0 when unknown).
int BaudFromSpeed(unsigned speed);
