#pragma once

// Every use of the serial component either succeeds (Ok) or fails with one of
// these codes. The numbers are fixed: those of the three codes the operator is
// told about (8005, 8012, 8015) and the rest, as logs and test evidence show them.
enum class SerialCode : int {
    Ok = 0,
    InvalidValue = 380,  // a property value the component cannot take
    NotWhileOpen = 8000,  // operation not valid while the port is open
    NoSuchPort = 8002,  // the port number reaches no device
    NotSerialLine = 8003,  // the device is not a terminal
    PortAlreadyOpen = 8005,
    PortInUse = 8010,  // another process holds the device
    PermissionDenied = 8011,
    PortAlreadyClosed = 8012,
    SettingsRefused = 8015,  // the line cannot take the settings
    PortNotOpen = 8018,  // operation valid only while the port is open
    ReadFailed = 8020,
    WriteFailed = 8021,
    LineHungUp = 8022,  // the device went away (adapter pulled, peer closed)
    WriteTimedOut = 8023,  // the line took no byte for too long
    NoServer = 8024,  // no network serial server answers at the address
    ServerMalformed = 8025,  // a network server broke its protocol (a runaway option)
    DeviceFailed = 8030,  // any other operating-system failure
    NoModemLines = 8031,  // the line has no DTR, RTS, CTS, DSR, DCD or RI to reach
    NotConfirmed = 8032,  // a network serial server did not confirm a modem-line request
};

// The code's number, for texts that show it.
constexpr int SerialCodeNumber(SerialCode code)
{
    return static_cast<int>(code);
}

// The one place that turns an operating-system errno into a component code.
// `fallback` is used for errno values that have no code of their own.
SerialCode SerialCodeFromErrno(int err, SerialCode fallback);

// The same for the modem-line requests (TIOCMBIS, TIOCMBIC, TIOCMGET, TIOCSBRK):
// a device that has no modem lines (a pseudo-terminal) refuses them with ENOTTY or
// EINVAL, which is NoModemLines there.
SerialCode ModemLineCodeFromErrno(int err);

// A short reason for a code, for messages such as "Could not open port (reason)".
const char *SerialCodeReason(SerialCode code);
