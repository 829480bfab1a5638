#include "serial/SerialPort.h"

#include "serial/EventWait.h"
#include "serial/LineBackend.h"
#include "serial/LineReceiver.h"
#include "serial/LineSettings.h"
#include "serial/LineWaits.h"
#include "serial/LineWriter.h"
#include "serial/PortMap.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace {

const char *const InitialSettings = "9600,n,8,1";

}  // namespace

// The properties, and the open line with its receive side.
struct SerialPort::Impl {
    std::int16_t commPort = 1;
    std::string devicePath;
    std::string settingsText = InitialSettings;
    LineSettings settings = *ParseLineSettings(InitialSettings);
    std::int16_t inputLen = 1;

    std::unique_ptr<LineBackend> line;
    LineReceiver receiver;
    bool stopping = false;
    // A wait while closed, on the event loop.
    EventWait *closedWait = nullptr;
    // An open's and a write's waits, on the event loop where allowed. While one
    // waits there, timers and notices run: the open or write under way holds the
    // line, and whatever they ask of it is refused, a close done once it returns.
    LineWaits waits;
    bool opening = false;
    bool writing = false;
    // A modem-line request waiting for a network server's confirmation.
    bool requesting = false;
    bool closeAfterWait = false;

    // A line being closed once its write returns counts as closed already.
    bool IsOpen() const { return line != nullptr && !closeAfterWait; }
    // The open line is held by a write or a request that waits.
    bool LineHeld() const { return writing || requesting; }
    bool InOwnWait() const { return opening || LineHeld(); }
    void CutWaits() { waits.SetCut(stopping || closeAfterWait); }

    SerialCode Open()
    {
        if (IsOpen())
            return SerialCode::PortAlreadyOpen;
        return OpenAt(devicePath.empty() ? DeviceForPort(commPort).toLocal8Bit().toStdString() : devicePath);
    }

    SerialCode OpenAt(const std::string &path)
    {
        if (IsOpen())
            return SerialCode::PortAlreadyOpen;
        if (path.empty())
            return SerialCode::NoSuchPort;
        // A second open while the first waits: that one is under way.
        if (InOwnWait())
            return SerialCode::PortAlreadyOpen;
        opening = true;
        const SerialCode code = OpenLineBackend(path, settings, line, &waits);
        opening = false;
        // A close asked for while it waited: nothing stays open.
        if (closeAfterWait) {
            line.reset();
            closeAfterWait = false;
            CutWaits();
            return code == SerialCode::Ok ? SerialCode::PortNotOpen : code;
        }
        if (code != SerialCode::Ok)
            return code;
        receiver.Attach(*line);
        receiver.CutWaits(stopping);
        line->SetRequestWaits(&waits);
        return SerialCode::Ok;
    }

    SerialCode Close()
    {
        // The open or write under way ends its wait first and the line is closed as
        // it returns: nothing is taken from under it.
        if (InOwnWait() && !closeAfterWait) {
            closeAfterWait = true;
            CutWaits();
            return SerialCode::Ok;
        }
        if (!IsOpen())
            return SerialCode::PortAlreadyClosed;
        receiver.Detach();
        line.reset();
        return SerialCode::Ok;
    }

    // A modem-line request, done as a write is: nothing else uses the line until
    // it returns, and a close asked for meanwhile is done then.
    template <typename Ask> SerialCode Request(Ask ask)
    {
        if (!IsOpen())
            return SerialCode::PortNotOpen;
        if (LineHeld())
            return SerialCode::WriteFailed;
        requesting = true;
        const SerialCode code = ask(*line);
        requesting = false;
        if (CloseAfterWrite())
            return code == SerialCode::Ok ? code : SerialCode::PortNotOpen;
        return code;
    }

