#include "serial/LineWriter.h"

#include "serial/LineBackend.h"
#include "serial/LineReceiver.h"
#include "serial/LineWaits.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr Clock::duration WriteStallLimit = LineWriteTimeout;

// Waits up to `left` for room on the line, or for input while the receive buffer
// can take some. A full buffer reads nothing, so input would end the wait at once,
// again and again, until the write gives up.
// On the event loop, the line's own receive watch reads the input and only room is
// waited for here, a tenth of a second at a time as in poll().
SerialCode WaitForRoom(LineBackend &line, LineReceiver &receiver, Clock::duration left, LineWaits *waits)
{
    const short events = receiver.Full() ? POLLOUT : POLLOUT | POLLIN;
    pollfd p{line.Fd(), events, 0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    const auto slice = std::chrono::milliseconds(std::clamp<long long>(ms, 1, 100));
    int r = 0;
    if (waits && waits->WaitForDescriptor(p.fd, POLLOUT, Clock::now() + slice, p.revents))
        r = p.revents ? 1 : 0;
    else
        r = ::poll(&p, 1, int(slice.count()));
    if (r < 0 && errno != EINTR)
        return SerialCodeFromErrno(errno, SerialCode::WriteFailed);
    if (r > 0 && (p.revents & POLLHUP)) {
        receiver.MarkHungUp();
        return SerialCode::LineHungUp;
    }
    return SerialCode::Ok;
}

}  // namespace

SerialCode WriteToLine(LineBackend &line, LineReceiver &receiver, const std::string &bytes, LineWaits *waits)
{
    if (receiver.HungUp())
        return receiver.Fault();
    size_t done = 0;
    Clock::time_point lastProgress = Clock::now();
    while (done < bytes.size()) {
        const ssize_t n = line.Write(bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            const SerialCode code = SerialCodeFromErrno(errno, SerialCode::WriteFailed);
            if (code == SerialCode::LineHungUp || code == SerialCode::ServerMalformed)
                receiver.MarkFailed(code);
            return code;
        }
        // No room: take what the board sent meanwhile, so that a board that echoes
        // and waits for us to read cannot stall the line.
        receiver.Refill();
        if (receiver.HungUp())
            return receiver.Fault();
        const Clock::duration waited = Clock::now() - lastProgress;
        if (waited >= WriteStallLimit || (waits && waits->Cut()))
            return SerialCode::WriteTimedOut;
        if (const SerialCode code = WaitForRoom(line, receiver, WriteStallLimit - waited, waits);
            code != SerialCode::Ok)
            return code;
    }
    return SerialCode::Ok;
}
