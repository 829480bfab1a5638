/*
 * Builds the value digit by digit from the left, so "042" becomes 0, 4, then 42.
 */
#include "cli/WholeNumber.h"

std::optional<long long> WholeNumber(const std::string &text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}
