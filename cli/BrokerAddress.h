#pragma once

#include <optional>
#include <string>

// The bridge's option values as plain rules.

// HOST, HOST:PORT or [IPv6]:PORT; `port` stays as it is when none is given. False
// for anything else (an empty host, a port outside 1 to 65535, an IPv6 address
// without its brackets).
bool ParseBrokerAddress(const std::string &text, std::string &host, int &port);

// "600", "90s", "10m", "1h" in seconds; nullopt for another form.
std::optional<long long> IntervalSeconds(const std::string &text);
