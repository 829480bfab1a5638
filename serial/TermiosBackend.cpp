#include "serial/TermiosBackend.h"

#include <cstring>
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
    if (m_raw.size() < size)
        m_raw.resize(size);
    for (;;) {
        const ssize_t n = ::read(m_device.fd, m_raw.data(), size);
        if (n <= 0)
            return n;
        m_decoded.clear();
        m_decoder.decode(std::string_view(m_raw.data(), size_t(n)), m_decoded);
        // A piece that ends inside a mark may give nothing yet: that is no end of line.
        if (!m_decoded.empty()) {
            std::memcpy(buffer, m_decoded.data(), m_decoded.size());
            return ssize_t(m_decoded.size());
        }
    }
}

ssize_t TermiosBackend::Write(const char *bytes, size_t size)
{
    return ::write(m_device.fd, bytes, size);
}

SerialCode TermiosBackend::Apply(const LineSettings &settings)
{
    return ApplyLineSettings(m_device, settings);
}
