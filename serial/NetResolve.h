#pragma once

#include "serial/NetAddress.h"

#include <chrono>
#include <functional>
#include <memory>
#include <netdb.h>

class LineWaits;

// The addresses a server's host name stands for. A numeric host is taken as it
// stands, at once, never asking the resolver. A name is looked up on a thread of
// its own, one at a time for each server, and the answer is kept:
// - addresses found are reused for AddressesKept after they were found or last
//   reached a server, so that the watch of a lost line and the probes ask nobody;
//   older ones still serve a probe at once while the name is looked up afresh;
// - a failure (the name not found, or not answered within the caller's deadline) is
//   remembered for FailureKept, and a probe within that time is told it at once
//   instead of waiting again;
// - a caller that comes while a look-up runs waits for that one (until its own
//   deadline) rather than starting another, so threads never pile up behind a name
//   server that does not answer. The system's look-up cannot be cut short: its
//   thread ends when the system gives up, and its answer is kept then.
using AddressList = std::shared_ptr<const addrinfo>;

inline constexpr std::chrono::seconds AddressesKept{60};
inline constexpr std::chrono::seconds FailureKept{10};

// Waits until `deadline` at the latest. `stop`, when given, is asked between short
// waits and ends the wait (as TimedOut) once it says so. With `waits` that may run on
// the event loop, the wait runs there (a cut ends it as `stop` does).
NameFailure ResolveServer(const NetAddress &address, std::chrono::steady_clock::time_point deadline,
                          NameAsk ask, AddressList &found, const std::function<bool()> &stop = {},
                          LineWaits *waits = nullptr);

// A connection to the server was made at the addresses found: they are kept for
// AddressesKept from now.
void KeepServerAddresses(const NetAddress &address);
