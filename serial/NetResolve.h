#pragma once

#include "serial/NetAddress.h"

#include <chrono>
#include <memory>
#include <netdb.h>

// The addresses a server's host name stands for, looked up within a deadline: a
// numeric host at once, a name on a thread of its own that the caller stops waiting
// for at the deadline (the system's look-up cannot be cut short; its thread ends on
// its own and its answer is thrown away).
struct AddressListFree {
    void operator()(addrinfo *list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListFree>;

NameFailure ResolveServer(const NetAddress &address, std::chrono::steady_clock::time_point deadline,
                          AddressList &found);
