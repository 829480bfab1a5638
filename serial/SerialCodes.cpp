#include "serial/SerialCodes.h"

#include <cerrno>

SerialCode SerialCodeFromErrno(int err, SerialCode fallback)
{
    switch (err) {
        case 0: return fallback;
        case ENOENT:
        case ENOTDIR:
        case ENODEV:
        case ENXIO: return SerialCodes::NoSuchPort;
        case ENOTTY:  // the path names something that is not a terminal
            return SerialCodes::NotSerialLine;
        case EACCES:
        case EPERM:
        case EROFS: return SerialCodes::PermissionDenied;
        case EBUSY:
        case EWOULDBLOCK:  // a lock held by another process
            return SerialCodes::PortInUse;
        case EIO:
        case EPIPE:
        case ECONNRESET:  // a network line whose server went away
        case ECONNABORTED: return SerialCodes::LineHungUp;
        case ECONNREFUSED:  // nothing listens at a network line's address
        case ETIMEDOUT:
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EHOSTDOWN:
        case ENETDOWN: return SerialCodes::NoServer;
        default: return fallback;
    }
}

const char *SerialCodeReason(SerialCode code)
{
    switch (code) {
        case SerialCodes::Ok: return "no error";
        case SerialCodes::InvalidValue: return "invalid value";
        case SerialCodes::NotWhileOpen: return "not allowed while the port is open";
        case SerialCodes::NoSuchPort: return "no such device";
        case SerialCodes::NotSerialLine: return "not a serial line";
        case SerialCodes::PortAlreadyOpen: return "port already open";
        case SerialCodes::PortInUse: return "device busy";
        case SerialCodes::PermissionDenied: return "permission denied";
        case SerialCodes::PortAlreadyClosed: return "port already closed";
        case SerialCodes::SettingsRefused: return "line settings not supported";
        case SerialCodes::PortNotOpen: return "port not open";
        case SerialCodes::ReadFailed: return "read failed";
        case SerialCodes::WriteFailed: return "write failed";
        case SerialCodes::LineHungUp: return "line hung up";
        case SerialCodes::WriteTimedOut: return "line takes no data";
        case SerialCodes::NoServer: return "no server answers";
        case SerialCodes::DeviceFailed: return "device failure";
        default: return "unknown failure";
    }
}
