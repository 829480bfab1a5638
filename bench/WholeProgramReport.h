#pragma once

// One line per figure: what was measured, the figure, its target, and whether it
// was met; plus a pause that keeps this process's own event loop out of the way.

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>

inline std::string Figure(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

inline void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct Report {
    void Row(const std::string &what, const std::string &figure, const std::string &target, bool met)
    {
        std::printf("  %-46s %-46s %-38s %s\n", what.c_str(), figure.c_str(), target.c_str(),
                    target.front() == '(' ? "" : (met ? "met" : "MISSED"));
        std::fflush(stdout);
    }
};
