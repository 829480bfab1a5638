#pragma once

// Every use of the serial component either succeeds (Ok) or fails with one of
// these integer codes. The numbers of the three codes the operator is told about
// (8005, 8012, 8015) are fixed; the others only need to be distinct.
using SerialCode = int;

namespace SerialCodes {
inline constexpr SerialCode Ok = 0;
inline constexpr SerialCode InvalidValue = 380;  // a property value the component cannot take
inline constexpr SerialCode NotWhileOpen = 8000;  // operation not valid while the port is open
inline constexpr SerialCode NoSuchPort = 8002;  // the port number reaches no device
inline constexpr SerialCode NotSerialLine = 8003;  // the device is not a terminal
inline constexpr SerialCode PortAlreadyOpen = 8005;
inline constexpr SerialCode PortInUse = 8010;  // another process holds the device
inline constexpr SerialCode PermissionDenied = 8011;
inline constexpr SerialCode PortAlreadyClosed = 8012;
inline constexpr SerialCode SettingsRefused = 8015;  // the line cannot take the settings
inline constexpr SerialCode PortNotOpen = 8018;  // operation valid only while the port is open
inline constexpr SerialCode ReadFailed = 8020;
inline constexpr SerialCode WriteFailed = 8021;
inline constexpr SerialCode LineHungUp = 8022;  // the device went away (adapter pulled, peer closed)
inline constexpr SerialCode WriteTimedOut = 8023;  // the line took no byte for too long
inline constexpr SerialCode NoServer = 8024;  // no network serial server answers at the address
inline constexpr SerialCode DeviceFailed = 8030;  // any other operating-system failure
}  // namespace SerialCodes

// The one place that turns an operating-system errno into a component code.
// `fallback` is used for errno values that have no code of their own.
SerialCode SerialCodeFromErrno(int err, SerialCode fallback);

// A short reason for a code, for messages such as "Could not open port (reason)".
const char *SerialCodeReason(SerialCode code);
