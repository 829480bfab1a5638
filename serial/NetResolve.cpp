#include "serial/NetResolve.h"

#include "serial/LineWaits.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait lasts before `stop` is asked again.
constexpr std::chrono::milliseconds StopCheck{50};
// How long one turn of the event loop waits before the look-up is looked at again:
// the look-up's thread knows nothing of the loop, so the loop looks.
constexpr std::chrono::milliseconds LoopCheck{10};

// One look-up of a name on its thread; shared by every caller that waits for it.
struct Lookup {
    bool finished = false;
    int status = 0;
    AddressList found;
};

// What is known of one server's name.
struct NameEntry {
    AddressList found;
    Clock::time_point foundAt;
    NameFailure failure = NameFailure::None;
    Clock::time_point failedAt;
    std::shared_ptr<Lookup> running;
};

// Shared by the callers and the look-up threads. Never destroyed: a look-up thread
// may still end after the program's static objects are gone.
struct Names {
    std::mutex mutex;
    std::condition_variable lookupEnded;
    std::map<std::string, NameEntry> byServer;
};

Names &TheNames()
{
    static Names *names = new Names;
    return *names;
}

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

AddressList Shared(addrinfo *list)
{
    return AddressList(list, [](const addrinfo *owned) { ::freeaddrinfo(const_cast<addrinfo *>(owned)); });
}

// Starts the look-up of the entry's name on a thread of its own; false when no
// thread could be made.
bool StartLookup(Names &names, const std::string &key, const NetAddress &address, NameEntry &entry)
{
    auto lookup = std::make_shared<Lookup>();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    try {
        std::thread([&names, lookup, key, host = address.host, service = std::to_string(address.port),
                     hints] {
            addrinfo *got = nullptr;
            const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &got);
            const AddressList found = status == 0 ? Shared(got) : AddressList();
            const std::lock_guard lock(names.mutex);
            lookup->finished = true;
            lookup->status = status;
            lookup->found = found;
            NameEntry &done = names.byServer[key];
            if (done.running == lookup) {
                done.running.reset();
                if (found) {
                    done.found = found;
                    done.foundAt = Clock::now();
                    done.failure = NameFailure::None;
                } else {
                    done.failure = FailureOfStatus(status);
                    done.failedAt = Clock::now();
                }
            }
            names.lookupEnded.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return false;
    }
    entry.running = std::move(lookup);
    return true;
}

enum class Waited { Ended, TimedOut, Stopped };

// The one wait for a name's look-up, wherever it is asked from (on the interface
// thread: the open of a line). Until the look-up has ended, the deadline or `stop`
// saying so. Holds `lock` on the names while it checks and releases it while it waits.
// On the event loop, where `waits` lets it run there, else blocked on the names.
Waited WaitForLookup(std::unique_lock<std::mutex> &lock, const Lookup &lookup, Clock::time_point deadline,
                     const std::function<bool()> &stop, LineWaits *waits)
{
    while (waits && waits->OnLoop() && !lookup.finished) {
        if (waits->Cut())
            return Waited::Stopped;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return Waited::TimedOut;
        lock.unlock();
        const bool ran = waits->WaitUntil(std::min(deadline, now + LoopCheck));
        lock.lock();
        if (!ran)
            break;  // the program is quitting: the rest is waited below
    }
    std::condition_variable &ended = TheNames().lookupEnded;
    while (!lookup.finished) {
        if (stop) {
            lock.unlock();
            const bool stopped = stop();
            lock.lock();
            if (stopped && !lookup.finished)
                return Waited::Stopped;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return Waited::TimedOut;
        ended.wait_until(lock, stop ? std::min(deadline, now + StopCheck) : deadline);
    }
    return Waited::Ended;
}

}  // namespace

NameFailure ResolveServer(const NetAddress &address, Clock::time_point deadline, NameAsk ask,
                          AddressList &found, const std::function<bool()> &stop, LineWaits *waits)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    const std::string service = std::to_string(address.port);
    addrinfo *list = nullptr;
    const int numeric = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &list);
    if (numeric == 0) {
        found = Shared(list);
        return NameFailure::None;
    }
    if (numeric != EAI_NONAME)
        return FailureOfStatus(numeric);

    Names &names = TheNames();
    const std::string key = address.HostPort();
    std::unique_lock lock(names.mutex);
    NameEntry &entry = names.byServer[key];
    const Clock::time_point now = Clock::now();
    if (entry.found && now - entry.foundAt < AddressesKept) {
        found = entry.found;
        return NameFailure::None;
    }
    if (ask == NameAsk::Probe && entry.found) {
        // Older addresses serve a probe at once while the name is looked up afresh:
        // a server that is back is seen whether or not the name server answers.
        if (!entry.running)
            (void)StartLookup(names, key, address, entry);
        found = entry.found;
        return NameFailure::None;
    }
    if (ask == NameAsk::Probe && entry.failure != NameFailure::None && now - entry.failedAt < FailureKept)
        return entry.failure;
    if (!entry.running && !StartLookup(names, key, address, entry))
        return NameFailure::LookupFailed;
    const std::shared_ptr<Lookup> lookup = entry.running;
    switch (WaitForLookup(lock, *lookup, deadline, stop, waits)) {
        case Waited::Ended: break;
        case Waited::Stopped: return NameFailure::TimedOut;
        case Waited::TimedOut: {
            // Still running: remembered, so that the probes of the next seconds do
            // not wait for it again.
            NameEntry &waited = names.byServer[key];
            waited.failure = NameFailure::TimedOut;
            waited.failedAt = Clock::now();
            return NameFailure::TimedOut;
        }
    }
    found = lookup->found;
    return FailureOfStatus(lookup->status);
}

void KeepServerAddresses(const NetAddress &address)
{
    Names &names = TheNames();
    const std::lock_guard lock(names.mutex);
    const auto at = names.byServer.find(address.HostPort());
    if (at != names.byServer.end() && at->second.found)
        at->second.foundAt = Clock::now();
}
