#pragma once

#include "serial/LineBackend.h"
#include "serial/ParityMarks.h"
#include "serial/SerialDevice.h"

// A serial device of this machine (a UART, a USB adapter, a pseudo-terminal). What
// it reads comes with the kernel's marks undone (see ParityMarks.h) on a line that
// checks parity; the kernel marks nothing on one that does not.
class TermiosBackend final : public LineBackend {
public:
    static SerialCode Open(const std::string &path, const LineSettings &settings,
                           std::unique_ptr<LineBackend> &line);
    ~TermiosBackend() override;

    int Fd() const override { return m_device.fd; }
    ssize_t Read(char *buffer, size_t size) override;
    ssize_t Write(const char *bytes, size_t size) override;
    SerialCode Apply(const LineSettings &settings) override;
    // A UART's modem lines; a pseudo-terminal has none.
    SerialCode ModemLinesAvailable() const override;
    SerialCode SetModemLine(ModemLine line, bool up) override;
    SerialCode SetBreak(bool on) override;
    SerialCode ReadModemStatus(ModemStatus &status) override;

private:
    TermiosBackend(const SerialDevice &device, bool marked) : m_device(device), m_marked(marked) { }
    SerialDevice m_device;
    bool m_marked;
    ParityMarkDecoder m_decoder;
    std::string m_raw;
    std::string m_decoded;
};
