#pragma once

#include <chrono>

// How long a network line may take, so that no step freezes the console for long.
// Opening: the connection (the host name's look-up included), then (RFC 2217) the
// server's answer to the option and to each line setting. Looking: a connection made
// only to see that a server answers, for the port field's tooltip (asked off the
// interface thread) and the CLI's port list. Probing: the same, short because the
// reconnect watch waits for it.
inline constexpr std::chrono::milliseconds NetConnectTimeout{3000};
inline constexpr std::chrono::milliseconds NetAnswerTimeout{2000};
inline constexpr std::chrono::milliseconds NetLookTimeout{3000};
inline constexpr std::chrono::milliseconds NetProbeTimeout{300};
