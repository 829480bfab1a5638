#include "serial/SerialPort.h"

#include "serial/LineBackend.h"
#include "serial/LineSettings.h"
#include "serial/PortMap.h"
#include "serial/ReceiveBuffer.h"
#include "serial/TermiosLine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t ReadChunk = 64 * 1024;
// While the own buffer holds bytes, the kernel is asked again at most this often,
// so that a poll taking one character at a time costs no system call per character;
// the clock itself is read only every so many calls. A pseudo-terminal holds well
// under a millisecond of a fast sender's bytes, so the kernel is asked again
// sooner than that.
constexpr auto RefillInterval = std::chrono::microseconds(250);
constexpr unsigned ClockEvery = 256;
// One refill reads at most this much, so that no single call (nor one wake-up of
// the event loop) takes long however fast the board sends.
constexpr size_t RefillLimit = 256 * 1024;
// The line is watched only while the own buffer has room for a whole read; when it
// is fuller the kernel's buffer fills and the sender is held back.
constexpr size_t WatchRoom = ReadChunk;
// One refill that reads this much means the board is flooding: the line is then
// drained between polls too, not only when the program polls.
constexpr size_t BusyRefill = 4096;
// A line that takes no byte for this long is given up.
constexpr auto WriteStallLimit = std::chrono::seconds(2);

const char *const InitialSettings = "9600,n,8,1";

}  // namespace

struct SerialPort::Impl {
    std::int16_t commPort = 1;
    std::string devicePath;
    std::string settingsText = InitialSettings;
    LineSettings settings = *ParseLineSettings(InitialSettings);
    std::int16_t inputLen = 1;

    std::unique_ptr<LineBackend> line;
    bool hungUp = false;
    ReceiveBuffer received;
    Clock::time_point lastRefill{};
    bool kernelWasEmpty = false;  // the last refill read all the kernel held
    unsigned callsSinceClock = 0;
    std::unique_ptr<char[]> chunk;
    // Drains the kernel whenever the line has input and the thread is idle.
    std::unique_ptr<QSocketNotifier> notifier;
    // Told, from the event loop, when bytes arrive while the own buffer was empty.
    std::function<void()> arrivalHandler;
    // Once told, the program comes polling: until it re-arms the notice the
    // notifier rests, and the polls' own refills read the line, unless it floods.
    bool announced = false;
    bool busy = false;

    bool IsOpen() const { return line != nullptr; }

    // A hang-up is told like an arrival, whoever finds it (a refill, a write): the
    // program polls, and finds it out through HungUp.
    void MarkHungUp(bool fromEventLoop = false)
    {
        hungUp = true;
        if (notifier)
            notifier->setEnabled(false);
        AnnounceArrival(fromEventLoop);
    }

    void WatchInput()
    {
        if (!QCoreApplication::instance())
            return;
        notifier = std::make_unique<QSocketNotifier>(line->Fd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { DrainKernel(true); });
    }

    // The notifier rests while the own buffer is (nearly) full and wakes once it is
    // taken; it rests too while the program, told of arrivals, polls a calm line.
    void UpdateWatch()
    {
        if (notifier && !hungUp)
            notifier->setEnabled(received.Room() >= WatchRoom && (!announced || busy));
    }

    // The program ends a burst once its take found nothing: the next arrival is
    // announced again. Taking the last bytes does not end it, so a program that
    // polls a steady stream is woken only by its own polls.
    void Rearm()
    {
        if (!announced && !busy)
            return;
        announced = false;
        busy = false;
        UpdateWatch();
        // Bytes that came in meanwhile are not left without a notice.
        if (!received.Empty())
            AnnounceArrival(false);
    }

    // Bytes came into an empty buffer. A wake-up of the line's notifier is an event
    // of its own and tells at once; a refill inside a call (a write waiting for room,
    // a pause keeping the line flowing) tells once the event loop runs again, so the
    // handler never runs inside a use of the component.
    void AnnounceArrival(bool fromEventLoop)
    {
        // Within a burst the program is polling already.
        if (!arrivalHandler || announced)
            return;
        if (fromEventLoop) {
            Announce();
            return;
        }
        if (notifier) {
            QMetaObject::invokeMethod(
                notifier.get(),
                [this] {
                    if ((!received.Empty() || hungUp) && arrivalHandler)
                        Announce();
                },
                Qt::QueuedConnection);
        }
    }

