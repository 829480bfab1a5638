#include "serial/SerialCodes.h"

#include <cerrno>

SerialCode SerialCodeFromErrno(int err, SerialCode fallback)
{
    switch (err) {
        case 0: return fallback;
        case ENOENT:
        case ENOTDIR:
        case ENODEV:
        case ENXIO: return SerialCode::NoSuchPort;
        case ENOTTY:  // the path names something that is not a terminal
            return SerialCode::NotSerialLine;
        case EACCES:
        case EPERM:
        case EROFS: return SerialCode::PermissionDenied;
        case EBUSY:
        case EWOULDBLOCK:  // a lock held by another process
            return SerialCode::PortInUse;
        case EIO:
        case EPIPE:
        case ECONNRESET:  // a network line whose server went away
        case ECONNABORTED: return SerialCode::LineHungUp;
        case ECONNREFUSED:  // nothing listens at a network line's address
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EHOSTDOWN:
        case ENETDOWN: return SerialCode::NoServer;
        case EPROTO:  // a network server that broke the line's protocol
            return SerialCode::ServerMalformed;
        case ETIME:  // a network server that reads nothing of what the line sends
            return SerialCode::WriteTimedOut;
        default: return fallback;
    }
}

SerialCode ModemLineCodeFromErrno(int err)
{
    if (err == ENOTTY || err == EINVAL)
        return SerialCode::NoModemLines;
    return SerialCodeFromErrno(err, SerialCode::DeviceFailed);
}

const char *SerialCodeReason(SerialCode code)
{
    switch (code) {
        case SerialCode::Ok: return "no error";
        case SerialCode::InvalidValue: return "invalid value";
        case SerialCode::NotWhileOpen: return "not allowed while the port is open";
        case SerialCode::NoSuchPort: return "no such device";
        case SerialCode::NotSerialLine: return "not a serial line";
        case SerialCode::PortAlreadyOpen: return "port already open";
        case SerialCode::PortInUse: return "device busy";
        case SerialCode::PermissionDenied: return "permission denied";
        case SerialCode::PortAlreadyClosed: return "port already closed";
        case SerialCode::SettingsRefused: return "line settings not supported";
        case SerialCode::PortNotOpen: return "port not open";
        case SerialCode::ReadFailed: return "read failed";
        case SerialCode::WriteFailed: return "write failed";
        case SerialCode::LineHungUp: return "line hung up";
        case SerialCode::WriteTimedOut: return "line takes no data";
        case SerialCode::NoServer: return "no server answers";
        case SerialCode::ServerMalformed: return "the server sent a malformed option";
        case SerialCode::DeviceFailed: return "device failure";
        case SerialCode::NoModemLines: return "the line has no modem lines";
        case SerialCode::NotConfirmed: return "the server did not confirm it";
    }
    // A number that names no code (one read back from a file or a pipe, say).
    return "unknown failure";
}
