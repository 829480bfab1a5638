/*
 * Chooses the backend for a target text and holds the default answers of a line without modem
 * lines. Text that does not look like a network address is opened as a termios device; otherwise
 * the parsed kind selects raw TCP or RFC 2217.
 */
#include "serial/LineBackend.h"

#include "serial/NetAddress.h"
#include "serial/RawTcpBackend.h"
#include "serial/Rfc2217Backend.h"
#include "serial/TermiosBackend.h"

#include <poll.h>

SerialCode OpenLineBackend(const std::string &target, const LineSettings &settings,
                           std::unique_ptr<LineBackend> &line, LineWaits *waits)
{
    line.reset();
    if (!LooksLikeNetAddress(target))
        return TermiosBackend::Open(target, settings, line);
    const std::optional<NetAddress> address = ParseNetAddress(target);
    // Address-like text that fails to parse is not tried as a device path.
    if (!address)
        return SerialCode::NoSuchPort;
    if (address->kind == NetLineKind::RawTcp)
        return RawTcpBackend::Open(*address, settings, line, waits);
    return Rfc2217Backend::Open(*address, settings, line, waits);
}

SerialCode LineBackend::SetModemLine(ModemLine, bool)
{
    return SerialCode::NoModemLines;
}

SerialCode LineBackend::SetBreak(bool)
{
    return SerialCode::NoModemLines;
}

SerialCode LineBackend::ReadModemStatus(ModemStatus &status)
{
    status = {};
    return SerialCode::NoModemLines;
}

bool LineBackend::CanWriteNow()
{
    pollfd p{Fd(), POLLOUT, 0};
    // poll reports POLLHUP and POLLERR even though only POLLOUT was asked for.
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLOUT | POLLHUP | POLLERR));
}
