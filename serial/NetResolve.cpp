#include "serial/NetResolve.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

// What the look-up thread and the waiting caller share; whichever ends last frees it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int status = 0;
    addrinfo *found = nullptr;
};

NameFailure FailureOfStatus(int status)
{
    switch (status) {
        case 0: return NameFailure::None;
        case EAI_NONAME:
#ifdef EAI_NODATA
        case EAI_NODATA:
#endif
        case EAI_FAIL: return NameFailure::NotFound;
        default: return NameFailure::LookupFailed;
    }
}

}  // namespace

NameFailure ResolveServer(const NetAddress &address, std::chrono::steady_clock::time_point deadline,
                          AddressList &found)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    const std::string service = std::to_string(address.port);
    addrinfo *list = nullptr;
    const int numeric = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &list);
    if (numeric == 0) {
        found.reset(list);
        return NameFailure::None;
    }
    if (numeric != EAI_NONAME)
        return FailureOfStatus(numeric);

    hints.ai_flags = AI_NUMERICSERV;
    const auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host = address.host, service, hints] {
            addrinfo *got = nullptr;
            const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &got);
            const std::lock_guard lock(lookup->mutex);
            if (lookup->abandoned) {
                if (status == 0)
                    ::freeaddrinfo(got);
                return;
            }
            lookup->status = status;
            lookup->found = status == 0 ? got : nullptr;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return NameFailure::LookupFailed;
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        lookup->abandoned = true;
        return NameFailure::TimedOut;
    }
    found.reset(lookup->found);
    return FailureOfStatus(lookup->status);
}