    // A write or a request returned: a close asked for meanwhile is done now.
    bool CloseAfterWrite()
    {
        if (!closeAfterWait)
            return false;
        closeAfterWait = false;
        CutWaits();
        receiver.Detach();
        line.reset();
        return true;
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
        if (d->LineHeld())
            return SerialCode::WriteFailed;
        if (d->receiver.HungUp())
            return d->receiver.Fault();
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

SerialCode SerialPort::OpenAt(const std::string &path)
{
    return d->OpenAt(path);
}

SerialCode SerialPort::SetOutput(const std::string &bytes)
{
    if (!d->IsOpen())
        return SerialCode::PortNotOpen;
    // No write goes between the bytes of one that waits for room.
    if (d->LineHeld())
        return SerialCode::WriteFailed;
    d->writing = true;
    const SerialCode code = WriteToLine(*d->line, d->receiver, bytes, &d->waits);
    d->writing = false;
    if (d->CloseAfterWrite())
        return code == SerialCode::Ok ? code : SerialCode::PortNotOpen;
    return code;
}

void SerialPort::SetWaitsOnEventLoop(bool allowed)
{
    d->waits.Allow(allowed);
}

SerialCode SerialPort::Input(std::string &out)
{
    if (!d->IsOpen()) {
        out.clear();
        return SerialCode::PortNotOpen;
    }
    out = d->LineHeld() ? std::string()
                        : d->receiver.Take(d->inputLen == 0 ? AllWaiting : size_t(d->inputLen));
    return SerialCode::Ok;
}

std::string SerialPort::Take(std::size_t max)
{
    return d->LineHeld() ? std::string() : d->receiver.Take(max);
}

std::string SerialPort::Take(std::size_t max, std::vector<ByteArrival> &arrivals)
{
    if (d->LineHeld()) {
        arrivals.clear();
        return {};
    }
    return d->receiver.Take(max, &arrivals);
}

void SerialPort::Refill()
{
    if (!d->LineHeld())
        d->receiver.Refill();
}

bool SerialPort::WaitForInput(std::chrono::milliseconds timeout)
{
    return d->IsOpen() && !d->LineHeld() && d->receiver.WaitForInput(timeout);
}

void SerialPort::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    // Inside an open's or a write's wait nothing more is waited: that one waits.
    if (d->InOwnWait())
        return;
    if (d->IsOpen())
        d->receiver.WaitUntil(deadline);
    // A line that hung up, or was closed meanwhile, is not read: the rest is only
    // waited.
    if (d->stopping || std::chrono::steady_clock::now() >= deadline)
        return;
    if (!d->closedWait && EventWait::Usable(nullptr)) {
        EventWait wait;
        d->closedWait = &wait;
        const bool ran = wait.Run(deadline);
        d->closedWait = nullptr;
        if (ran || d->stopping)
            return;
    }
    std::this_thread::sleep_until(deadline);
}

void SerialPort::SetStopping(bool stopping)
{
    d->stopping = stopping;
    d->receiver.CutWaits(stopping);
    d->CutWaits();
    if (stopping && d->closedWait)
        d->closedWait->Quit();
}

bool SerialPort::Stopping() const
{
    return d->stopping;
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
    return std::int16_t(std::min<size_t>(d->receiver.Waiting(), std::numeric_limits<std::int16_t>::max()));
}

int SerialPort::BaudRate() const
{
    return d->settings.baud;
}

void SerialPort::SetArrivalHandler(std::function<void()> handler)
{
    d->receiver.SetArrivalHandler(std::move(handler));
}

void SerialPort::RearmArrivalNotice()
{
    d->receiver.RearmArrivalNotice();
}

std::chrono::microseconds SerialPort::RoundTrip() const
{
    return d->IsOpen() ? d->line->RoundTrip() : std::chrono::microseconds::zero();
}

bool SerialPort::HungUp() const
{
    return d->IsOpen() && d->receiver.HungUp();
}

SerialCode SerialPort::ModemLinesAvailable() const
{
    return d->IsOpen() ? d->line->ModemLinesAvailable() : SerialCode::PortNotOpen;
}

SerialCode SerialPort::SetDTREnable(bool up)
{
    return d->Request([up](LineBackend &line) { return line.SetModemLine(ModemLine::Dtr, up); });
}

SerialCode SerialPort::SetRTSEnable(bool up)
{
    return d->Request([up](LineBackend &line) { return line.SetModemLine(ModemLine::Rts, up); });
}

SerialCode SerialPort::SetBreak(bool on)
{
    return d->Request([on](LineBackend &line) { return line.SetBreak(on); });
}

bool SerialPort::CanWriteNow()
{
    // A write that would fail at once does not wait either.
    if (!d->IsOpen() || d->LineHeld() || d->receiver.HungUp())
        return true;
    return d->line->CanWriteNow();
}

SerialCode SerialPort::ReadModemStatus(ModemStatus &status)
{
    status = {};
    return d->IsOpen() ? d->line->ReadModemStatus(status) : SerialCode::PortNotOpen;
}

SerialCode SerialPort::LineFault() const
{
    return HungUp() ? d->receiver.Fault() : SerialCode::Ok;
}
