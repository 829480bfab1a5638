#pragma once

#include <chrono>

// How long a network line may take, so that no step freezes the console for long.
// Opening: the connection, then (RFC 2217) the server's answer to the option and
// to each line setting. Probing: a connection made only to see that a server answers,
// short because the port field's tooltip and the reconnect watch wait for it.
inline constexpr std::chrono::milliseconds NetConnectTimeout{3000};
inline constexpr std::chrono::milliseconds NetAnswerTimeout{2000};
inline constexpr std::chrono::milliseconds NetProbeTimeout{300};
