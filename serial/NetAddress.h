#pragma once

#include "serial/LineSettings.h"
#include "serial/SerialCodes.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// A serial line shared on the network by a serial server, named by an address
// where a device path would stand:
//   rfc2217://HOST:PORT  telnet with the COM-PORT option: line settings and modem
//                        lines are set on the server's port
//   tcp://HOST:PORT      raw bytes: the server's port runs whatever it was set to
// HOST is a name, an IPv4 address or an IPv6 address in brackets ("[::1]").
enum class NetLineKind { Rfc2217, RawTcp };

struct NetAddress {
    NetLineKind kind = NetLineKind::Rfc2217;
    std::string host;
    int port = 0;

    // "HOST:PORT" as messages name the server.
    std::string HostPort() const;
};

// True for a text of the form "scheme://...", whether or not it is a valid address:
// such a text is meant as an address, never as a file name.
bool LooksLikeNetAddress(std::string_view text);

// The address a text names; nullopt for an unknown scheme, a missing host or a
// port outside 1 to 65535.
std::optional<NetAddress> ParseNetAddress(std::string_view text);

// Why a connection to a server could not be made: an errno value, or the host's
// name not found.
struct ConnectFailure {
    int err = 0;
    bool unknownHost = false;
    explicit operator bool() const { return err != 0 || unknownHost; }
};

// Connects a non-blocking TCP socket to the address within `timeout`; on success
// `fd` holds it (non-blocking, close-on-exec, no delay for small writes).
ConnectFailure ConnectToServer(const NetAddress &address, std::chrono::milliseconds timeout, int &fd);

// The start of opening a network line: settings no UART runs are refused as a UART
// would refuse them, then the server is connected within the open's timeout. The
// component's code for what failed, or Ok with `fd` connected.
SerialCode ConnectLine(const NetAddress &address, const LineSettings &settings, int &fd);

// Whether a server answers at the address: a connection made and closed at once,
// sending nothing.
ConnectFailure ProbeServer(const NetAddress &address, std::chrono::milliseconds timeout);
