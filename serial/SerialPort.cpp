#include "serial/SerialPort.h"

#include "serial/EventWait.h"
#include "serial/LineBackend.h"
#include "serial/LineReceiver.h"
#include "serial/LineSettings.h"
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

    bool IsOpen() const { return line != nullptr; }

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
        if (const SerialCode code = OpenLineBackend(path, settings, line); code != SerialCode::Ok)
            return code;
        receiver.Attach(*line);
        receiver.CutWaits(stopping);
        return SerialCode::Ok;
    }

    SerialCode Close()
    {
        if (!IsOpen())
            return SerialCode::PortAlreadyClosed;
        receiver.Detach();
        line.reset();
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
    return WriteToLine(*d->line, d->receiver, bytes);
}

SerialCode SerialPort::Input(std::string &out)
{
    if (!d->IsOpen()) {
        out.clear();
        return SerialCode::PortNotOpen;
    }
    out = d->receiver.Take(d->inputLen == 0 ? AllWaiting : size_t(d->inputLen));
    return SerialCode::Ok;
}

std::string SerialPort::Take(std::size_t max)
{
    return d->receiver.Take(max);
}

std::string SerialPort::Take(std::size_t max, std::vector<ByteArrival> &arrivals)
{
    return d->receiver.Take(max, &arrivals);
}

void SerialPort::Refill()
{
    d->receiver.Refill();
}

bool SerialPort::WaitForInput(std::chrono::milliseconds timeout)
{
    return d->IsOpen() && d->receiver.WaitForInput(timeout);
}

void SerialPort::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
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
    return d->IsOpen() ? d->line->SetModemLine(ModemLine::Dtr, up) : SerialCode::PortNotOpen;
}

SerialCode SerialPort::SetRTSEnable(bool up)
{
    return d->IsOpen() ? d->line->SetModemLine(ModemLine::Rts, up) : SerialCode::PortNotOpen;
}

SerialCode SerialPort::SetBreak(bool on)
{
    return d->IsOpen() ? d->line->SetBreak(on) : SerialCode::PortNotOpen;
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
