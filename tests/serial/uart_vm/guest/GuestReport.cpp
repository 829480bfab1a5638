/*
 * Keeps the process-wide totals and prints each result as one line, flushed at once; ReportDone
 * belongs last, as its totals cover only the checks made before it.
 */
#include "GuestReport.h"

#include <cstdio>

namespace {
int failed = 0;
int checks = 0;
}  // namespace

void Check(const std::string &id, bool pass, const std::string &evidence)
{
    ++checks;
    if (!pass)
        ++failed;
    std::printf("CHECK %s %s %s\n", pass ? "PASS" : "FAIL", id.c_str(), evidence.c_str());
    std::fflush(stdout);
}

void Note(const std::string &text)
{
    std::printf("NOTE %s\n", text.c_str());
    std::fflush(stdout);
}

void ReportDone()
{
    std::printf("DONE %d %d\n", checks, failed);
    std::fflush(stdout);
}

std::string Hex(int value)
{
    char text[16];
    // Two digits at least; a failed register read, -1, shows as 0xffffffff.
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

std::string Num(long long value)
{
    return std::to_string(value);
}

std::string Num(SerialCode code)
{
    return Num(SerialCodeNumber(code));
}