    void Announce()
    {
        announced = true;
        UpdateWatch();
        arrivalHandler();
    }

    // Moves what the kernel holds into the own buffer, at most RefillLimit and never
    // more than the buffer has room for. After a hang-up it does nothing at all, so
    // a poll on a dead line makes no system calls.
    void DrainKernel(bool fromEventLoop)
    {
        if (!IsOpen() || hungUp)
            return;
        lastRefill = Clock::now();
        callsSinceClock = 0;
        kernelWasEmpty = false;
        const bool wasEmpty = received.Empty();
        size_t taken = 0;
        // The backend gives back at most as many bytes as there is room for.
        size_t budget = std::min(RefillLimit, received.Room());
        while (budget > 0) {
            const ssize_t n = line->Read(chunk.get(), std::min(ReadChunk, budget));
            if (n > 0) {
                received.Back(size_t(n)).append(chunk.get(), size_t(n));
                taken += size_t(n);
                budget -= std::min(budget, size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                kernelWasEmpty = true;
                break;
            }
            // 0 (the other end is gone) or an error: either way the line is dead.
            MarkHungUp(fromEventLoop);
            break;
        }
        // Judged afresh by each refill: one large take (after a long paint, say)
        // must not leave the notifier waking on every arrival of a steady stream.
        busy = taken >= BusyRefill;
        UpdateWatch();
        if (wasEmpty && !received.Empty())
            AnnounceArrival(fromEventLoop);
    }

    // For a buffer that holds fewer bytes than wanted: the kernel is asked, but not
    // again within the interval after it was found empty, so that takes in quick
    // succession on a quiet line cost one system call.
    void RefillWhenShort()
    {
        if (!kernelWasEmpty || Clock::now() - lastRefill >= RefillInterval)
            DrainKernel(false);
    }

    // For a buffer that holds enough: a take of many characters looks at the clock
    // every time, so that a poll working through a full buffer keeps the line
    // flowing; one of a single character looks only every so often.
    void RefillWhenDue(bool everyCall)
    {
        if (!everyCall && ++callsSinceClock < ClockEvery)
            return;
        callsSinceClock = 0;
        if (Clock::now() - lastRefill >= RefillInterval)
            DrainKernel(false);
    }

    // Reads the line as needed, then takes up to `max` characters.
    std::string Take(size_t max)
    {
        std::string taken;
        if (!IsOpen())
            return taken;
        if (received.Size() < max)
            RefillWhenShort();
        else
            RefillWhenDue(max > 1);
        const bool wasFull = received.Room() < WatchRoom;
        received.TakeInto(taken, max);
        if (wasFull)
            UpdateWatch();
        return taken;
    }

    SerialCode Open()
    {
        if (IsOpen())
            return SerialCode::PortAlreadyOpen;
        const std::string path
            = devicePath.empty() ? DeviceForPort(commPort).toLocal8Bit().toStdString() : devicePath;
        if (path.empty())
            return SerialCode::NoSuchPort;
        if (!chunk)
            chunk = std::make_unique<char[]>(ReadChunk);
        if (const SerialCode code = OpenLineBackend(path, settings, line); code != SerialCode::Ok)
            return code;
        hungUp = false;
        announced = busy = false;
        received.Release();
        lastRefill = Clock::time_point{};
        kernelWasEmpty = false;
        WatchInput();
        return SerialCode::Ok;
    }

    SerialCode Close()
    {
        if (!IsOpen())
            return SerialCode::PortAlreadyClosed;
        notifier.reset();
        line.reset();
        hungUp = false;
        received.Release();
        return SerialCode::Ok;
    }

    // Waits up to `left` for room on the line, or for input while the own buffer
    // can take some. A full buffer reads nothing, so input would end the wait at
    // once, again and again, until the write gives up.
    SerialCode WaitForRoom(Clock::duration left)
    {
        const short events = received.Room() > 0 ? POLLOUT | POLLIN : POLLOUT;
        pollfd p{line->Fd(), events, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        const int r = ::poll(&p, 1, int(std::clamp<long long>(ms, 1, 100)));
        if (r < 0 && errno != EINTR)
            return SerialCodeFromErrno(errno, SerialCode::WriteFailed);
        if (r > 0 && (p.revents & POLLHUP)) {
            MarkHungUp();
            return SerialCode::LineHungUp;
        }
        return SerialCode::Ok;
    }

    SerialCode Write(const std::string &bytes)
    {
        if (!IsOpen())
            return SerialCode::PortNotOpen;
        if (hungUp)
            return SerialCode::LineHungUp;
        size_t done = 0;
        Clock::time_point lastProgress = Clock::now();
        while (done < bytes.size()) {
            const ssize_t n = line->Write(bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += size_t(n);
                lastProgress = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN) {
                const SerialCode code = SerialCodeFromErrno(errno, SerialCode::WriteFailed);
                if (code == SerialCode::LineHungUp)
                    MarkHungUp();
                return code;
            }
            // No room: take what the board sent meanwhile, so that a board that
            // echoes and waits for us to read cannot stall the line.
            DrainKernel(false);
            if (hungUp)
                return SerialCode::LineHungUp;
            const Clock::duration waited = Clock::now() - lastProgress;
            if (waited >= WriteStallLimit)
                return SerialCode::WriteTimedOut;
            if (const SerialCode code = WaitForRoom(WriteStallLimit - waited); code != SerialCode::Ok)
                return code;
        }
        return SerialCode::Ok;
    }
};

SerialPort::SerialPort() : d(std::make_unique<Impl>())
{ }

SerialPort::~SerialPort()
{
    d->Close();
}

std::int16_t SerialPort::CommPort() const
{
    return d->commPort;
}

SerialCode SerialPort::SetCommPort(std::int16_t port)
{
    if (d->IsOpen())
        return SerialCode::NotWhileOpen;
    if (port <= 0)
        return SerialCode::InvalidValue;
    d->commPort = port;
    return SerialCode::Ok;
}

const std::string &SerialPort::DevicePath() const
{
    return d->devicePath;
}

SerialCode SerialPort::SetDevicePath(const std::string &path)
{
    if (d->IsOpen())
        return SerialCode::NotWhileOpen;
    d->devicePath = path;
    return SerialCode::Ok;
}

const std::string &SerialPort::Settings() const
{
    return d->settingsText;
}

SerialCode SerialPort::SetSettings(const std::string &settings)
{
    const std::optional<LineSettings> parsed = ParseLineSettings(settings);
    if (!parsed)
        return SerialCode::InvalidValue;
    // While closed any parsed text is taken; the line judges it at the next open.
    if (d->IsOpen()) {
        if (d->hungUp)
            return SerialCode::LineHungUp;
        if (const SerialCode code = d->line->Apply(*parsed); code != SerialCode::Ok)
            return code;
    }
    d->settingsText = settings;
    d->settings = *parsed;
    return SerialCode::Ok;
}

bool SerialPort::PortOpen() const
{
    return d->IsOpen();
}

SerialCode SerialPort::SetPortOpen(bool open)
{
    return open ? d->Open() : d->Close();
}

SerialCode SerialPort::SetOutput(const std::string &bytes)
{
    return d->Write(bytes);
}

SerialCode SerialPort::Input(std::string &out)
{
    if (!d->IsOpen()) {
        out.clear();
        return SerialCode::PortNotOpen;
    }
    out = d->Take(d->inputLen == 0 ? AllWaiting : size_t(d->inputLen));
    return SerialCode::Ok;
}

std::string SerialPort::Take(std::size_t max)
{
    return d->Take(max);
}

void SerialPort::Refill()
{
    d->DrainKernel(false);
}

std::int16_t SerialPort::InputLen() const
{
    return d->inputLen;
}

SerialCode SerialPort::SetInputLen(std::int16_t count)
{
    if (count < 0)
        return SerialCode::InvalidValue;
    d->inputLen = count;
    return SerialCode::Ok;
}

std::int16_t SerialPort::InBufferCount() const
{
    return std::int16_t(std::min<size_t>(d->received.Size(), std::numeric_limits<std::int16_t>::max()));
}

int SerialPort::BaudRate() const
{
    return d->settings.baud;
}

void SerialPort::SetArrivalHandler(std::function<void()> handler)
{
    d->arrivalHandler = std::move(handler);
}

void SerialPort::RearmArrivalNotice()
{
    d->Rearm();
}

bool SerialPort::HungUp() const
{
    return d->IsOpen() && d->hungUp;
}
