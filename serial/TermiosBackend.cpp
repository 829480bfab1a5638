#include "serial/TermiosBackend.h"

#include "serial/TermiosLine.h"

#include <cstring>
#include <unistd.h>

SerialCode TermiosBackend::Open(const std::string &path, const LineSettings &settings,
                                std::unique_ptr<LineBackend> &line)
{
    SerialDevice device;
    if (const SerialCode code = OpenSerialDevice(path, settings, device); code != SerialCode::Ok)
        return code;
    line.reset(new TermiosBackend(device, LineMarksReceivedBytes(settings)));
    return SerialCode::Ok;
}

TermiosBackend::~TermiosBackend()
{
    CloseSerialDevice(m_device);
}

ssize_t TermiosBackend::Read(char *buffer, size_t size)
{
    // A line without parity checking reads whole: the kernel marks nothing.
    if (!m_marked)
        return ::read(m_device.fd, buffer, size);
    if (size < 2)
        return 0;
    // A mark split over two reads gives back the byte held from the last one, so
    // one byte fewer is read than there is room for.
    const size_t want = size - 1;
    if (m_raw.size() < want)
        m_raw.resize(want);
    for (;;) {
        const ssize_t n = ::read(m_device.fd, m_raw.data(), want);
        if (n <= 0)
            return n;
        m_decoded.clear();
        m_decoder.Decode(std::string_view(m_raw.data(), size_t(n)), m_decoded);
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
    if (const SerialCode code = ApplyLineSettings(m_device, settings); code != SerialCode::Ok)
        return code;
    const bool marked = LineMarksReceivedBytes(settings);
    if (marked != m_marked)
        m_decoder.Reset();
    m_marked = marked;
    return SerialCode::Ok;
}
