#include "serial/TermiosBackend.h"

#include <unistd.h>

SerialCode TermiosBackend::Open(const std::string &path, const LineSettings &settings,
                                std::unique_ptr<LineBackend> &line)
{
    SerialDevice device;
    if (const SerialCode code = OpenSerialDevice(path, settings, device))
        return code;
    line.reset(new TermiosBackend(device));
    return SerialCodes::Ok;
}

TermiosBackend::~TermiosBackend()
{
    CloseSerialDevice(m_device);
}

ssize_t TermiosBackend::Read(char *buffer, size_t size)
{
    return ::read(m_device.fd, buffer, size);
}

ssize_t TermiosBackend::Write(const char *bytes, size_t size)
{
    return ::write(m_device.fd, bytes, size);
}

SerialCode TermiosBackend::Apply(const LineSettings &settings)
{
    return ApplyLineSettings(m_device, settings);
}
