/*
 * Turns the broker address and interval texts of the command line into values and refuses
 * malformed ones.
 */
#include "cli/BrokerAddress.h"

#include "cli/WholeNumber.h"

// The host and port are written only after the checks have passed, so a refused text leaves both
// untouched.
bool ParseBrokerAddress(const std::string &text, std::string &host, int &port)
{
    std::string name = text;
    std::string number;
    bool hasPort = false;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':'))
            return false;
        // For "[::1]:8883" the bracket closes at index 4, so the name is "::1" and the number
        // starts at index 6.
        name = text.substr(1, close - 1);
        hasPort = close + 1 < text.size();
        if (hasPort)
            number = text.substr(close + 2);
    } else if (const size_t colon = text.find(':'); colon != std::string::npos) {
        if (text.find(':', colon + 1) != std::string::npos)
            return false;
        name = text.substr(0, colon);
        number = text.substr(colon + 1);
        hasPort = true;
    }
    if (name.empty())
        return false;
    const auto n = WholeNumber(number);
    if (hasPort && (!n || *n < 1 || *n > 65535))
        return false;
    host = name;
    if (hasPort)
        port = int(*n);
    return true;
}

std::optional<long long> IntervalSeconds(const std::string &text)
{
    const std::string units = "smh";
    const size_t unit = text.empty() ? std::string::npos : units.find(text.back());
    const auto number = WholeNumber(unit == std::string::npos ? text : text.substr(0, text.size() - 1));
    if (!number || *number > 1000000)
        return std::nullopt;
    // "10m" gives 600. The cap above keeps the largest product, 1000000 * 3600, well within long
    // long.
    return *number * (unit == 2 ? 3600 : unit == 1 ? 60 : 1);
}
