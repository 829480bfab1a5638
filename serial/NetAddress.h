#pragma once

#include "serial/LineSettings.h"
#include "serial/NetLineGate.h"
#include "serial/SerialCodes.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class LineWaits;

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

// What keeps a text meant as an address from being one.
enum class AddressFault {
    None,
    NotAnAddress,  // no "scheme://" at all
    UnknownForm,  // a scheme other than rfc2217 and tcp
    NoPortNumber,  // "rfc2217://HOST" with no ":PORT"
    Malformed,  // a missing host, a port outside 1 to 65535, stray characters
};
AddressFault CheckNetAddress(std::string_view text);

// The address a text names; nullopt for any fault CheckNetAddress finds.
std::optional<NetAddress> ParseNetAddress(std::string_view text);

// Why a host's name gave no address.
enum class NameFailure {
    None,
    NotFound,  // no host of that name is known
    TimedOut,  // the look-up took longer than allowed
    LookupFailed,  // the look-up itself failed (no name service reachable, say)
};

// Why a connection to a server could not be made: an errno value, or the host's
// name not resolved, or (probes only) a line of this program holding the server.
struct ConnectFailure {
    int err = 0;
    NameFailure name = NameFailure::None;
    bool lineHeld = false;
    explicit operator bool() const { return err != 0 || name != NameFailure::None || lineHeld; }
};

// Who asks for a host name's addresses (see NetResolve.h): an open of a line, which
// looks the name up again after a failure (the operator may have mended the
// network), or a probe, told a recent failure at once.
enum class NameAsk { Open, Probe };

// Connects a non-blocking TCP socket to the address within `timeout`, the name's
// look-up included (one look-up, kept for the next ones: see NetResolve.h); on
// success `fd` holds it (non-blocking, close-on-exec, no delay for small writes).
// `stop`, when given, is asked between short waits and ends the attempt (with
// ECANCELED) once it says so. `waits`, when given, may run the waits on the event loop.
ConnectFailure ConnectToServer(const NetAddress &address, std::chrono::milliseconds timeout, NameAsk ask,
                               int &fd, const std::function<bool()> &stop = {}, LineWaits *waits = nullptr);

// The start of opening a network line: settings no UART runs are refused as a UART
// would refuse them, the server is held against this program's probes (`hold`), then
// connected within the open's timeout. The component's code for what failed, or Ok
// with `fd` connected; a failure is noted for NetOpenFailureOf. The waits run on the
// event loop where `waits` lets them, and a cut ends them (NoServer, noted nowhere).
SerialCode ConnectLine(const NetAddress &address, const LineSettings &settings, int &fd, NetLineHold &hold,
                       LineWaits *waits = nullptr);

// Whether a server answers at the address: a connection made and closed at once,
// sending nothing. Never made while a line of this program holds the server
// (lineHeld), and given up when one starts opening.
ConnectFailure ProbeServer(const NetAddress &address, std::chrono::milliseconds timeout);

// What went wrong in the last failed open of a line to the address, in more detail
// than its code says: for the words the operator is told, without asking the server
// again.
enum class NetOpenFault {
    None,  // no open of it failed since the last one that connected
    Connect,  // no connection: see `connect`
    NoComPortOption,  // a telnet server that refuses the COM-PORT option
    NoTelnetAnswer,  // connected, but no answer to the telnet option in time
    TurnedAway,  // the server closed the connection during the opening
};
struct NetOpenFailure {
    NetOpenFault fault = NetOpenFault::None;
    ConnectFailure connect;
};
void NoteNetOpenFailure(const NetAddress &address, const NetOpenFailure &failure);
NetOpenFailure NetOpenFailureOf(const NetAddress &address);
